// SPDX-License-Identifier: MIT
#include "ui/window_settings.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace qalix {

namespace {

const QString kLastFolderKey = QStringLiteral("lastFolder");
const QString kRecentFilesKey = QStringLiteral("recentFiles");
const QString kPathKey = QStringLiteral("path");
const QString kPositionKey = QStringLiteral("position");
const QString kLastServerKey = QStringLiteral("lastServer");

// The part of a title bar, from the window's top left, that must lie on a
// screen for the operator to grab it and move the window.
constexpr QSize kTitleBarGrip(100, 20);

// A path as written by the program, or typed into the file by hand as text.
QByteArray PathBytes(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    if (value.typeId() == QMetaType::QString)
        return QFile::encodeName(value.toString());
    return {};
}

bool OnSomeScreen(const QRect& area)
{
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(area))
            return true;
    return false;
}

}  // namespace

WindowSettings::WindowSettings(QString file) : file_(std::move(file))
{
    Read();
}

QString WindowSettings::UserFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName())
        .fileName();
}

void WindowSettings::Read()
{
    if (file_.isEmpty())
        return;
    // Whatever cannot be read, or is not of its kind, stays at its default.
    QSettings file(file_, QSettings::IniFormat);
    lastFolder_ = PathBytes(file.value(kLastFolderKey));
    // The count read is bounded: a damaged one may be huge.
    const int count = std::min(file.beginReadArray(kRecentFilesKey), kRecentFileCount);
    for (int i = 0; i < count; ++i) {
        file.setArrayIndex(i);
        const QByteArray path = PathBytes(file.value(kPathKey));
        if (!path.isEmpty() && !recentFiles_.contains(path))
            recentFiles_ << path;
    }
    file.endArray();
    if (const QVariant position = file.value(kPositionKey); position.typeId() == QMetaType::QPoint)
        position_ = position.toPoint();
    if (const QVariant server = file.value(kLastServerKey); server.typeId() == QMetaType::QString)
        lastServer_ = server.toString();
}

void WindowSettings::Write(const QString& key, const QVariant& value) const
{
    if (file_.isEmpty())
        return;
    QSettings file(file_, QSettings::IniFormat);
    file.setValue(key, value);
    // A file that cannot be written leaves the settings of this run as they are.
    file.sync();
}

void WindowSettings::WriteRecentFiles() const
{
    if (file_.isEmpty())
        return;
    QSettings file(file_, QSettings::IniFormat);
    file.remove(kRecentFilesKey);
    file.beginWriteArray(kRecentFilesKey, static_cast<int>(recentFiles_.size()));
    for (int i = 0; i < recentFiles_.size(); ++i) {
        file.setArrayIndex(i);
        file.setValue(kPathKey, recentFiles_[i]);
    }
    file.endArray();
    file.sync();
}

void WindowSettings::SetLastFolder(const QByteArray& folder)
{
    lastFolder_ = folder;
    Write(kLastFolderKey, folder);
}

void WindowSettings::AddRecentFile(const QByteArray& path)
{
    if (path.isEmpty())
        return;
    recentFiles_.removeAll(path);
    recentFiles_.prepend(path);
    if (recentFiles_.size() > kRecentFileCount)
        recentFiles_.resize(kRecentFileCount);
    WriteRecentFiles();
}

void WindowSettings::RemoveRecentFile(const QByteArray& path)
{
    if (recentFiles_.removeAll(path) > 0)
        WriteRecentFiles();
}

void WindowSettings::RestorePosition(QWidget& window) const
{
    if (position_ && OnSomeScreen(QRect(*position_, kTitleBarGrip)))
        window.move(*position_);
}

void WindowSettings::KeepPosition(const QWidget& window)
{
    position_ = window.pos();
    Write(kPositionKey, *position_);
}

void WindowSettings::SetLastServer(const QString& server)
{
    lastServer_ = server;
    Write(kLastServerKey, server);
}

}  // namespace qalix
