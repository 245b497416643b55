// SPDX-License-Identifier: MIT
// qalix-decoder [CAPTURE...]: the window, opening the given captures as one Open command.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include "commands/standard_descriptors.h"
#include "commands/system_locale.h"
#include "ui/main_window.h"

int main(int argc, char** argv)
{
    if (!qalix::OpenClosedStandardDescriptors())
        return 1;
    QApplication app(argc, argv);
    qalix::Form1 window(qalix::SystemDecimalPoint());
    QObject::connect(&window, &qalix::Form1::errorOccurred, &window,
                     [&window](const QString& message) { QMessageBox::warning(&window, QString(), message); });
    QObject::connect(&window, &qalix::Form1::noticeOccurred, &window,
                     [&window](const QString& message) { QMessageBox::information(&window, QString(), message); });
    window.show();

    QStringList captures;
    for (const QString& arg : app.arguments().mid(1))
        captures << QFileInfo(arg).absoluteFilePath();
    if (!captures.isEmpty())
        QTimer::singleShot(0, &window, [&window, captures] { window.OpenCaptures(captures); });
    return app.exec();
}
