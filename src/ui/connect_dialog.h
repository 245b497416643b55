// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qalix {

/// The small dialog of "Connect...": host and port of the modem's KISS
/// server, filled in from the server named last.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    /// `last` is "HOST:PORT" as the window remembers it; anything else starts empty.
    explicit ConnectDialog(const QString& last, QWidget* parent = nullptr);

    /// "HOST:PORT" as entered, an IPv6 address in brackets.
    QString Server() const;

private:
    QLineEdit* host_ = nullptr;
    QSpinBox* port_ = nullptr;
    QPushButton* connect_ = nullptr;
};

/// Shows the dialog; returns the server chosen, or "" for Cancel.
QString AskKissServer(QWidget* parent, const QString& last);

}  // namespace qalix
