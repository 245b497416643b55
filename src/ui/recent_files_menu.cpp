// SPDX-License-Identifier: MIT
#include "ui/recent_files_menu.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QStyleOptionMenuItem>

#include "commands/path_text.h"
#include "ui/window_settings.h"

namespace qalix {

namespace {

constexpr const char* kGoneProperty = "fileGone";
// Entries wider than this many characters are shortened in their middle.
constexpr int kEntryChars = 80;

// Why the file at `path` is gone (ENOENT, ENOTDIR), or 0 while it is there or
// cannot be told: a file behind a folder without permission is not gone.
int GoneReason(const QByteArray& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) == 0)
        return 0;
    return errno == ENOENT || errno == ENOTDIR ? errno : 0;
}

}  // namespace

RecentFilesMenu::RecentFilesMenu(WindowSettings& settings, const QAction* open, QWidget* parent)
    : QMenu("Recent Files", parent), settings_(settings), open_(open)
{
    setObjectName("MenuFileRecent");
    setToolTipsVisible(true);
    // A file may have gone, or come back, since the menu was last built.
    connect(this, &QMenu::aboutToShow, this, &RecentFilesMenu::Refresh);
    connect(open, &QAction::enabledChanged, this, &RecentFilesMenu::Refresh);
    connect(this, &QMenu::triggered, this, &RecentFilesMenu::Choose);
    Refresh();
}

void RecentFilesMenu::Remember(const std::string& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path);
    if (bytes.isEmpty() || GoneReason(bytes) != 0)
        return;
    settings_.AddRecentFile(bytes);
    Refresh();
}

void RecentFilesMenu::Refresh()
{
    // Deleted later: this may run while the chosen entry's signal is still being delivered.
    for (QAction* entry : actions()) {
        removeAction(entry);
        entry->deleteLater();
    }
    const QList<QByteArray>& paths = settings_.RecentFiles();
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = QFile::decodeName(paths[i]);
        const QString shown = fontMetrics().elidedText(path, Qt::ElideMiddle,
                                                       fontMetrics().averageCharWidth() * kEntryChars);
        QAction* entry = addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QString(shown).replace('&', "&&")));
        entry->setObjectName(QStringLiteral("RecentFile(%1)").arg(i + 1));
        entry->setData(paths[i]);
        entry->setToolTip(path);
        entry->setProperty(kGoneProperty, GoneReason(paths[i]) != 0);
    }
    menuAction()->setEnabled(open_->isEnabled() && !paths.isEmpty());
}

void RecentFilesMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    if (!action->property(kGoneProperty).toBool())
        return;
    // Greyed like a disabled entry, yet it can still be chosen to take it off the list.
    const QColor grey = option->palette.color(QPalette::Disabled, QPalette::Text);
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        option->palette.setColor(role, grey);
}

void RecentFilesMenu::Choose(const QAction* action)
{
    const QByteArray path = action->data().toByteArray();
    if (const int reason = GoneReason(path); reason != 0) {
        settings_.RemoveRecentFile(path);
        Refresh();
        emit goneFileChosen(QString::fromStdString("Cannot read " + PrintablePath(path.toStdString()) + ": " +
                                                   std::strerror(reason)));
        return;
    }
    emit fileChosen(path);
}

}  // namespace qalix
