// SPDX-License-Identifier: MIT
#pragma once

#include <QScrollBar>

namespace qalix {

/// The record navigator: a horizontal scroll bar on which every key and wheel
/// turn that points back goes towards record 1, as on the platform's scroll
/// bars: Left, Up, Page Up and the wheel turned up lower the position; Right,
/// Down, Page Down and the wheel turned down raise it; Home and End go to the
/// first and the last record.
class RecordNavigator : public QScrollBar {
    Q_OBJECT
public:
    explicit RecordNavigator(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace qalix
