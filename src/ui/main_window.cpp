// SPDX-License-Identifier: MIT
#include "ui/main_window.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include "commands/csv_format.h"
#include "commands/report_format.h"
#include "commands/save_file.h"
#include "commands/window_arguments.h"
#include "decoder/field_text.h"
#include "decoder/reception_time.h"
#include "ui/capture_loader.h"
#include "ui/connect_dialog.h"
#include "ui/field_chart.h"
#include "ui/info_window.h"
#include "ui/recent_files_menu.h"
#include "ui/live_receiver.h"
#include "ui/window_layout.h"

namespace qalix {

namespace {

// "*.*" would hide the files without an extension here, so all files are "*".
constexpr const char* kCaptureFilter =
    "Log Files (*.kss);;Text Files (*.txt);;All Files (*);;Frame Logs (*.csv *.txt *.hex)";
// Loads shorter than this finish without a progress bar.
constexpr qint64 kProgressDelayMs = 500;

// Paths go to the operating system as its own 8-bit names.
std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
// The reverse of NativePath: the system's 8-bit name back into text for display.
QString DisplayPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Messages name files in full, wherever the program was started.
std::string FullPath(const std::string& path)
{
    // The error is not needed: absolute then returns an empty path, and the name is kept as given.
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(path, ignored);
    return full.empty() ? path : full.string();
}

// A text set into a box shows its start when it is wider than the box.
void SetBoxText(QLineEdit* box, const std::string& text)
{
    box->setText(QString::fromStdString(text));
    // Moving the cursor to 0 scrolls the box back to the text's start.
    box->setCursorPosition(0);
}

QStringList ChooseWithDialog(QWidget* parent, const QByteArray& folder)
{
    // The last folder is kept in native bytes and decoded here; the filter's first entry is the
    // one the dialog offers first.
    return QFileDialog::getOpenFileNames(parent, QString(), QFile::decodeName(folder), kCaptureFilter);
}

// A text wider than its box is set in a narrower cut of `font` until it fits.
void FitTextWidth(QLineEdit* box, QFont font)
{
    const int room = box->contentsRect().width() - 4;  // the box keeps 2 pixels on either side
    const QString text = box->text();
    // The font narrows in steps of 5, down to a stretch of 40. The cut reached is set even if the
    // text still does not fit. Each call starts from the font passed in, so a shorter text gets
    // its width back.
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.stretch() > 40)
        font.setStretch(font.stretch() - 5);
    box->setFont(font);
}

void SetBoxColour(QLineEdit* box, const QColor& colour)
{
    QPalette palette = box->palette();
    // Base is the colour behind an edit box's text.
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

// A light tint of a line's colour, under which the box's text stays readable.
QColor TracedBox(const QColor& line)
{
    constexpr double kShare = 0.3;
    // Each channel moves 70% of the way to white. A red line (255, 0, 0) gives (255, 179, 179),
    // because 255 − 255 × 0.3 = 178.5 and lround rounds it to 179.
    auto mix = [](int channel) { return static_cast<int>(std::lround(255 - (255 - channel) * kShare)); };
    return QColor(mix(line.red()), mix(line.green()), mix(line.blue()));
}

}  // namespace

// By member order the store is built before the loader and receiver that fill it. The Open chooser
// reads the last folder at each call, not once here.
Form1::Form1(char decimalPoint, int recordLimit, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      decimalPoint_(decimalPoint),
      store_(recordLimit),
      chooseCaptures_([this](QWidget* parent) { return ChooseWithDialog(parent, settings_.LastFolder()); }),
      loader_(new CaptureLoader(store_, this)),
      chooseServer_(AskKissServer),
      receiver_(new LiveReceiver(store_, this))
{
    // Controls come first, because the connections below need statusLine_ to exist.
    BuildWindow();
    connect(loader_, &CaptureLoader::captureStarted, this, &Form1::CaptureStarted);
    connect(loader_, &CaptureLoader::captureRead, this, &Form1::CaptureRead);
    connect(loader_, &CaptureLoader::passDue, this, &Form1::LoadPass);
    connect(receiver_, &LiveReceiver::beaconsArrived, this, &Form1::LiveBeaconsArrived);
    connect(receiver_, &LiveReceiver::statusChanged, statusLine_, &QLineEdit::setText);
    connect(receiver_, &LiveReceiver::recordingFailed, this, &Form1::LiveEnded);
    // Field 0 gives an empty chart until a field is selected.
    DrawFieldChart(0);
}

Form1::~Form1()
{
    // The reception ends while the store and the controls it feeds still exist.
    receiver_->disconnect();
    // Disconnected first, so the last beaconsArrived and statusChanged of Stop reach no slot of a
    // window being destroyed.
    receiver_->Stop();
    // info_ has no parent. Being a QPointer, it is null once the Info window has closed and
    // deleted itself.
    delete info_;
}

void Form1::ShowRecord(int k)
{
    // k counts from 1, and index 0 of valueBoxes_ holds no field.
    const BeaconRecord& record = store_.Record(k);
    for (int i = 1; i <= kFieldCount; ++i)
        SetBoxText(valueBoxes_[static_cast<std::size_t>(i)], FieldText(i, record.Value(i), decimalPoint_));
    // The uptime box shows field 3 in its own text form.
    SetBoxText(uptimeBox_, UptimeText(record.Value(3)));
    recordOnShow_ = true;
}

void Form1::SelectField(int field)
{
    // Field 0 and anything out of range change nothing.
    if (field < 1 || field > kFieldCount)
        return;
    chartField_ = field;
    chartGroup_->setTitle(options_[static_cast<std::size_t>(field)]->text());
    for (int j = 1; j <= kFieldCount; ++j)
        SetBoxColour(valueBoxes_[static_cast<std::size_t>(j)], j == field ? kChartedBox : kPlainBox);
    options_[static_cast<std::size_t>(field)]->setChecked(true);
    DrawFieldChart(field);
}

void Form1::ToggleChartField(int field)
{
    if (field < 1 || field > kFieldCount)
        return;
    // With nothing charted there is nothing to toggle, so the field simply becomes the selection.
    if (chartField_ == 0) {
        SelectField(field);  // nothing to add to yet
        return;
    }
    // False means the chart did not change, so the boxes keep their colours.
    if (!chart_->ToggleField(store_, field))
        return;
    // After an addition or a removal, the last field in the chart's list becomes the charted one.
    chartField_ = chart_->Fields().back();
    options_[static_cast<std::size_t>(chartField_)]->setChecked(true);
    const bool alone = chart_->Fields().size() == 1;
    for (int j = 1; j <= kFieldCount; ++j) {
        const QColor line = chart_->FieldColour(j);
        SetBoxColour(valueBoxes_[static_cast<std::size_t>(j)],
                     !line.isValid() ? kPlainBox : alone ? kChartedBox : TracedBox(line));
    }
}

void Form1::DrawFieldChart(int field)
{
    chart_->Draw(store_, field, barCheck_->isChecked());
}

void Form1::FinishLoad()
{
    const int count = store_.RecordCount();
    navigator_->setEnabled(count > 0);
    // The position is shown below once, whether or not the maximum moved it.
    FitNavigator(count);
    // Read after FitNavigator, so it is the kept position clamped to 1 through count.
    const int position = count > 0 ? navigator_->value() : 0;
    if (count > 0)
        keptPosition_ = position;  // a file's end moves the position down to its last record
    WritePositionText(position);
    // Every load ends with field 5 selected, which redraws the chart over all records.
    SelectField(5);
    if (position > 0)
        ShowRecord(position);
}

void Form1::FitNavigator(int count)
{
    // The blocker keeps setValue from emitting valueChanged while the navigator is refitted, so
    // keptPosition_ is not overwritten here.
    const QSignalBlocker quiet(navigator_);
    // The maximum is at least 1, also for an empty store.
    navigator_->setMaximum(std::max(count, 1));
    // Suppose the position is kept at 50. With 20 records read so far, the navigator shows 20, and
    // a later pass with 60 records goes back to 50. Only FinishLoad stores the 20.
    navigator_->setValue(std::clamp(keptPosition_, 1, std::max(count, 1)));
}

void Form1::NavigatorChanged(int position)
{
    // A choice of the operator becomes the kept position, which later passes of a load restore.
    keptPosition_ = position;
    WritePositionText(position);
    // A position outside the records, such as 1 in an empty store, updates only the text.
    if (position >= 1 && position <= store_.RecordCount())
        ShowRecord(position);
}

void Form1::WritePositionText(int position)
{
    // For example "#12 / 340". The count is the store's, not the navigator's maximum.
    positionText_->setText(QStringLiteral("#%1 / %2").arg(position).arg(store_.RecordCount()));
    // Fitted from positionFont_ each time, so the text widens again when it gets shorter.
    FitTextWidth(positionText_, positionFont_);
    QString tip = QStringLiteral("no reception time");
    if (position >= 1 && position <= store_.RecordCount()) {
        const BeaconRecord& record = store_.Record(position);
        // A record without a reception time keeps the tip "no reception time"; the station is
        // added only when it is known.
        if (record.receptionTime) {
            tip = "received " + QString::fromStdString(ReceptionTimeText(*record.receptionTime));
            if (!record.station.empty())
                tip += " by " + QString::fromStdString(record.station);
        }
    }
    positionText_->setToolTip(tip);
}

void Form1::ShowInfo()
{
    // A closed Info deletes itself and the QPointer turns null, so the next call builds a fresh
    // one, centred once on the primary screen.
    if (!info_) {
        info_ = new Info;
        info_->setAttribute(Qt::WA_DeleteOnClose);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            info_->move(screen->availableGeometry().center() - info_->rect().center());
    }
    info_->show();
    info_->raise();
    info_->activateWindow();
}

void Form1::ExitProgram()
{
    // The load and the reception end before the window closes and the event loop is told to quit.
    loader_->Stop();
    DisconnectFromServer();
    delete info_;
    close();
    QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event)
{
    settings_.KeepPosition(*this);  // the window's place is all that is kept
    // A load in progress ends at its next pass; nothing is asked or saved.
    if (loading_)
        loader_->Stop();
    // A live reception ends with its recording closed whole.
    DisconnectFromServer();
    // The window closes in every case; a load stopped above reports nothing.
    event->accept();
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    // No drag is taken during a load or a live reception. Otherwise a drag is accepted only if it
    // carries at least one local file.
    if (loading_ || IsLive() || !event->mimeData()->hasUrls())
        return;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void Form1::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // URLs that are not local files are dropped from the list. With none left, or while a command
    // runs, the drop is refused.
    if (paths.isEmpty() || loading_ || IsLive())
        return;
    event->acceptProposedAction();
    // The load runs after the drop has finished, so the dragging program is not kept waiting.
    QTimer::singleShot(0, this, [this, paths] { OpenCaptures(paths); });
}

void Form1::MenuFileOpen()
{
    // Open does nothing while a load or a live reception runs.
    if (loading_ || IsLive())
        return;
    const QStringList paths = chooseCaptures_(this);
    if (paths.isEmpty())  // Cancel changes nothing
        return;
    // The folder is remembered in native bytes for the next dialog.
    settings_.SetLastFolder(QFile::encodeName(QFileInfo(paths.first()).absolutePath()));
    OpenCaptures(paths);
}

void Form1::UseSettingsFile(const QString& file)
{
    settings_ = WindowSettings(file);
    settings_.RestorePosition(*this);
    // An empty last server keeps the current one, by default localhost:8001.
    if (!settings_.LastServer().isEmpty())
        liveServer_ = settings_.LastServer();
    recentFiles_->Refresh();
}

void Form1::SetEventInterval(std::chrono::milliseconds interval)
{
    loader_->SetEventInterval(interval);
}

QString Form1::CurrentInputFile() const
{
    return DisplayPath(currentInputFile_);
}

QStringList Form1::FileList() const
{
    QStringList paths;
    for (const std::string& path : fileList_)
        paths << DisplayPath(path);
    return paths;
}

void Form1::OpenCaptures(const QStringList& paths)
{
    std::vector<std::string> native;
    for (const QString& path : paths)
        native.push_back(NativePath(path));
    OpenNativeCaptures(std::move(native));
}

void Form1::OpenNativeCaptures(std::vector<std::string> paths)
{
    if (loading_ || IsLive() || paths.empty())
        return;
    loading_ = true;
    // loading_ is set first, so the file commands are disabled for the whole run.
    EnableFileCommands();
    // A new command starts a new record sequence, so the earlier records are dropped.
    store_.Reset();
    for (std::string& path : paths)
        if (!path.empty())
            path = FullPath(path);
    fileList_ = std::move(paths);
    navigator_->setEnabled(false);  // it holds no record until the first one is read
    commandTimer_.start();

    // Run returns only when every capture has been read or the load was stopped. In between it
    // processes events and sends CaptureStarted, CaptureRead and passDue, which is why other
    // commands check loading_.
    const CaptureLoader::Outcome outcome = loader_->Run(fileList_);
    loading_ = false;
    EnableFileCommands();
    progress_->hide();
    unsetCursor();
    // A stopped load reports neither errors nor left-out beacons.
    if (outcome.stopped)
        return;
    // All unreadable captures go into one message, one per line.
    if (!outcome.errors.isEmpty())
        emit errorOccurred(outcome.errors.join('\n'));
    // LeftOut counts the beacons dropped once the store held Capacity records.
    if (store_.LeftOut() > 0)
        emit noticeOccurred(QStringLiteral("%1 further beacons were left out: the window keeps the first %2 records.")
                                .arg(store_.LeftOut())
                                .arg(store_.Capacity()) +
                            LeftOutHint());
}

QString Form1::LeftOutHint() const
{
    return QStringLiteral(" Start qalix-decoder with --max-records N to keep up to %1; qalix-export has no limit.")
        .arg(kMostWindowRecords);
}

void Form1::CaptureStarted(int index)
{
    // at() throws for an index beyond the file list.
    currentInputFile_ = fileList_.at(static_cast<std::size_t>(index));
    statusLine_->setText(DisplayPath(currentInputFile_));
    // An empty path only puts its empty text in the status line; the panel keeps what it shows.
    if (currentInputFile_.empty())
        return;
    for (int i = 1; i <= kFieldCount; ++i)
        valueBoxes_[static_cast<std::size_t>(i)]->clear();
    uptimeBox_->clear();
    recordOnShow_ = false;
    // The wait cursor stays until CaptureRead or the end of the command.
    setCursor(Qt::WaitCursor);
}

void Form1::CaptureRead(int index)
{
    // Only captures read to their end join the recent files.
    recentFiles_->Remember(fileList_.at(static_cast<std::size_t>(index)));
    unsetCursor();
    FinishLoad();
}

void Form1::LoadPass(qint64 bytesRead, qint64 bytesTotal)
{
    emit loadProgress(bytesRead, bytesTotal);
    // The bar appears only after the command has run for 500 ms. Its value is per mille and capped
    // at 1000: 300 of 1,200 bytes gives 250.
    if (bytesTotal > 0 && commandTimer_.elapsed() >= kProgressDelayMs) {
        progress_->setValue(static_cast<int>(std::min<qint64>(1000, bytesRead * 1000 / bytesTotal)));
        progress_->show();
    }
    // The navigator offers the records taken so far.
    if (const int count = store_.RecordCount(); count > 0) {
        // The navigator grows with the store during the load, and the operator's position returns
        // once it exists.
        FitNavigator(count);
        navigator_->setEnabled(true);
        WritePositionText(navigator_->value());
    }
}

void Form1::WriteTlmFile()
{
    // The report needs a capture to be named after and a record on show.
    if (currentInputFile_.empty()) {
        statusLine_->setText("no input file");
        return;
    }
    if (!recordOnShow_) {
        statusLine_->setText("no record to write");
        return;
    }
    const std::string& capture = currentInputFile_;
    const std::string reportPath = ReportPathFor(capture);
    // A report path equal to the capture would overwrite the capture, so it is refused.
    if (SameFile(reportPath, capture)) {
        emit errorOccurred(QStringLiteral("Cannot write %1: it is the capture itself").arg(DisplayPath(capture)));
        return;
    }
    std::array<std::string, kFieldCount> texts;
    // The report takes the texts as shown, decimal point included; the array counts fields from 0.
    for (int i = 1; i <= kFieldCount; ++i)
        texts[static_cast<std::size_t>(i - 1)] = valueBoxes_[static_cast<std::size_t>(i)]->text().toStdString();
    if (const std::string error = SaveFile(reportPath, ReportText(texts)); !error.empty()) {
        emit errorOccurred(DisplayPath(error));
        return;
    }
    statusLine_->setText(DisplayPath(reportPath) + " written");
}

void Form1::WriteCsvFile()
{
    // The CSV name is made full against the working directory, so it can be compared with the
    // captures' full paths.
    const std::string csvPath = FullPath(kCsvFileName);
    for (const std::string& capture : fileList_) {
        // Empty entries of the file list name no capture and are skipped.
        if (!capture.empty() && SameFile(csvPath, capture)) {
            emit errorOccurred(QStringLiteral("Cannot write %1: it is one of the captures").arg(DisplayPath(csvPath)));
            return;
        }
    }
    // Every stored record goes in, written with the window's decimal point.
    if (const std::string error = SaveFile(csvPath, CsvText(store_, decimalPoint_)); !error.empty())
        emit errorOccurred(DisplayPath(error));
}

}  // namespace qalix
