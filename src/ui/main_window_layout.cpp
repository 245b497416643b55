// SPDX-License-Identifier: MIT
// Form1's controls: their places, fonts, colours and names, and the menus.
#include "ui/main_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

#include "decoder/field_catalogue.h"
#include "ui/ctrl_click_filter.h"
#include "ui/field_chart.h"
#include "ui/program_icon.h"
#include "ui/recent_files_menu.h"
#include "ui/record_navigator.h"
#include "ui/window_layout.h"

namespace qalix {

namespace {

// Set as the window title in BuildWindow.
constexpr const char* kWindowCaption = "QALIX Telemetry Decoder (QORVEN)";
// Grey text for the status line; the position text beside it keeps the window's own text colour.
const QColor kStatusText(128, 128, 128);

// Starts from the desktop's general font, so the family follows the platform and only the size and
// weight are set here; 8.25 point is the window's font, and its bold cut is the group captions'.
QFont SansFont(double pointSize, bool bold = false)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// IndexedName("Option1", 3) gives "Option1(3)"; the index is the field number, so a row's option,
// value box and unit label share it.
QString IndexedName(const char* control, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(control)).arg(index);
}

// A read-only box that the program fills; its background is kPlainBox and its text black, set in
// its palette whatever the desktop theme gives.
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
    // The Button colour makes the box look like part of the window face; with no frame and
    // NoFocus, Tab passes it by.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, text);
    box->setPalette(palette);
    return box;
}

}  // namespace

// The chart's handlers use statusLine_ and navigator_, which BuildBottomLine makes only
// afterwards; they run only once building is over, so the order of the Build calls holds.
void Form1::BuildWindow()
{
    setObjectName("Form1");
    setWindowTitle(kWindowCaption);
    setWindowIcon(ProgramIcon());
    setFont(SansFont(8.25));

    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    // Px turns twips into pixels; the fixed client area sets the window's size, together with the
    // menu bar.
    client->setFixedSize(Px(kClientWidthTwips), Px(kClientHeightTwips));
    setCentralWidget(client);

    auto* rule = new QFrame(client);
    rule->setObjectName("Line1");
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    // Two pixels high, below the menu bar and across the client area's width.
    rule->setGeometry(0, Px(120), Px(13560), 2);

    BuildFieldPanel(client);
    BuildChartGroup(client);
    BuildBottomLine(client);
    BuildMenus();
    setAcceptDrops(true);

    // The window keeps the size of its contents: no resizing, no maximising.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Without a primary screen the window stays where Qt puts it; sizeHint stands in for the size,
    // which is not final before the window is shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = sizeHint();
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
}

// Fills options_, valueBoxes_ and unitLabels_ by field number; the loop at the end reads options_
// for each number from 1 to kFieldCount, so kFieldRows must hold a row for every one of them, or
// it dereferences an empty entry.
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
    // Indexed by a row's group, which must be below kFieldGroups.size().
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
        // The button's id is the field number, so idClicked hands SelectField the field directly.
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
    // Ctrl-clicks are caught by an event filter on each option; the filter reports the widget, and
    // selection->id turns it back into its field number for ToggleChartField.
    auto* ctrlClicks = new CtrlClickFilter(this);
    for (int i = 1; i <= kFieldCount; ++i)
        options_[static_cast<std::size_t>(i)]->installEventFilter(ctrlClicks);
    connect(ctrlClicks, &CtrlClickFilter::ctrlClicked, this,
            [this, selection](QWidget* option) { ToggleChartField(selection->id(static_cast<QAbstractButton*>(option))); });

    // The uptime box belongs to no field number: it lies in the fourth group, below its rows, and
    // uses the plain row font.
    uptimeBox_ = ValueBox(groups[3], "Text3", TwipRect(120, 2160, 3735, 285));
    uptimeBox_->setFont(rowFont);
}

void Form1::BuildChartGroup(QWidget* client)
{
    // Created without a title; the chart sets it through captionChanged.
    chartGroup_ = new QGroupBox(client);
    chartGroup_->setObjectName("Frame1");
    chartGroup_->setFont(SansFont(9.75, true));
    chartGroup_->setGeometry(TwipRect(120, 5280, 12135, 4455));

    chart_ = new FieldChart(decimalPoint_, chartGroup_);
    chart_->setObjectName("MSChart1");
    chart_->setToolTip("graphical value");
    chart_->setFrameShape(QFrame::NoFrame);
    chart_->setGeometry(TwipRect(120, 240, 11895, 4095));
    connect(chart_, &FieldChart::captionChanged, chartGroup_, &QGroupBox::setTitle);
    connect(chart_, &FieldChart::errorOccurred, this, &Form1::errorOccurred);
    connect(chart_, &FieldChart::imageSaved, this, [this](const QString& path) { statusLine_->setText(path + " written"); });
    // setValue under a QSignalBlocker emits no valueChanged, and NavigatorChanged then runs once,
    // explicitly, so it runs even when the navigator was already at that record.
    connect(chart_, &FieldChart::recordChosen, this, [this](int record) {
        {
            const QSignalBlocker quiet(navigator_);
            navigator_->setValue(record);
        }
        NavigatorChanged(record);
    });

    // Placed inside the chart's rectangle at its lower right; raise() lifts it above chart_, which
    // was created earlier and would otherwise cover it.
    barCheck_ = new QCheckBox("B", chartGroup_);
    barCheck_->setObjectName("Check1");
    barCheck_->setFont(SansFont(8.25));
    barCheck_->setStyleSheet("QCheckBox { spacing: 2px; }");
    barCheck_->setGeometry(TwipRect(11640, 4200, 375, 195));
    barCheck_->raise();
    // The fields on show are drawn again: with several, the one chosen last becomes bars.
    connect(barCheck_, &QCheckBox::toggled, this, [this](bool bars) { chart_->SetBars(store_, bars); });
}

