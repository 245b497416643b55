// SPDX-License-Identifier: MIT
#include "ui/message_box.h"

#include <QStringList>

namespace qalix {

namespace {

// A box of this many lines of text fits any screen the window fits.
constexpr int kMostShownLines = 12;
// The box wraps its text at spaces, within about 500 pixels; a word longer than
// this many characters (a path: up to 4096 bytes) would widen it past a screen
// of 800 pixels, and loses its middle.
constexpr int kLongestShownWord = 60;

// `line` with its overlong words shortened; `cut` tells if one was.
QString Shortened(const QString& line, bool& cut)
{
    QStringList words = line.split(' ');
    for (QString& word : words) {
        if (word.size() > kLongestShownWord) {
            const int half = (kLongestShownWord - 1) / 2;
            word = word.left(half) + QChar(0x2026) + word.right(half);
            cut = true;
        }
    }
    return words.join(' ');
}

}  // namespace

QMessageBox* FittingMessageBox(QMessageBox::Icon icon, const QString& message, QWidget* parent)
{
    auto* box = new QMessageBox(icon, QString(), QString(), QMessageBox::Ok, parent);
    const QStringList lines = message.split('\n');
    QStringList shown;
    bool cut = false;
    for (const QString& line : lines.mid(0, kMostShownLines))
        shown << Shortened(line, cut);
    if (lines.size() > kMostShownLines) {
        shown << QStringLiteral("... and %1 more (see the details)").arg(lines.size() - kMostShownLines);
        box->setDetailedText(message);  // a scrolling list
    } else if (cut) {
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
