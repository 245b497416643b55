// SPDX-License-Identifier: MIT
// qalix-decoder [--max-records N] [CAPTURE... | --kiss HOST:PORT]: the window,
// opening the given captures as one Open command or receiving live.
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "commands/standard_descriptors.h"
#include "commands/system_locale.h"
#include "commands/window_arguments.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

int main(int argc, char** argv)
{
    if (!qalix::OpenClosedStandardDescriptors())
        return 1;
    QApplication app(argc, argv);  // takes its own options out of argv
    // The names as the system gave them: no decoding, so every file name reaches the file system.
    const std::vector<std::string> args(argv + 1, argv + argc);
    qalix::WindowArguments arguments;
    if (const std::string error = qalix::ParseWindowArguments(args, arguments); !error.empty()) {
        std::cerr << "qalix-decoder: " << error << '\n' << qalix::kWindowUsage << '\n';
        return 2;
    }
    qalix::Form1 window(qalix::SystemDecimalPoint(), arguments.maxRecords);
    QObject::connect(&window, &qalix::Form1::errorOccurred, &window, [&window](const QString& message) {
        qalix::ShowMessage(QMessageBox::Warning, message, &window);
    });
    QObject::connect(&window, &qalix::Form1::noticeOccurred, &window, [&window](const QString& message) {
        qalix::ShowMessage(QMessageBox::Information, message, &window);
    });
    // The settings file is named after these.
    QApplication::setOrganizationName("example.org");
    QApplication::setApplicationName("qalix-decoder");
    // Lets desktops pair the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName("org.example.QalixDecoder");
    window.UseSettingsFile(qalix::WindowSettings::UserFile());
    window.show();

    if (!arguments.captures.empty())
        QTimer::singleShot(0, &window, [&window, captures = arguments.captures] { window.OpenNativeCaptures(captures); });
    if (arguments.server) {
        const QString server = QString::fromStdString(qalix::HostPortText(*arguments.server));
        QTimer::singleShot(0, &window, [&window, server] { window.ConnectToServer(server); });
    }
    return app.exec();
}
