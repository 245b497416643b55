// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>

namespace qalix {

/// A message box with only an OK button for the message of one command that
/// fits the screen however long the message is: past a few lines it shows
/// the first ones and how many follow, and the whole message in its details;
/// a line too long for the screen is shortened in its middle.
QMessageBox* FittingMessageBox(QMessageBox::Icon icon, const QString& message, QWidget* parent);

/// Shows FittingMessageBox(icon, message, parent) and waits for OK.
void ShowMessage(QMessageBox::Icon icon, const QString& message, QWidget* parent);

}  // namespace qalix
