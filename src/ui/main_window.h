// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "store/record_store.h"
#include "ui/window_settings.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QLabel;
class QProgressBar;
class QRadioButton;
class QScrollBar;

namespace qalix {

class CaptureLoader;
class FieldChart;
class Info;
class RecentFilesMenu;
class LiveReceiver;

/// The main window: the field panel of 33 rows, the record navigator, the
/// chart of one field and the menus. It owns the record store and all the
/// state of a run; every text it shows comes from the core.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    /// `decimalPoint` is the separator of the number texts (the user's
    /// regional settings in the program, fixed in tests); the store keeps
    /// at most `recordLimit` records.
    explicit Form1(char decimalPoint, int recordLimit = RecordStore::kCapacity, QWidget* parent = nullptr);
    ~Form1() override;

    /// Asks the operator for capture files; an empty list means Cancel.
    using CaptureChooser = std::function<QStringList(QWidget* parent)>;
    /// Replaces the file dialog of "Open" (tests hand over their own paths).
    void SetCaptureChooser(CaptureChooser chooser) { chooseCaptures_ = std::move(chooser); }
    /// Keeps the settings in the INI file at `file` from now on (the program
    /// gives the user's own): the window moves to its place of the last run.
    /// Without it they hold for this run only.
    void UseSettingsFile(const QString& file);
    /// Longest stretch of reading between two passes of event processing.
    void SetEventInterval(std::chrono::milliseconds interval);

    RecordStore& Store() { return store_; }
    const RecordStore& Store() const { return store_; }

    /// Fills the value boxes and the uptime box from record `k`, 1 to RecordCount().
    void ShowRecord(int k);
    /// Refills the chart with `field` (1 to 33) over all stored records: a line,
    /// or bars while "B" is on. Field 0 (nothing selected yet) gives an empty chart.
    void DrawFieldChart(int field);
    /// The selection of `field` for the chart, as a click on its option button does.
    void SelectField(int field);
    /// A Ctrl+click on the option button of `field`: adds the field to the
    /// chart as another line, or takes it away. Each charted field's box takes
    /// a tint of its line's colour; one field alone keeps the yellow box.
    void ToggleChartField(int field);
    /// The charted field (of several, the one chosen last), 0 until the first selection.
    int ChartField() const { return chartField_; }
    /// Brings the navigator, the position text, the selection of field 5, the
    /// panel and the chart up to date with the store, as after a load.
    void FinishLoad();

    /// One Open command with `paths`: a new record sequence read from the
    /// captures in this order. Ignored while a load runs. Captures that cannot
    /// be read are named in one errorOccurred after the command.
    void OpenCaptures(const QStringList& paths);
    /// OpenCaptures with the system's own byte names, as the command line
    /// gives them: a name that is no valid text in the user's encoding still
    /// reaches the file system unchanged. Relative names are taken from the
    /// working directory and kept as full paths.
    void OpenNativeCaptures(std::vector<std::string> paths);
    bool IsLoading() const { return loading_; }
    /// The capture taken last; the report is named after it.
    QString CurrentInputFile() const;
    /// The captures of the last Open command that chose any.
    QStringList FileList() const;

    /// "Write TLM File": the texts on show, beside the capture taken last;
    /// nothing while the panel shows no record.
    void WriteTlmFile();
    /// "Write CSV File": every stored record into all_qalix.csv in the working
    /// directory, unless that file is one of the captures of the last Open.
    void WriteCsvFile();

