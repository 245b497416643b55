// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

class QWidget;

namespace qalix {

/// What the window remembers from one run to the next: the Open dialog's
/// folder, the recent captures, the window's place and the live server.
/// Nothing in it bears on decoding. Paths are kept as the system's own bytes,
/// so names that are no valid text still reach the file system.
///
/// The values are read once, when the settings are made, and written at
/// every change. A settings file that cannot be read, holds rubbish or cannot
/// be written is passed over: the settings then hold for this run only.
class WindowSettings {
public:
    static constexpr int kRecentFileCount = 9;

    /// Settings for this run only: no file is read or written.
    WindowSettings() = default;
    /// The settings kept in the INI file at `file`.
    explicit WindowSettings(QString file);
    /// The user's settings file, named after the organisation and application
    /// that main() sets.
    static QString UserFile();

    /// The folder of the captures last chosen in the Open dialog, or empty.
    const QByteArray& LastFolder() const { return lastFolder_; }
    void SetLastFolder(const QByteArray& folder);

    /// Full paths, most recent first, at most kRecentFileCount.
    const QList<QByteArray>& RecentFiles() const { return recentFiles_; }
    /// Puts `path` first, taking it out further down; the oldest beyond the count go.
    void AddRecentFile(const QByteArray& path);
    void RemoveRecentFile(const QByteArray& path);

    /// Moves `window` to where it was kept, unless that place would leave its
    /// title bar off every screen there is now (a screen taken away or made smaller).
    void RestorePosition(QWidget& window) const;
    /// Keeps the place of `window` on the screen for the next run.
    void KeepPosition(const QWidget& window);

    /// The live reception's server as "host:port", or empty.
    const QString& LastServer() const { return lastServer_; }
    void SetLastServer(const QString& server);

private:
    void Read();
    void Write(const QString& key, const QVariant& value) const;
    void WriteRecentFiles() const;

    QString file_;  // empty: this run only
    QByteArray lastFolder_;
    QList<QByteArray> recentFiles_;
    std::optional<QPoint> position_;
    QString lastServer_;
};

}  // namespace qalix
