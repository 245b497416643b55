// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <QMenu>

namespace qalix {

class WindowSettings;

/// "Recent Files": the captures opened last, most recent first, from the
/// window's settings. An entry whose file is gone shows greyed; choosing it
/// takes it off the list instead of opening it. The menu is offered whenever
/// `open` ("Open") is and it has an entry.
class RecentFilesMenu : public QMenu {
    Q_OBJECT
public:
    RecentFilesMenu(WindowSettings& settings, const QAction* open, QWidget* parent);

    /// Puts `path` (a full path, the system's own bytes) first, when the file is there.
    void Remember(const std::string& path);
    /// Builds the entries anew from the settings, each greyed when its file is gone.
    void Refresh();

signals:
    /// The operator chose the capture at `path`, which is there.
    void fileChosen(const QByteArray& path);
    /// The operator chose a capture that is gone; `message` names it and why.
    void goneFileChosen(const QString& message);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    void Choose(const QAction* action);

    WindowSettings& settings_;
    const QAction* open_;
};

}  // namespace qalix
