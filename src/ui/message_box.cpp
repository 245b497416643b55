// SPDX-License-Identifier: MIT
#include "ui/message_box.h"

#include <QStringList>

namespace qalix {

namespace {

// A box of this many lines of text fits any screen the window fits.
constexpr int kMostShownLines = 12;
// Paths run up to 4096 bytes; a line of this many characters fits a screen of 800 pixels.
constexpr int kMostShownCharacters = 90;

QString Shortened(const QString& line)
{
    if (line.size() <= kMostShownCharacters)
        return line;
    const int half = (kMostShownCharacters - 1) / 2;
    return line.left(half) + QChar(0x2026) + line.right(half);
}

}  // namespace

QMessageBox* FittingMessageBox(QMessageBox::Icon icon, const QString& message, QWidget* parent)
{
    auto* box = new QMessageBox(icon, QString(), QString(), QMessageBox::Ok, parent);
    const QStringList lines = message.split('\n');
    QStringList shown;
    for (const QString& line : lines.mid(0, kMostShownLines))
        shown << Shortened(line);
    if (lines.size() > kMostShownLines) {
        shown << QStringLiteral("... and %1 more (see the details)").arg(lines.size() - kMostShownLines);
        box->setDetailedText(message);  // a scrolling list
    } else if (shown.join('\n') != message) {
        box->setDetailedText(message);
    }
    box->setText(shown.join('\n'));
    box->setTextFormat(Qt::PlainText);
    return box;
}

void ShowMessage(QMessageBox::Icon icon, const QString& message, QWidget* parent)
{
    QMessageBox* box = FittingMessageBox(icon, message, parent);
    box->exec();
    delete box;
}

}  // namespace qalix
