// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

namespace qalix {

/// Takes the left clicks made with Ctrl held on the widgets it is installed
/// on, so they do not reach them, and reports each as ctrlClicked.
class CtrlClickFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void ctrlClicked(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qalix
