// SPDX-License-Identifier: MIT
#include "ui/main_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGraphicsLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QValueAxis>

#include "commands/capture_file.h"
#include "commands/csv_format.h"
#include "commands/report_format.h"
#include "commands/save_file.h"
#include "decoder/capture_decoder.h"
#include "decoder/field_catalogue.h"
#include "decoder/field_text.h"
#include "decoder/reception_time.h"
#include "ui/info_window.h"
#include "ui/program_icon.h"
#include "ui/window_layout.h"

namespace qalix {

namespace {

constexpr const char* kWindowCaption = "QALIX Telemetry Decoder (QORVEN)";
const QColor kPlainBox(255, 255, 255);
const QColor kChartedBox(255, 255, 192);
const QColor kStatusText(128, 128, 128);
// "*.*" would hide the files without an extension here, so all files are "*".
constexpr const char* kCaptureFilter = "Log Files (*.kss);;Text Files (*.txt);;All Files (*)";
// Loads shorter than this finish without a progress bar.
constexpr qint64 kProgressDelayMs = 500;

// Paths go to the operating system as its own 8-bit names.
std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString DisplayPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QStringList ChooseWithDialog(QWidget* parent)
{
    return QFileDialog::getOpenFileNames(parent, QString(), QString(), kCaptureFilter);
}

QFont SansFont(double pointSize, bool bold = false)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QString IndexedName(const char* control, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(control)).arg(index);
}

void SetBoxColour(QLineEdit* box, const QColor& colour)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    box->setPalette(palette);
}

QLineEdit* ValueBox(QWidget* parent, const QString& name, const QRect& place)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setGeometry(place);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, kPlainBox);
    palette.setColor(QPalette::Text, Qt::black);
    box->setPalette(palette);
    return box;
}

// A text on the bottom line: no border, button-face background.
QLineEdit* LineText(QWidget* parent, const char* name, const QRect& place, const QColor& text)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFrame(false);
    box->setFocusPolicy(Qt::NoFocus);
    box->setGeometry(place);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, text);
    box->setPalette(palette);
    return box;
}

// 1, 2 or 5 times a power of ten, at least `rough`.
double NiceStep(double rough)
{
    if (rough <= 1)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10 * power;
}

}  // namespace

