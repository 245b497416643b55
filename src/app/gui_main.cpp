// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QMessageBox>

#include "commands/system_locale.h"
#include "ui/main_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qalix::Form1 window(qalix::SystemDecimalPoint());
    QObject::connect(&window, &qalix::Form1::errorOccurred, &window,
                     [&window](const QString& message) { QMessageBox::warning(&window, QString(), message); });
    window.show();
    return app.exec();
}
