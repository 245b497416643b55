// SPDX-License-Identifier: MIT
// qalix-decoder [CAPTURE...]: the window, opening the given captures as one Open command.
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "commands/standard_descriptors.h"
#include "commands/system_locale.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

int main(int argc, char** argv)
{
    if (!qalix::OpenClosedStandardDescriptors())
        return 1;
    QApplication app(argc, argv);  // takes its own options out of argv
    qalix::Form1 window(qalix::SystemDecimalPoint());
    QObject::connect(&window, &qalix::Form1::errorOccurred, &window, [&window](const QString& message) {
        qalix::ShowMessage(QMessageBox::Warning, message, &window);
    });
    QObject::connect(&window, &qalix::Form1::noticeOccurred, &window, [&window](const QString& message) {
        qalix::ShowMessage(QMessageBox::Information, message, &window);
    });
    // The settings file is named after these.
    QApplication::setOrganizationName("example.org");
    QApplication::setApplicationName("qalix-decoder");
    window.UseSettingsFile(qalix::WindowSettings::UserFile());
    window.show();

    // The names as the system gave them: no decoding, so every file name reaches the file system.
    const std::vector<std::string> captures(argv + 1, argv + argc);
    if (!captures.empty())
        QTimer::singleShot(0, &window, [&window, captures] { window.OpenNativeCaptures(captures); });
    return app.exec();
}