Form1::Form1(char decimalPoint, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      decimalPoint_(decimalPoint),
      chooseCaptures_(ChooseWithDialog)
{
    setObjectName("Form1");
    setWindowTitle(kWindowCaption);
    setWindowIcon(QIcon(ProgramPicture()));
    setFont(SansFont(8.25));

    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    client->setFixedSize(Px(kClientWidthTwips), Px(kClientHeightTwips));
    setCentralWidget(client);

    auto* rule = new QFrame(client);
    rule->setObjectName("Line1");
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, Px(120), Px(13560), 2);

    BuildFieldPanel(client);
    BuildChartGroup(client);
    BuildBottomLine(client);
    BuildMenus();
    setAcceptDrops(true);

    // The window keeps the size of its contents: no resizing, no maximising.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    DrawFieldChart(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = sizeHint();
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

Form1::~Form1()
{
    delete info_;
}

void Form1::BuildFieldPanel(QWidget* client)
{
    const QFont captionFont = SansFont(8.25, true);
    const QFont rowFont = SansFont(8.25);
    // The longest captions only fit the option buttons in a narrower cut of the face.
    QFont optionFont = rowFont;
    optionFont.setStretch(QFont::SemiCondensed);
    // "WARNING" and "NORMAL" fill the narrow value boxes only in a condensed cut.
    QFont valueFont = rowFont;
    valueFont.setStretch(QFont::Condensed);
    std::array<QGroupBox*, kFieldGroups.size()> groups{};
    for (std::size_t g = 0; g < kFieldGroups.size(); ++g) {
        const GroupSpec& spec = kFieldGroups[g];
        auto* group = new QGroupBox(spec.caption, client);
        group->setObjectName(spec.name);
        group->setFont(captionFont);
        group->setGeometry(TwipRect(spec.left, spec.top, spec.width, spec.height));
        groups[g] = group;
    }

    // One window-wide group: the fields of all six boxes exclude each other.
    auto* selection = new QButtonGroup(this);
    selection->setObjectName("Option1");
    for (const FieldRowSpec& row : kFieldRows) {
        QGroupBox* group = groups[static_cast<std::size_t>(row.group)];
        const int i = row.field;
        const FieldSpec& field = Field(i);

        auto* option = new QRadioButton(QString::fromLatin1(field.caption), group);
        option->setObjectName(IndexedName("Option1", i));
        option->setFont(optionFont);
        option->setGeometry(TwipRect(kOptionLeft, row.top, OptionWidth(i), kOptionHeight));
        selection->addButton(option, i);

        QLineEdit* box = ValueBox(group, IndexedName("Text1", i), TwipRect(kValueLeft, row.top, kValueWidth, kValueHeight));
        box->setFont(valueFont);

        auto* unit = new QLabel(QString::fromLatin1(field.unit), group);
        unit->setObjectName(IndexedName("Label2", i));
        unit->setFont(rowFont);
        unit->setGeometry(TwipRect(kUnitLeft, row.top, UnitWidth(i), kUnitHeight));

        options_[static_cast<std::size_t>(i)] = option;
        valueBoxes_[static_cast<std::size_t>(i)] = box;
        unitLabels_[static_cast<std::size_t>(i)] = unit;
    }
    connect(selection, &QButtonGroup::idClicked, this, &Form1::SelectField);

    uptimeBox_ = ValueBox(groups[3], "Text3", TwipRect(120, 2160, 3735, 285));
    uptimeBox_->setFont(rowFont);
}

void Form1::BuildChartGroup(QWidget* client)
{
    chartGroup_ = new QGroupBox(client);
    chartGroup_->setObjectName("Frame1");
    chartGroup_->setFont(SansFont(9.75, true));
    chartGroup_->setGeometry(TwipRect(120, 5280, 12135, 4455));

    chart_ = new QChart;
    chart_->legend()->hide();
    // The bottom margin keeps the record numbers clear of the "B" box over the corner.
    chart_->setMargins(QMargins(2, 2, 2, 10));
    chart_->setBackgroundRoundness(0);
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    chart_->setFont(SansFont(8.25));

    lineSeries_ = new QLineSeries;
    QPen pen(QColor(0, 90, 190));
    pen.setWidthF(1.5);
    lineSeries_->setPen(pen);
    barSeries_ = new QBarSeries;
    barSeries_->setBarWidth(0.8);
    chart_->addSeries(lineSeries_);
    chart_->addSeries(barSeries_);

    axisX_ = new QValueAxis;
    axisX_->setObjectName("RecordAxis");
    axisX_->setLabelFormat("%.0f");
    axisX_->setTickType(QValueAxis::TicksDynamic);
    axisX_->setTickAnchor(0);
    axisX_->setMinorTickCount(0);
    axisY_ = new QValueAxis;
    axisY_->setObjectName("ValueAxis");
    axisY_->setLabelFormat("%g");
    for (QValueAxis* axis : {axisX_, axisY_}) {
        axis->setLabelsFont(SansFont(8.25));
        axis->setGridLineColor(QColor(225, 225, 225));
    }
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{lineSeries_, barSeries_}) {
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
    }

    chartView_ = new QChartView(chart_, chartGroup_);
    chartView_->setObjectName("MSChart1");
    chartView_->setToolTip("graphical value");
    chartView_->setFrameShape(QFrame::NoFrame);
    chartView_->setGeometry(TwipRect(120, 240, 11895, 4095));

    barCheck_ = new QCheckBox("B", chartGroup_);
    barCheck_->setObjectName("Check1");
    barCheck_->setFont(SansFont(8.25));
    barCheck_->setStyleSheet("QCheckBox { spacing: 2px; }");
    barCheck_->setGeometry(TwipRect(11640, 4200, 375, 195));
    barCheck_->raise();
    connect(barCheck_, &QCheckBox::toggled, this, [this] { DrawFieldChart(chartField_); });
}

void Form1::BuildBottomLine(QWidget* client)
{
    statusLine_ = LineText(client, "Text4", TwipRect(120, 9840, 9255, 285), kStatusText);
    positionText_ = LineText(client, "Text2", TwipRect(9720, 9840, 975, 285), palette().color(QPalette::WindowText));
    positionText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    navigator_ = new QScrollBar(Qt::Horizontal, client);
    navigator_->setObjectName("HScroll1");
    navigator_->setGeometry(TwipRect(10920, 9840, 1335, 375));
    navigator_->setRange(1, 1);
    navigator_->setSingleStep(1);
    navigator_->setPageStep(1);
    // A dragged thumb shows its record only when it is let go.
    navigator_->setTracking(false);
    navigator_->setFocusPolicy(Qt::StrongFocus);
    // Scroll bars invert their keys by default, which would send Left to the next record.
    navigator_->setInvertedControls(false);
    navigator_->setEnabled(false);
    connect(navigator_, &QScrollBar::valueChanged, this, &Form1::NavigatorChanged);

    // Over the free end of the status line, only while a long load runs.
    progress_ = new QProgressBar(client);
    progress_->setObjectName("LoadProgress");
    progress_->setGeometry(Px(120 + 9255) - 130, Px(9840) + 2, 126, 15);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->hide();
}

