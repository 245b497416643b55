// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

namespace qalix {

/// "Version 0.2    (Oct 02, 2012)": the about window's version text.
QString VersionText();

/// The about window: title, attribution, version, icon and two addresses.
/// It carries no commands; the addresses only look like links.
class Info : public QWidget {
    Q_OBJECT
public:
    explicit Info(QWidget* parent = nullptr);
};

}  // namespace qalix