    /// Asks the operator for a KISS server, offering `last`; "" means Cancel.
    using ServerChooser = std::function<QString(QWidget* parent, const QString& last)>;
    /// Replaces the dialog of "Connect..." (tests hand over their own server).
    void SetServerChooser(ServerChooser chooser) { chooseServer_ = std::move(chooser); }
    /// The server named last, "HOST:PORT": the one "Connect..." offers next.
    QString LiveServer() const { return liveServer_; }
    void SetLiveServer(const QString& server) { liveServer_ = server; }
    /// One Connect command: a new record sequence received live from the KISS
    /// server `server` ("HOST:PORT") and recorded to a capture log named after
    /// the time in the working directory. Returns false, changing nothing,
    /// during a load, while receiving, or for a text that names no server;
    /// also when the recording cannot be opened, which errorOccurred names.
    bool ConnectToServer(const QString& server);
    /// Ends the live reception and closes its recording whole.
    void DisconnectFromServer();
    /// Between Connect and Disconnect, whether the server is reachable or not.
    bool IsLive() const;

signals:
    /// A command failed; the program shows it in a message box, tests read it from here.
    void errorOccurred(const QString& message);
    /// Something the operator should know that is no failure (beacons left out).
    void noticeOccurred(const QString& message);
    /// A load is about to process pending events, having read `bytesRead` of `bytesTotal`.
    void loadProgress(qint64 bytesRead, qint64 bytesTotal);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    /// Puts up every control and menu in its place (main_window_layout.cpp).
    void BuildWindow();
    void BuildFieldPanel(QWidget* client);
    void BuildChartGroup(QWidget* client);
    void BuildBottomLine(QWidget* client);
    void BuildMenus();
    void NavigatorChanged(int position);
    /// Sets the navigator's maximum to `count` (at least 1) and its position
    /// to the one the operator chose, within the records; quietly.
    void FitNavigator(int count);
    void WritePositionText(int position);
    void ShowInfo();
    void ExitProgram();
    void MenuFileOpen();
    /// Capture `index` of the file list is taken: it becomes the current input
    /// file and, unless its path is empty, the panel empties for its records.
    void CaptureStarted(int index);
    /// Capture `index` was read: the window catches up with the store.
    void CaptureRead(int index);
    /// The window's part of an event pass in the middle of a load.
    void LoadPass(qint64 bytesRead, qint64 bytesTotal);
    /// What "further beacons were left out" adds: how to keep more.
    QString LeftOutHint() const;
    /// Live reception (main_window_live.cpp).
    void MenuFileConnect();
    void LiveBeaconsArrived(int firstNewRecord);
    void LiveEnded(const QString& error);
    /// Open, Connect and Disconnect as the running command allows them.
    void EnableFileCommands();

    char decimalPoint_;
    RecordStore store_;
    int chartField_ = 0;
    bool recordOnShow_ = false;  // the value boxes hold a record's texts
    // The navigator's position as last chosen by the operator or moved down by
    // the end of a file: the pieces of a file read between passes move nothing.
    int keptPosition_ = 1;

    std::array<QRadioButton*, kFieldCount + 1> options_{};  // index 0 unused: no field
    std::array<QLineEdit*, kFieldCount + 1> valueBoxes_{};
    std::array<QLabel*, kFieldCount + 1> unitLabels_{};
    QLineEdit* uptimeBox_ = nullptr;
    QGroupBox* chartGroup_ = nullptr;
    FieldChart* chart_ = nullptr;
    QCheckBox* barCheck_ = nullptr;
    QLineEdit* statusLine_ = nullptr;
    QLineEdit* positionText_ = nullptr;
    QFont positionFont_;  // the position text's cut when its text fits
    QScrollBar* navigator_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* connectAction_ = nullptr;
    QAction* disconnectAction_ = nullptr;
    QPointer<Info> info_;
    WindowSettings settings_;
    RecentFilesMenu* recentFiles_ = nullptr;

    CaptureChooser chooseCaptures_;
    CaptureLoader* loader_ = nullptr;
    std::vector<std::string> fileList_;  // List2, full paths as the system's byte names
    std::string currentInputFile_;
    bool loading_ = false;
    ServerChooser chooseServer_;
    LiveReceiver* receiver_ = nullptr;
    QString liveServer_ = "localhost:8001";
    bool leftOutNoticed_ = false;  // of the live reception running
    QElapsedTimer commandTimer_;  // the progress bar shows only in long commands
};

}  // namespace qalix