void Form1::BuildMenus()
{
    QMenu* file = menuBar()->addMenu("File");
    file->setObjectName("MnuFile");
    QAction* open = file->addAction("Open");
    open->setObjectName("MenuFileOpen");
    openAction_ = open;
    connect(open, &QAction::triggered, this, &Form1::MenuFileOpen);
    QAction* exit = file->addAction("Exit");
    exit->setObjectName("MenuFileExit");
    connect(exit, &QAction::triggered, this, &Form1::ExitProgram);

    QMenu* settings = menuBar()->addMenu("TLM File");
    settings->setObjectName("MnuSettings");
    QAction* csv = settings->addAction("Write CSV File");
    csv->setObjectName("WriteCSVFile");
    QAction* tlm = settings->addAction("Write TLM File");
    tlm->setObjectName("WriteTLMFile");
    connect(csv, &QAction::triggered, this, &Form1::WriteCsvFile);
    connect(tlm, &QAction::triggered, this, &Form1::WriteTlmFile);

    QAction* info = menuBar()->addAction("Info");
    info->setObjectName("MnuInfo");
    connect(info, &QAction::triggered, this, &Form1::ShowInfo);
}

void Form1::ShowRecord(int k)
{
    const BeaconRecord& record = store_.Record(k);
    for (int i = 1; i <= kFieldCount; ++i)
        valueBoxes_[static_cast<std::size_t>(i)]->setText(
            QString::fromStdString(FieldText(i, record.Value(i), decimalPoint_)));
    uptimeBox_->setText(QString::fromStdString(UptimeText(record.Value(3))));
}

void Form1::SelectField(int field)
{
    if (field < 1 || field > kFieldCount)
        return;
    chartField_ = field;
    chartGroup_->setTitle(options_[static_cast<std::size_t>(field)]->text());
    for (int j = 1; j <= kFieldCount; ++j)
        SetBoxColour(valueBoxes_[static_cast<std::size_t>(j)], j == field ? kChartedBox : kPlainBox);
    options_[static_cast<std::size_t>(field)]->setChecked(true);
    DrawFieldChart(field);
}

void Form1::DrawFieldChart(int field)
{
    const bool bars = barCheck_->isChecked();
    const int count = (field >= 1 && field <= kFieldCount) ? store_.RecordCount() : 0;

    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    QList<QPointF> points;
    QList<qreal> heights;
    if (bars) {
        // Bar n stands at x = n on the record axis, so slot 0 is a filler
        // left of the axis range and the labels read as record numbers.
        heights.reserve(count + 1);
        heights.append(0);
        low = high = 0;
    } else {
        points.reserve(count);
    }
    for (int r = 1; r <= count; ++r) {
        const std::optional<double>& value = store_.Record(r).Value(field);
        if (value) {
            low = std::min(low, *value);
            high = std::max(high, *value);
        }
        if (bars)
            heights.append(value.value_or(0));  // no value: no bar
        else if (value)
            points.append(QPointF(r, *value));
        else
            points.append(QPointF(r, qQNaN()));  // breaks the line
    }

    lineSeries_->setPointsVisible(count <= 60);
    lineSeries_->replace(points);
    barSeries_->clear();
    if (bars) {
        auto* set = new QBarSet(QString());
        set->setColor(QColor(0, 90, 190));
        set->setBorderColor(QColor(0, 90, 190));
        set->append(heights);
        barSeries_->append(set);
    }
    lineSeries_->setVisible(!bars);
    barSeries_->setVisible(bars);

    if (!(low <= high)) {
        low = 0;
        high = 1;
    } else if (low == high) {
        low -= 1;
        high += 1;
    }
    axisY_->setRange(low, high);
    axisY_->applyNiceNumbers();
    axisX_->setTickInterval(NiceStep(count / 10.0));
    axisX_->setRange(0.5, std::max(count, 1) + 0.5);
}

void Form1::FinishLoad()
{
    const int count = store_.RecordCount();
    navigator_->setEnabled(count > 0);
    {
        // The position is shown below once, whether or not the maximum moved it.
        const QSignalBlocker quiet(navigator_);
        navigator_->setMaximum(std::max(count, 1));
    }
    const int position = count > 0 ? navigator_->value() : 0;
    WritePositionText(position);
    SelectField(5);
    if (position > 0)
        ShowRecord(position);
}

void Form1::NavigatorChanged(int position)
{
    WritePositionText(position);
    if (position >= 1 && position <= store_.RecordCount())
        ShowRecord(position);
}

void Form1::WritePositionText(int position)
{
    positionText_->setText(QStringLiteral("#%1 / %2").arg(position).arg(store_.RecordCount()));
    std::optional<std::uint64_t> received;
    if (position >= 1 && position <= store_.RecordCount())
        received = store_.Record(position).receptionTime;
    positionText_->setToolTip(received ? "received " + QString::fromStdString(ReceptionTimeText(*received))
                                       : QStringLiteral("no reception time"));
}

