// SPDX-License-Identifier: MIT
#include "ui/connect_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "commands/kiss_tcp_connection.h"

namespace qalix {

namespace {

constexpr int kDefaultPort = 8001;  // where most modems serve KISS over TCP

// The host as typed: blanks around it and brackets around an IPv6 address are no part of it.
QString BareHost(QString host)
{
    // Blanks go first, so " [::1] " becomes "::1"; the brackets come off only when both are there,
    // so "[::1" stays as typed.
    host = host.trimmed();
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    return host;
}

}  // namespace

ConnectDialog::ConnectDialog(const QString& last, QWidget* parent) : QDialog(parent)
{
    setObjectName("ConnectDialog");
    setWindowTitle("Connect");
    auto* hint = new QLabel("The KISS server of the modem that receives the pass:\n"
                            "direwolf serves port 8001, gr-satellites 127.0.0.1 port 8100.",
                            this);
    host_ = new QLineEdit(this);
    host_->setObjectName("ServerHost");
    host_->setMinimumWidth(220);
    port_ = new QSpinBox(this);
    port_->setObjectName("ServerPort");
    // The range leaves out 0 and stays within what the std::uint16_t cast in Server() can hold.
    port_->setRange(1, 65535);
    port_->setValue(kDefaultPort);
    // When `last` parses, its host and port replace the defaults; otherwise the host box starts
    // empty, with port 8001.
    if (const std::optional<HostPort> server = ParseHostPort(last.toStdString())) {
        host_->setText(QString::fromStdString(server->host));
        port_->setValue(server->port);
    }
    auto* form = new QFormLayout;
    form->addRow("Host:", host_);
    form->addRow("Port:", port_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect_ = buttons->addButton("Connect", QDialogButtonBox::AcceptRole);
    connect_->setObjectName("ConnectButton");
    connect_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connect stays disabled while the host is blank or only brackets, such as "  " or "[]".
    connect(host_, &QLineEdit::textChanged, this, [this] { connect_->setEnabled(!BareHost(host_->text()).isEmpty()); });
    // The setText above ran before the textChanged connection existed, so the button's first state
    // is set here by hand.
    connect_->setEnabled(!BareHost(host_->text()).isEmpty());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The remembered host is focused and selected, so typing replaces it.
    host_->setFocus();
    host_->selectAll();
}

QString ConnectDialog::Server() const
{
    // "127.0.0.1:8100" pasted into the host box names the port too.
    if (const std::optional<HostPort> typed = ParseHostPort(host_->text().trimmed().toStdString()))
        return QString::fromStdString(HostPortText(*typed));
    // When the host box does not parse as a whole, the bare host is used with the spin box's port.
    HostPort server{BareHost(host_->text()).toStdString(), static_cast<std::uint16_t>(port_->value())};
    return QString::fromStdString(HostPortText(server));
}

QString AskKissServer(QWidget* parent, const QString& last)
{
    ConnectDialog dialog(last, parent);
    // exec() returns only when the dialog closes, and Server() is read only on Accept, so Cancel
    // or Escape gives an empty QString.
    return dialog.exec() == QDialog::Accepted ? dialog.Server() : QString();
}

}  // namespace qalix