void Form1::BuildBottomLine(QWidget* client)
{
    statusLine_ = LineText(client, "Text4", TwipRect(120, 9840, 9255, 285), kStatusText);
    positionText_ = LineText(client, "Text2", TwipRect(9720, 9840, 975, 285), palette().color(QPalette::WindowText));
    positionText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // "#1000 / 1000" fills the narrow place only in a condensed cut of the face.
    QFont positionFont = positionText_->font();
    positionFont.setStretch(QFont::Condensed);
    positionText_->setFont(positionFont);
    positionFont_ = positionFont;

    navigator_ = new RecordNavigator(client);
    navigator_->setObjectName("HScroll1");
    navigator_->setGeometry(TwipRect(10920, 9840, 1335, 375));
    // With only record 1 and the navigator disabled, it does nothing until records exist;
    // LiveBeaconsArrived enables it. Steps of 1 make each key move one record.
    navigator_->setRange(1, 1);
    navigator_->setSingleStep(1);
    navigator_->setPageStep(1);
    // A dragged thumb shows its record only when it is let go.
    navigator_->setTracking(false);
    // StrongFocus lets the navigator take the keys that RecordNavigator maps.
    navigator_->setFocusPolicy(Qt::StrongFocus);
    navigator_->setEnabled(false);
    connect(navigator_, &QScrollBar::valueChanged, this, &Form1::NavigatorChanged);

    // Over the free end of the status line, only while a long load runs.
    progress_ = new QProgressBar(client);
    progress_->setObjectName("LoadProgress");
    // Ends 4 pixels short of the status line's right end at Px(9375), 2 pixels below its top and
    // 15 high.
    progress_->setGeometry(Px(120 + 9255) - 130, Px(9840) + 2, 126, 15);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->hide();
}

void Form1::BuildMenus()
{
    // openAction_ has to exist before RecentFilesMenu, which follows its enabled state.
    QMenu* file = menuBar()->addMenu("File");
    file->setObjectName("MnuFile");
    QAction* open = file->addAction("Open");
    open->setObjectName("MenuFileOpen");
    openAction_ = open;
    connect(open, &QAction::triggered, this, &Form1::MenuFileOpen);
    connectAction_ = file->addAction("Connect...");
    connectAction_->setObjectName("MenuFileConnect");
    connect(connectAction_, &QAction::triggered, this, &Form1::MenuFileConnect);
    disconnectAction_ = file->addAction("Disconnect");
    disconnectAction_->setObjectName("MenuFileDisconnect");
    // Off until a connection runs; EnableFileCommands keeps Open, Connect and Disconnect in step.
    disconnectAction_->setEnabled(false);
    connect(disconnectAction_, &QAction::triggered, this, &Form1::DisconnectFromServer);
    QAction* exit = file->addAction("Exit");
    exit->setObjectName("MenuFileExit");
    connect(exit, &QAction::triggered, this, &Form1::ExitProgram);
    // Reads its entries from settings_ and is inserted just above Exit.
    recentFiles_ = new RecentFilesMenu(settings_, openAction_, this);
    file->insertMenu(exit, recentFiles_);
    // Queued: the menu closes before the load starts.
    connect(recentFiles_, &RecentFilesMenu::fileChosen, this,
            [this](const QByteArray& path) { OpenNativeCaptures({path.toStdString()}); }, Qt::QueuedConnection);
    // A chosen capture whose file is gone is reported as an error, not opened.
    connect(recentFiles_, &RecentFilesMenu::goneFileChosen, this, &Form1::errorOccurred);

    QMenu* settings = menuBar()->addMenu("TLM File");
    settings->setObjectName("MnuSettings");
    QAction* csv = settings->addAction("Write CSV File");
    csv->setObjectName("WriteCSVFile");
    QAction* tlm = settings->addAction("Write TLM File");
    tlm->setObjectName("WriteTLMFile");
    connect(csv, &QAction::triggered, this, &Form1::WriteCsvFile);
    connect(tlm, &QAction::triggered, this, &Form1::WriteTlmFile);

    // An action directly on the menu bar, with no menu of its own.
    QAction* info = menuBar()->addAction("Info");
    info->setObjectName("MnuInfo");
    connect(info, &QAction::triggered, this, &Form1::ShowInfo);

    // Keys in addition to the menus, as desktop users expect them.
    openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    info->setShortcut(QKeySequence(Qt::Key_F1));
}

}  // namespace qalix