void Form1::ShowInfo()
{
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
    stopLoad_ = true;
    delete info_;
    close();
    QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event)
{
    // A load in progress ends at its next pass; nothing is asked or saved.
    if (loading_)
        stopLoad_ = true;
    event->accept();
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (loading_ || !event->mimeData()->hasUrls())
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
    if (paths.isEmpty() || loading_)
        return;
    event->acceptProposedAction();
    // The load runs after the drop has finished, so the dragging program is not kept waiting.
    QTimer::singleShot(0, this, [this, paths] { OpenCaptures(paths); });
}

void Form1::MenuFileOpen()
{
    if (loading_)
        return;
    const QStringList paths = chooseCaptures_(this);
    if (!paths.isEmpty())  // Cancel changes nothing
        OpenCaptures(paths);
}

void Form1::OpenCaptures(const QStringList& paths)
{
    if (loading_ || paths.isEmpty())
        return;
    loading_ = true;
    stopLoad_ = false;
    openAction_->setEnabled(false);
    store_.Reset();
    fileList_ = paths;
    navigator_->setEnabled(false);  // it holds no record until the first one is read
    bytesRead_ = 0;
    bytesTotal_ = 0;
    for (const QString& path : paths)
        bytesTotal_ += QFileInfo(path).size();
    commandTimer_.start();

    QStringList unreadable;
    for (const QString& path : paths) {
        currentInputFile_ = path;
        statusLine_->setText(path);
        if (path.isEmpty())
            continue;
        const QString error = LoadCaptureFile(path);
        if (stopLoad_)
            break;
        if (!error.isEmpty())
            unreadable << error;
    }
    loading_ = false;
    openAction_->setEnabled(true);
    progress_->hide();
    if (stopLoad_)
        return;
    if (!unreadable.isEmpty())
        emit errorOccurred(unreadable.join('\n'));
    if (store_.LeftOut() > 0)
        emit noticeOccurred(QStringLiteral("%1 further beacons were left out: the window keeps the first %2 records.")
                                .arg(store_.LeftOut())
                                .arg(RecordStore::kCapacity));
}

QString Form1::LoadCaptureFile(const QString& path)
{
    for (int i = 1; i <= kFieldCount; ++i)
        valueBoxes_[static_cast<std::size_t>(i)]->clear();
    uptimeBox_->clear();
    setCursor(Qt::WaitCursor);
    EventPass();

    CaptureDecoder decoder;
    QElapsedTimer sincePass;
    sincePass.start();
    const auto interval = std::chrono::duration_cast<std::chrono::nanoseconds>(eventInterval_).count();
    const std::string error = ReadCaptureFile(NativePath(path), [&](std::span<const std::uint8_t> block) {
        DecodeCaptureBlock(decoder, block, [this](const BeaconRecord& record) { store_.Append(record); });
        bytesRead_ += static_cast<qint64>(block.size());
        // Events run between blocks, never inside one, so no handler sees a record half taken.
        if (sincePass.nsecsElapsed() >= interval) {
            EventPass();
            sincePass.restart();
        }
        return !stopLoad_;
    });
    FinishCapture(decoder, [this](const BeaconRecord& record) { store_.Append(record); });
    unsetCursor();
    if (stopLoad_)
        return {};
    FinishLoad();
    return QString::fromStdString(error);
}

void Form1::EventPass()
{
    emit loadProgress(bytesRead_, bytesTotal_);
    if (bytesTotal_ > 0 && commandTimer_.elapsed() >= kProgressDelayMs) {
        progress_->setValue(static_cast<int>(std::min<qint64>(1000, bytesRead_ * 1000 / bytesTotal_)));
        progress_->show();
    }
    // The navigator offers the records taken so far.
    if (const int count = store_.RecordCount(); count > 0) {
        {
            const QSignalBlocker quiet(navigator_);
            navigator_->setMaximum(count);
        }
        navigator_->setEnabled(true);
        WritePositionText(navigator_->value());
    }
    QCoreApplication::processEvents();
}

void Form1::WriteTlmFile()
{
    if (currentInputFile_.isEmpty()) {
        statusLine_->setText("no input file");
        return;
    }
    const std::string capture = NativePath(currentInputFile_);
    const std::string reportPath = ReportPathFor(capture);
    if (SameFile(reportPath, capture)) {
        emit errorOccurred(QStringLiteral("Cannot write %1: it is the capture itself").arg(currentInputFile_));
        return;
    }
    std::array<std::string, kFieldCount> texts;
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
    if (const std::string error = SaveFile(kCsvFileName, CsvText(store_, decimalPoint_)); !error.empty())
        emit errorOccurred(DisplayPath(error));
}

}  // namespace qalix
