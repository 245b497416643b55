// SPDX-License-Identifier: MIT
// The window with records put straight into its store: layout, record display,
// navigation, field selection, chart and the about window.
#include <cmath>
#include <memory>
#include <set>

#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionFrame>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <QWindow>

#include "decoder/field_catalogue.h"
#include "ui/info_window.h"
#include "ui/main_window.h"
#include "ui/program_icon.h"
#include "ui/window_layout.h"

using namespace qalix;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 192);

// Builds the object name of one element of a control array, e.g. Indexed("Option1", 26) gives
// "Option1(26)", which is how the window names its per-field controls.
QString Indexed(const char* control, int index) { return QStringLiteral("%1(%2)").arg(control).arg(index); }

// A record whose every field holds `base + field`, so each box tells where its text came from.
BeaconRecord NumberedRecord(double base)
{
    BeaconRecord record;
    // Fields are numbered from 1 to kFieldCount, so with base 1 field 5 holds 6 and shows as
    // "6.00"; Load relies on this to tell records apart by their base.
    for (int i = 1; i <= kFieldCount; ++i)
        record.Value(i) = base + i;
    return record;
}

// Where a line edit lays out its text, as QLineEdit::paintEvent does.
QRect TextLine(QLineEdit* box)
{
    QStyleOptionFrame panel;
    panel.initFrom(box);
    // Frame width counts only when the box has a frame, the same choice paintEvent makes before
    // asking the style for the contents rectangle.
    panel.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, box) : 0;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &panel, box);
    // The 2 pixel horizontal and 1 pixel vertical inset mirror the margins paintEvent takes off
    // inside the contents, so the result is the band the glyphs are drawn in.
    return contents.marginsRemoved(box->textMargins()).adjusted(2, 1, -2, -1);
}

// Qt's warnings while it lives, caught instead of printed.
class WarningCatcher {
public:
    // The previous handler is kept so the destructor can put it back; the static pointer lets the
    // plain-function handler reach this object, so only one catcher can be live at a time.
    WarningCatcher() : previous_(qInstallMessageHandler(Catch)) { active_ = this; }
    ~WarningCatcher()
    {
        // The old handler is restored first, so messages after this point print again rather than
        // going to a destroyed catcher.
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }
    QStringList warnings;

private:
    static void Catch(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Debug and info messages are dropped; every other level, warnings included, is collected
        // while a catcher is live.
        if (active_ && type != QtDebugMsg && type != QtInfoMsg)
            active_->warnings << message;
    }
    // A Qt message handler is a plain function pointer and cannot carry `this`, so the live
    // catcher is reached through this static.
    static inline WarningCatcher* active_ = nullptr;
    QtMessageHandler previous_;
};

// The paint events of one widget, with the region each one repaints.
class PaintSpy : public QObject {
public:
    // Watching through an event filter needs no subclass of the widget; the spy must be created
    // before the paints it should record.
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent*>(event)->region();
        // Returning false lets every paint event go on to the widget, so spying does not change
        // what is drawn.
        return false;
    }
};

// Info windows are looked for among top-level widgets because they have no parent; only visible
// ones count, so a closed window that still exists is not mistaken for an open one.
QList<QWidget*> VisibleInfoWindows()
{
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Info*>(w) && w->isVisible())
            found << w;
    return found;
}

}  // namespace

// Each test slot runs on a fresh Form1 that init creates, shows and waits for, and that cleanup
// destroys together with any Info window; tests that need another decimal separator or store size
// replace m_window themselves, and data functions feed rows to the slot of the same name.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsEmpty();
    void keysRunTheirCommands_data();
    void keysRunTheirCommands();
    void iconsAreSharpOnScalingScreens();
    void textsShowWhole();
    void rowsFollowTheLayoutTable();
    void nothingButTheLayoutLiesOutsideTheClientArea();
    void showRecordTexts_data();
    void showRecordTexts();
    void showRecordRewritesEveryBox();
    void navigatorStepsThroughRecords();
    void positionTipShowsReceptionTime();
    void loadKeepsNavigatorWithinRecords();
    void selectionIsExclusiveAcrossGroups();
    void chartHoldsOnePointPerRecord();
    void checkBoxSwitchesBarsAndLine();
    void aboutWindowHasOneInstance();
    void exitClosesEveryWindow();
    void positionTextShowsWhole_data();
    void positionTextShowsWhole();
    void navigatorKeysAndWheel_data();
    void navigatorKeysAndWheel();
    void longValueTextsShowTheirStart_data();
    void longValueTextsShowTheirStart();
    void chartDrawing_data();
    void chartDrawing();
    void barRedrawsKeepTheChartsSize();
    void closeBoxEndsTheProgramAtOnce_data();
    void closeBoxEndsTheProgramAtOnce();

private:
    template <class T>
    T* Find(const QString& name)
    {
        // Controls are found by object name anywhere below the window, including inside group
        // boxes.
        auto* widget = m_window->findChild<T*>(name);
        // A missing control yields null and a warning naming it, so the log shows which name was
        // not found.
        if (!widget)
            qWarning("no control named %s", qPrintable(name));
        return widget;
    }
    // Value boxes and radio buttons are indexed by field number, from 1 to kFieldCount.
    QLineEdit* Box(int field) { return Find<QLineEdit>(Indexed("Text1", field)); }
    QRadioButton* Option(int field) { return Find<QRadioButton>(Indexed("Option1", field)); }
    QChart* Chart() { return Find<QChartView>("MSChart1")->chart(); }
    // The line is expected as series 0 and the bars as series 1; qobject_cast gives null if that
    // order ever differs.
    QLineSeries* Line() { return qobject_cast<QLineSeries*>(Chart()->series().at(0)); }
    QBarSeries* Bars() { return qobject_cast<QBarSeries*>(Chart()->series().at(1)); }
    // Returns null when no action has that object name, which startsEmpty checks before using it.
    QAction* Action(const char* name) { return m_window->findChild<QAction*>(name); }
    // The texts of the chart's axis labels: left of the plot (values) or below it (records).
    QStringList AxisLabels(Qt::Orientation axis)
    {
        const QRectF plot = Chart()->plotArea();
        QStringList labels;
        // Every item of the chart's scene is scanned, since the axis labels are not reachable as
        // widgets; only visible text items with text are kept.
        for (QGraphicsItem* item : Chart()->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible() || text->toPlainText().isEmpty())
                continue;
            const QRectF place = text->sceneBoundingRect();
            // A label counts for the value axis when it ends left of the plot, and for the record
            // axis when it starts at or below the plot's bottom; a title above the plot matches
            // neither.
            if (axis == Qt::Vertical ? place.right() <= plot.left() : place.top() >= plot.bottom())
                labels << text->toPlainText();
        }
        return labels;
    }
    // Rebuilds the store from scratch and then calls FinishLoad, which sets up navigator and
    // chart; e.g. Load(3, 100) gives record 3 the base 300, so its field 5 holds 305.
    void Load(int count, double step = 1)
    {
        m_window->Store().Reset();
        for (int r = 1; r <= count; ++r)
            m_window->Store().Append(NumberedRecord(r * step));
        m_window->FinishLoad();
    }

    std::unique_ptr<Form1> m_window;
};

void TestMainWindow::init()
{
    // The constructor argument is the decimal separator the boxes and chart labels use.
    m_window = std::make_unique<Form1>('.');
    m_window->show();
    // Waiting until the window is exposed makes its geometry and painting real before any test
    // measures them.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainWindow::cleanup()
{
    // The main window goes first; the Info windows have no parent, so they outlive it unless
    // deleted here, and later tests count them.
    m_window.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Info*>(w))
            delete w;
}

void TestMainWindow::startsEmpty()
{
    QCOMPARE(m_window->windowTitle(), QString("QALIX Telemetry Decoder (QORVEN)"));
    QCOMPARE(m_window->centralWidget()->size(), QSize(827, 685));
    // Equal minimum and maximum size make the window fixed in size, matching the absent maximize
    // button.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!m_window->windowIcon().isNull());

    QVERIFY(!Find<QScrollBar>("HScroll1")->isEnabled());
    // With no records the navigator rests at 1 but is disabled.
    QCOMPARE(Find<QScrollBar>("HScroll1")->value(), 1);
    QCOMPARE(Find<QLineEdit>("Text2")->text(), QString());
    QCOMPARE(Find<QLineEdit>("Text4")->text(), QString());
    QCOMPARE(Find<QGroupBox>("Frame1")->title(), QString());
    QVERIFY(!Find<QCheckBox>("Check1")->isChecked());
    QCOMPARE(m_window->ChartField(), 0);
    for (int i = 1; i <= kFieldCount; ++i) {
        QCOMPARE(Box(i)->text(), QString());
        QVERIFY(Box(i)->isReadOnly());
        QVERIFY(!Option(i)->isChecked());
        QCOMPARE(Box(i)->palette().color(QPalette::Base), kWhite);
    }
    // Element 0 of the control arrays is no field and cannot be selected.
    QVERIFY(!m_window->findChild<QWidget*>("Option1(0)"));
    // Selecting field 0 must be ignored, leaving nothing charted.
    m_window->SelectField(0);
    QCOMPARE(m_window->ChartField(), 0);

    QStringList menus;
    for (QAction* a : m_window->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, QStringList({"File", "TLM File", "Info"}));
    // The keys desktop users expect, besides the menus; the two writers have none.
    const std::pair<const char*, QKeySequence> keys[] = {{"MenuFileOpen", QKeySequence("Ctrl+O")},
                                                         {"MenuFileExit", QKeySequence("Ctrl+Q")},
                                                         {"WriteCSVFile", QKeySequence()},
                                                         {"WriteTLMFile", QKeySequence()},
                                                         {"MnuInfo", QKeySequence("F1")}};
    for (const auto& [entry, key] : keys) {
        QVERIFY2(Action(entry), entry);
        QCOMPARE(Action(entry)->shortcut(), key);
    }
}

void TestMainWindow::keysRunTheirCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("command");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << "open";
    QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << "info";
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << "exit";
}

void TestMainWindow::keysRunTheirCommands()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, command);
    int dialogs = 0;
    // The chooser replaces the file dialog: it counts how often it is asked and returns no files,
    // so opening stops there and nothing blocks the test.
    m_window->SetCaptureChooser([&dialogs](QWidget*) {
        ++dialogs;
        return QStringList();
    });
    // Shortcuts reach the window only while it is active, so the key click waits for activation
    // first.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Exactly one command runs per key: Ctrl+O asks for files once, F1 shows one Info window,
    // Ctrl+Q hides the main window.
    QCOMPARE(dialogs, command == "open" ? 1 : 0);
    QCOMPARE(VisibleInfoWindows().size(), command == "info" ? 1 : 0);
    QCOMPARE(m_window->isVisible(), command != "exit");
}

// On a screen of ratio 2 the icons show a picture painted for it, not one
// of 64 pixels enlarged.
void TestMainWindow::iconsAreSharpOnScalingScreens()
{
    // At ratio 2 a request for 64 by 64 must give 128 by 128 device pixels marked with ratio 2.
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap icon = m_window->windowIcon().pixmap(QSize(64, 64), ratio);
        QCOMPARE(icon.size(), QSize(64, 64) * ratio);
        QCOMPARE(icon.devicePixelRatio(), ratio);
        // Both images are converted to one format first, so only their pixels are compared, not
        // how they are stored.
        QCOMPARE(icon.toImage().convertToFormat(QImage::Format_ARGB32),
                 ProgramPicture(ratio).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // The window's own ratio is checked only in the run where the scale factor is set in the
    // environment.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))  // the run on a screen of ratio 2
        QCOMPARE(m_window->devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    Action("MnuInfo")->trigger();
    auto* picture = VisibleInfoWindows().at(0)->findChild<QLabel*>("Image1");
    // The picture in the Info window must carry the label's own pixel ratio and still cover 64 by
    // 64 logical pixels.
    QCOMPARE(picture->pixmap().devicePixelRatio(), picture->devicePixelRatioF());
    QCOMPARE(picture->pixmap().deviceIndependentSize(), QSizeF(64, 64));
}

// Every caption and label of both windows shows whole in its place, at every
// ratio of screen pixels (fonts round differently on a screen of ratio 2).
void TestMainWindow::textsShowWhole()
{
    // Opening the Info window first lets both windows be measured in one pass.
    Action("MnuInfo")->trigger();
    // How far the ink of `text` reaches: a trailing blank needs no room.
    const auto needed = [](const QWidget* w, const QString& text) { return w->fontMetrics().tightBoundingRect(text).right() + 1; };
    QStringList cut;
    // The main window and the Info window are checked alike; every finding is collected so one
    // failure lists all cut texts.
    for (QWidget* window : {static_cast<QWidget*>(m_window.get()), VisibleInfoWindows().at(0)}) {
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisible())
                continue;
            // Where the button's style puts its text, beside the indicator.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const bool radio = qobject_cast<QRadioButton*>(button);
            // The style gives the rectangle beside the indicator where the caption goes; radio
            // buttons and check boxes ask for their own element.
            const QRect text = button->style()->subElementRect(
                radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
            if (needed(button, button->text()) > text.width())
                cut << QStringLiteral("%1 needs %2 of %3").arg(button->objectName()).arg(needed(button, button->text())).arg(text.width());
        }
        for (QLabel* label : window->findChildren<QLabel*>()) {
            // A label's text must fit inside its contents rectangle, which excludes frame and
            // margins.
            if (needed(label, label->text()) > label->contentsRect().width())
                cut << QStringLiteral("%1 needs %2 of %3").arg(label->objectName()).arg(needed(label, label->text())).arg(label->contentsRect().width());
        }
        for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            option.textAlignment = group->alignment();
            // The title rectangle comes from the style as the group box itself would draw it, with
            // the group's alignment.
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            // A title is also cut if it reaches the group's right edge, even when its rectangle is
            // wide enough.
            if (needed(group, group->title()) > title.width() || title.right() >= group->width())
                cut << group->objectName();
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

void TestMainWindow::rowsFollowTheLayoutTable()
{
    std::set<int> fields;
    // Each row of the layout table names a field, the group box it sits in and its top; positions
    // in the tables are divided by 15 to give pixels.
    for (const FieldRowSpec& row : kFieldRows) {
        const int i = row.field;
        // insert returns false in .second for a field already seen, so a second row for one field
        // fails here.
        QVERIFY2(fields.insert(i).second, "a field has two rows");
        // The row's group value indexes the group table directly.
        const GroupSpec& group = kFieldGroups[static_cast<std::size_t>(row.group)];
        auto* box = Find<QGroupBox>(group.name);
        QVERIFY(box);
        QCOMPARE(box->title(), QString(group.caption));
        QVERIFY(box->font().bold());
        QCOMPARE(box->geometry(), QRect(group.left / 15, group.top / 15, group.width / 15, group.height / 15));

        QRadioButton* option = Option(i);
        QLineEdit* value = Box(i);
        auto* unit = Find<QLabel>(Indexed("Label2", i));
        QVERIFY(option && value && unit);
        for (QWidget* w : {static_cast<QWidget*>(option), static_cast<QWidget*>(value), static_cast<QWidget*>(unit)}) {
            QCOMPARE(w->parentWidget(), box);
            QCOMPARE(w->y(), row.top / 15);
            QVERIFY(!w->font().bold());
        }
        // Every option is 137 pixels wide except field 12, and every unit label 49 wide except
        // field 3, as the expected rectangles show.
        QCOMPARE(option->geometry(), QRect(8, row.top / 15, i == 12 ? 129 : 137, 21));
        QCOMPARE(value->geometry(), QRect(152, row.top / 15, 49, 19));
        QCOMPARE(unit->geometry(), QRect(208, row.top / 15, i == 3 ? 41 : 49, 17));
        QCOMPARE(option->text(), QString(Field(i).caption));
        QCOMPARE(unit->text(), QString(Field(i).unit));
    }
    // With duplicates already rejected, equal sizes mean the table has one row for each field.
    QCOMPARE(fields.size(), std::size_t(kFieldCount));

    // Text3 is a wider box of its own inside Frame5, apart from the per-field boxes.
    QCOMPARE(Find<QLineEdit>("Text3")->parentWidget(), Find<QGroupBox>("Frame5"));
    QCOMPARE(Find<QLineEdit>("Text3")->geometry(), QRect(8, 144, 249, 19));
    QCOMPARE(Find<QGroupBox>("Frame1")->geometry(), QRect(8, 352, 809, 297));
    QCOMPARE(Find<QChartView>("MSChart1")->geometry(), QRect(8, 16, 793, 273));
    QCOMPARE(Find<QChartView>("MSChart1")->toolTip(), QString("graphical value"));
    QCOMPARE(Find<QCheckBox>("Check1")->geometry(), QRect(776, 280, 25, 13));
    QCOMPARE(Find<QCheckBox>("Check1")->text(), QString("B"));
    QCOMPARE(Find<QLineEdit>("Text4")->geometry(), QRect(8, 656, 617, 19));
    // The status line Text4 draws its text in grey.
    QCOMPARE(Find<QLineEdit>("Text4")->palette().color(QPalette::Text), QColor(128, 128, 128));
    QCOMPARE(Find<QLineEdit>("Text2")->geometry(), QRect(648, 656, 65, 19));
    QVERIFY(Find<QLineEdit>("Text2")->alignment() & Qt::AlignRight);
    QCOMPARE(Find<QScrollBar>("HScroll1")->geometry(), QRect(728, 656, 89, 25));
}

void TestMainWindow::nothingButTheLayoutLiesOutsideTheClientArea()
{
    // The client area is the central widget's rectangle, in its own coordinates.
    const QRect client(QPoint(0, 0), m_window->centralWidget()->size());
    // Only direct children are checked against the client area; their own children are checked
    // against their parent below.
    for (QWidget* w : m_window->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The rule under the menu bar runs past the right edge, as it was drawn.
        if (w->objectName() == "Line1")
            continue;
        QVERIFY2(client.contains(w->geometry()), qPrintable(w->objectName()));
        // Each control inside a group box must lie within that box, in the box's coordinates.
        for (QWidget* inner : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(QRect(QPoint(0, 0), w->size()).contains(inner->geometry()), qPrintable(inner->objectName()));
    }
}

void TestMainWindow::showRecordTexts_data()
{
    QTest::addColumn<char>("decimalPoint");
    QTest::addColumn<int>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The rows cover text tables for modes, states and switches, and numbers with 0, 2 or 4
    // decimals; 2.5 becomes "2" while 0.125 becomes "0.13", so the fields round in different ways.
    QTest::newRow("mode 0") << '.' << 1 << 0.0 << "SAFE";
    QTest::newRow("mode half") << '.' << 1 << 0.5 << "NORMAL";
    QTest::newRow("status 0") << '.' << 13 << 0.0 << "OK";
    QTest::newRow("status 2") << '.' << 27 << 2.0 << "WARNING";
    QTest::newRow("switch 1") << '.' << 32 << 1.0 << "ON";
    QTest::newRow("switch 0") << '.' << 30 << 0.0 << "OFF";
    QTest::newRow("half to even") << '.' << 6 << 2.5 << "2";
    QTest::newRow("negative degrees") << '.' << 23 << -3.5 << "-4";
    QTest::newRow("counter past 16 bits") << '.' << 2 << 40000.0 << "40000";
    QTest::newRow("uptime four decimals") << '.' << 3 << 2.5 << "2.5000";
    QTest::newRow("voltage") << '.' << 5 << 3.142 << "3.14";
    QTest::newRow("half away from zero") << '.' << 11 << 0.125 << "0.13";
    QTest::newRow("whole volts") << '.' << 14 << 2.0 << "2.00";
    QTest::newRow("decimal comma") << ',' << 7 << 7.5 << "7,50";
}

void TestMainWindow::showRecordTexts()
{
    QFETCH(char, decimalPoint);
    QFETCH(int, field);
    QFETCH(double, value);
    QFETCH(QString, text);
    // The window is rebuilt for the row's separator and is not shown; ShowRecord must fill the
    // boxes all the same.
    m_window = std::make_unique<Form1>(decimalPoint);
    BeaconRecord record;
    // Only the row's field holds a value; the others stay unset.
    record.Value(field) = value;
    m_window->Store().Append(record);
    m_window->ShowRecord(1);
    QCOMPARE(Box(field)->text(), text);
}

void TestMainWindow::showRecordRewritesEveryBox()
{
    BeaconRecord full = NumberedRecord(0);
    // Field 3 also fills Text3 as days and time: 2.5 days shows as "2 d 12:00:00".
    full.Value(3) = 2.5;
    m_window->Store().Append(full);
    // An empty record follows, so showing it proves every box is rewritten rather than keeping the
    // earlier text.
    m_window->Store().Append(BeaconRecord{});
    m_window->ShowRecord(1);
    QCOMPARE(Find<QLineEdit>("Text3")->text(), QString("2 d 12:00:00"));
    QCOMPARE(Box(5)->text(), QString("5.00"));
    m_window->ShowRecord(2);
    for (int i = 1; i <= kFieldCount; ++i)
        QCOMPARE(Box(i)->text(), QString("n/a"));
    QCOMPARE(Find<QLineEdit>("Text3")->text(), QString("n/a"));
}

void TestMainWindow::navigatorStepsThroughRecords()
{
    Load(340);
    auto* navigator = Find<QScrollBar>("HScroll1");
    auto* position = Find<QLineEdit>("Text2");
    QVERIFY(navigator->isEnabled());
    // The navigator runs from 1 to the record count, so its value is the record number shown.
    QCOMPARE(navigator->maximum(), 340);
    QCOMPARE(position->text(), QString("#1 / 340"));
    QCOMPARE(Box(5)->text(), QString("6.00"));

    navigator->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(position->text(), QString("#340 / 340"));
    // Record 340 has base 340, so field 5 holds 345.
    QCOMPARE(Box(5)->text(), QString("345.00"));
    // A page step here moves by one record, from 340 to 339.
    navigator->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(position->text(), QString("#339 / 340"));

    navigator->setFocus();
    QTest::keyClick(navigator, Qt::Key_Left);
    QCOMPARE(position->text(), QString("#338 / 340"));
    QCOMPARE(Box(5)->text(), QString("343.00"));
    // A click 3 pixels inside the right end lands on the arrow and steps one record forward.
    QTest::mouseClick(navigator, Qt::LeftButton, {}, QPoint(navigator->width() - 3, navigator->height() / 2));
    QCOMPARE(position->text(), QString("#339 / 340"));

    // A dragged thumb shows nothing until it is let go.
    navigator->setSliderDown(true);
    // While the slider is down the position only moves the thumb; the record is shown when it is
    // released.
    navigator->setSliderPosition(5);
    QCOMPARE(position->text(), QString("#339 / 340"));
    navigator->setSliderDown(false);
    QCOMPARE(position->text(), QString("#5 / 340"));
    QCOMPARE(Box(5)->text(), QString("10.00"));
}

void TestMainWindow::positionTipShowsReceptionTime()
{
    BeaconRecord timed;
    timed.receptionTime = 1772359200302;  // 2026-03-01T10:00:00.302Z
    m_window->Store().Append(timed);
    // A record without a reception time gets a tooltip saying so instead of a timestamp.
    m_window->Store().Append(BeaconRecord{});
    // The station text is added to the tooltip after the time, as the third record's tooltip
    // shows.
    timed.station = "N0CALL-ST";  // a text log's station
    m_window->Store().Append(timed);
    m_window->FinishLoad();
    auto* position = Find<QLineEdit>("Text2");
    QCOMPARE(position->text(), QString("#1 / 3"));
    QCOMPARE(position->toolTip(), QString("received 2026-03-01T10:00:00.302Z"));
    // Setting the value directly updates position text and tooltip just as user navigation does.
    Find<QScrollBar>("HScroll1")->setValue(2);
    QCOMPARE(position->text(), QString("#2 / 3"));
    QCOMPARE(position->toolTip(), QString("no reception time"));
    Find<QScrollBar>("HScroll1")->setValue(3);
    QCOMPARE(position->toolTip(), QString("received 2026-03-01T10:00:00.302Z by N0CALL-ST"));
}

void TestMainWindow::loadKeepsNavigatorWithinRecords()
{
    Load(10);
    // Position 8 is beyond the next load's 3 records, so the load must pull the navigator back to
    // the last one.
    Find<QScrollBar>("HScroll1")->setValue(8);
    Load(3, 100);
    QCOMPARE(Find<QLineEdit>("Text2")->text(), QString("#3 / 3"));
    // Record 3 of the second load has base 300, so field 5 shows 305.
    QCOMPARE(Box(5)->text(), QString("305.00"));

    // An empty load disables the navigator, shows "#0 / 0" and empties the chart.
    Load(0);
    QVERIFY(!Find<QScrollBar>("HScroll1")->isEnabled());
    QCOMPARE(Find<QLineEdit>("Text2")->text(), QString("#0 / 0"));
    QCOMPARE(Line()->count(), 0);
}

void TestMainWindow::selectionIsExclusiveAcrossGroups()
{
    Load(4);
    QCOMPARE(m_window->ChartField(), 5);  // every load charts field 5
    QVERIFY(Option(5)->isChecked());

    // Radio buttons are exclusive by themselves only among siblings, so a choice in another group
    // box must still clear the first one.
    QTest::mouseClick(Option(7), Qt::LeftButton);
    QTest::mouseClick(Option(26), Qt::LeftButton);  // a temperature, in another group box
    QCOMPARE(m_window->ChartField(), 26);
    // The chart's group box takes the caption of the charted field, trailing spaces included.
    QCOMPARE(Find<QGroupBox>("Frame1")->title(), QString("PVY2 Temp   "));
    for (int i = 1; i <= kFieldCount; ++i) {
        QCOMPARE(Option(i)->isChecked(), i == 26);
        // Only the charted field's box turns yellow; all others return to white.
        QCOMPARE(Box(i)->palette().color(QPalette::Base), i == 26 ? kYellow : kWhite);
    }
    // The fourth point is record 4 with field 26 holding 4 + 26.
    QCOMPARE(Line()->at(3), QPointF(4, 4 + 26));

    // Clicking the selected option again must not clear it, so something stays charted.
    QTest::mouseClick(Option(26), Qt::LeftButton);  // a second click keeps it selected
    QVERIFY(Option(26)->isChecked());
}

void TestMainWindow::chartHoldsOnePointPerRecord()
{
    BeaconRecord record;
    record.Value(5) = 4.25;
    m_window->Store().Append(record);
    m_window->FinishLoad();
    QCOMPARE(Line()->count(), 1);
    QCOMPARE(Line()->at(0), QPointF(1, 4.25));
    QVERIFY(Line()->pointsVisible());  // a single point shows without a line
    auto* axis = qobject_cast<QValueAxis*>(Chart()->axes(Qt::Horizontal).at(0));
    // The record axis reaches half a record beyond each end, so a lone point at 1 sits in the
    // middle.
    QCOMPARE(axis->min(), 0.5);
    QCOMPARE(axis->max(), 1.5);

    // The chart is refilled in full: a later, larger load leaves no old point behind.
    Load(250);
    QCOMPARE(Line()->count(), 250);
    QCOMPARE(Line()->at(249), QPointF(250, 255));
    Load(2);
    QCOMPARE(Line()->count(), 2);
}

void TestMainWindow::checkBoxSwitchesBarsAndLine()
{
    auto* check = Find<QCheckBox>("Check1");
    // Before any load: an empty chart of the chosen type.
    QTest::mouseClick(check, Qt::LeftButton);
    // Ticking B shows the bar series even before any record exists.
    QVERIFY(Bars()->isVisible());
    QCOMPARE(Bars()->count(), 1);
    QCOMPARE(Bars()->barSets().at(0)->count(), 1);  // the filler left of the axis only

    // After this load the store is refilled directly without FinishLoad, so the navigator still
    // knows 3 records while the chart is refilled from the store by SelectField.
    Load(3);
    m_window->Store().Reset();
    BeaconRecord gap;
    // The store becomes three records: 2, one with no value, and -1.
    for (double v : {2.0, -1.0}) {
        BeaconRecord r;
        r.Value(8) = v;
        m_window->Store().Append(r);
        if (v == 2.0)
            m_window->Store().Append(gap);
    }
    m_window->SelectField(8);
    QBarSet* set = Bars()->barSets().at(0);
    // Four entries: the filler at index 0, then one bar for each of the three records.
    QCOMPARE(set->count(), 4);
    QCOMPARE((*set)[1], 2.0);
    QCOMPARE((*set)[2], 0.0);  // no value: no bar
    QCOMPARE((*set)[3], -1.0);
    QVERIFY(!Line()->isVisible());
    // While bars are shown the line is both hidden and emptied.
    QCOMPARE(Line()->count(), 0);

    QTest::mouseClick(check, Qt::LeftButton);
    // Switching the chart type keeps the charted field.
    QCOMPARE(m_window->ChartField(), 8);
    QVERIFY(Line()->isVisible());
    QVERIFY(!Bars()->isVisible());
    // Back on the line the bar series is emptied in turn.
    QCOMPARE(Bars()->count(), 0);
    QCOMPARE(Line()->count(), 3);
    QCOMPARE(Line()->at(0), QPointF(1, 2));
    QVERIFY(qIsNaN(Line()->at(1).y()));  // the line breaks at the record without a value
    QCOMPARE(Line()->at(2), QPointF(3, -1));

    auto* axis = qobject_cast<QValueAxis*>(Chart()->axes(Qt::Horizontal).at(0));
    QCOMPARE(axis->min(), 0.5);
    // Three records give an axis from 0.5 to 3.5.
    QCOMPARE(axis->max(), 3.5);
}

void TestMainWindow::aboutWindowHasOneInstance()
{
    Load(5);
    Action("MnuInfo")->trigger();
    // A second trigger must bring back the open window rather than create another.
    Action("MnuInfo")->trigger();
    QCOMPARE(VisibleInfoWindows().size(), 1);
    QWidget* info = VisibleInfoWindows().at(0);
    QCOMPARE(info->windowTitle(), QString("Info"));
    QVERIFY(info->parentWidget() == nullptr);  // the main window is not its owner
    QCOMPARE(info->findChild<QLabel*>("Label2")->text(), QString("Version 0.2    (Oct 02, 2012)"));
    QCOMPARE(info->findChild<QLabel*>("Label1")->text(), QString("QALIX Telemetry Decoder"));
    QVERIFY(info->findChild<QLabel*>("Label8")->font().bold());
    QVERIFY(info->findChild<QLabel*>("Label4")->font().underline());
    // Label5 draws its text in pure blue.
    QCOMPARE(info->findChild<QLabel*>("Label5")->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // The main window keeps working while the about window is open.
    Find<QScrollBar>("HScroll1")->setValue(3);
    QCOMPARE(Find<QLineEdit>("Text2")->text(), QString("#3 / 5"));

    // The guard turns null once the closed window is deleted, which QTRY_VERIFY waits for.
    QPointer<QWidget> closed = info;
    info->close();
    QTRY_VERIFY(!closed);
    // After the old window is gone a new one opens, again showing the version text.
    Action("MnuInfo")->trigger();
    QCOMPARE(VisibleInfoWindows().size(), 1);
    QCOMPARE(VisibleInfoWindows().at(0)->findChild<QLabel*>("Label2")->text(), VersionText());
}

void TestMainWindow::exitClosesEveryWindow()
{
    Action("MnuInfo")->trigger();
    QCOMPARE(VisibleInfoWindows().size(), 1);
    // Exit closes the about window as well as the main one.
    Action("MenuFileExit")->trigger();
    QVERIFY(VisibleInfoWindows().isEmpty());
    QVERIFY(!m_window->isVisible());
}

void TestMainWindow::positionTextShowsWhole_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("last of the store's limit") << 1000 << 1000 << "#1000 / 1000";
    QTest::newRow("three digits of four") << 1000 << 100 << "#100 / 1000";
    QTest::newRow("three of three") << 999 << 999 << "#999 / 999";
    // With a raised limit: six digits twice fit only in a narrower cut.
    QTest::newRow("six digits of six") << 100000 << 99999 << "#99999 / 100000";
    QTest::newRow("six digits, last") << 100000 << 100000 << "#100000 / 100000";
}

void TestMainWindow::positionTextShowsWhole()
{
    QFETCH(int, records);
    QFETCH(int, position);
    QFETCH(QString, text);
    // Form1's second argument sets the store's capacity; the new window is shown so geometry and
    // layout are real.
    if (records > RecordStore::kCapacity) {
        m_window = std::make_unique<Form1>('.', records);
        m_window->show();
    }
    Load(records);
    Find<QScrollBar>("HScroll1")->setValue(position);
    auto* box = Find<QLineEdit>("Text2");
    QCOMPARE(box->text(), text);
    // The box keeps its fixed place whatever text it shows.
    QCOMPARE(box->geometry(), QRect(648, 656, 65, 19));  // in its place
    // Grabbing forces the box to lay out its text as painted, so cursor positions reflect the
    // screen.
    box->grab();  // lays the text out as on the screen
    const QRect line = TextLine(box);
    // A point just inside the left edge must be before the first character and the right edge
    // after the last, so the text is neither scrolled nor cut.
    QCOMPARE(box->cursorPositionAt(QPoint(line.left() + 1, line.center().y())), 0);
    QCOMPARE(box->cursorPositionAt(QPoint(line.right(), line.center().y())), text.size());
    // The font's advance of the whole text must fit the band the text is drawn in.
    QVERIFY(QFontMetrics(box->font()).horizontalAdvance(text) <= line.width());
}

void TestMainWindow::navigatorKeysAndWheel_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("wheel");
    QTest::addColumn<int>("position");
    // From record 50 of 100: back is towards record 1.
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 49;
    QTest::newRow("Right") << int(Qt::Key_Right) << 0 << 51;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << 49;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << 51;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0 << 49;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 0 << 51;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << 1;
    QTest::newRow("End") << int(Qt::Key_End) << 0 << 100;
    // A wheel turn of +120 is one notch up, which steps back one record like the Left key.
    QTest::newRow("wheel up") << 0 << 120 << 49;
    QTest::newRow("wheel down") << 0 << -120 << 51;
}

void TestMainWindow::navigatorKeysAndWheel()
{
    QFETCH(int, key);
    QFETCH(int, wheel);
    QFETCH(int, position);
    Load(100);
    auto* navigator = Find<QScrollBar>("HScroll1");
    navigator->setValue(50);
    navigator->setFocus();
    if (key != 0) {
        // Keys go to the focused navigator itself, not to the window.
        QTest::keyClick(navigator, Qt::Key(key));
    } else {
        const QPointF centre = navigator->rect().center();
        // The wheel event is built at the navigator's centre and sent directly, so no real pointer
        // is needed.
        QWheelEvent turn(centre, navigator->mapToGlobal(centre), QPoint(), QPoint(0, wheel), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(navigator, &turn);
    }
    QCOMPARE(navigator->value(), position);
    QCOMPARE(Find<QLineEdit>("Text2")->text(), QStringLiteral("#%1 / 100").arg(position));
    // Record n has base n, so its field 5 shows n + 5 with two decimals.
    QCOMPARE(Box(5)->text(), QStringLiteral("%1.00").arg(position + 5));
}

void TestMainWindow::longValueTextsShowTheirStart_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("uptime of six digits") << 3 << 298261.5986 << "298261.5986";
    QTest::newRow("uptime of four digits") << 3 << 1234.5678 << "1234.5678";
    QTest::newRow("voltage of six digits") << 5 << 123456.78 << "123456.78";
}

void TestMainWindow::longValueTextsShowTheirStart()
{
    QFETCH(int, field);
    QFETCH(double, value);
    QFETCH(QString, text);
    BeaconRecord record;
    record.Value(field) = value;
    m_window->Store().Append(record);
    m_window->ShowRecord(1);
    QLineEdit* box = Box(field);
    QCOMPARE(box->text(), text);
    box->grab();  // lays the text out as on the screen
    const QRect line = TextLine(box);
    // Only the start is checked: a long text may be cut at the right, but its first character must
    // stay visible at the left edge.
    QCOMPARE(box->cursorPositionAt(QPoint(line.left() + 1, line.center().y())), 0);
}

void TestMainWindow::chartDrawing_data()
{
    QTest::addColumn<char>("decimalPoint");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("bars");
    QTest::addColumn<QList<double>>("values");  // NaN: the record has no value
    const double gap = qQNaN();
    QList<double> thousand;
    // A thousand values cycling through 97 steps of 0.013, from 3.2 to 4.448.
    for (int r = 0; r < 1000; ++r)
        thousand << 3.2 + (r % 97) * 0.013;
    // Field 0 means no records and nothing selected; only B gets ticked.
    QTest::newRow("fresh window, B ticked") << '.' << 0 << true << QList<double>{};
    QTest::newRow("dotted line with gaps") << '.' << 5 << false << QList<double>{7.5, gap, 7.6, 7.7, gap, gap, 7.9, 8.0};
    QTest::newRow("flat field, decimal comma") << ',' << 5 << false << QList<double>(30, 7.61);
    QTest::newRow("two-valued switch") << '.' << 30 << false << QList<double>{0, 1, 1, 0, 1, 0};
    QTest::newRow("bars below zero, decimal comma") << ',' << 23 << true << QList<double>{-21, -18, -15, -19};
    QTest::newRow("thousand records, decimal comma") << ',' << 7 << false << thousand;
}

// Whatever is charted: no warning, no piece of an old drawing left on the
// screen, the group's border in view, labels with the boxes' decimal
// separator, no record number without records, and a range of round numbers
// with room around the values.
void TestMainWindow::chartDrawing()
{
    QFETCH(char, decimalPoint);
    QFETCH(int, field);
    QFETCH(bool, bars);
    QFETCH(QList<double>, values);
    // Each row builds and shows its own window for its decimal separator.
    m_window = std::make_unique<Form1>(decimalPoint);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // A short wait lets the first paints of the new window pass before the spy starts.
    QTest::qWait(20);
    for (double v : values) {
        BeaconRecord record;
        // A NaN leaves the field unset, giving the record no value there.
        if (!qIsNaN(v))
            record.Value(field) = v;
        m_window->Store().Append(record);
    }

    // The catcher is created after the window is shown, so only warnings from charting and drawing
    // are collected.
    auto catcher = std::make_unique<WarningCatcher>();
    PaintSpy paints(Find<QChartView>("MSChart1")->viewport());
    // Rows with field 0 neither load nor select, leaving the fresh window's chart.
    if (field > 0) {
        m_window->FinishLoad();
        m_window->SelectField(field);
    }
    if (bars)
        QTest::mouseClick(Find<QCheckBox>("Check1"), Qt::LeftButton);
    // The drawing must cause at least one paint of the chart's viewport.
    QTRY_VERIFY(!paints.regions.isEmpty());
    QTest::qWait(50);  // every repaint the drawing asked for
    // The warnings are copied and the catcher destroyed first, so Qt's normal handler is back
    // before the check prints.
    const QStringList warnings = catcher->warnings;
    catcher.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));

    // Each repaint of the chart takes all of it: a part left out could keep a
    // piece of the old axis. Only the "B" box over its corner repaints alone.
    QWidget* viewport = Find<QChartView>("MSChart1")->viewport();
    // The check box's rectangle is mapped into viewport coordinates through the window, since the
    // box is not a child of the viewport.
    const QRect check(viewport->mapFrom(m_window.get(), Find<QCheckBox>("Check1")->mapTo(m_window.get(), QPoint())),
                      Find<QCheckBox>("Check1")->size());
    for (const QRegion& region : paints.regions)
        if (!check.contains(region.boundingRect()))
            QCOMPARE(region, QRegion(viewport->rect()));

    // The title is empty while nothing is charted, and then the border check is skipped.
    if (!Find<QGroupBox>("Frame1")->title().isEmpty()) {
        const QImage group = Find<QGroupBox>("Frame1")->grab().toImage();
        const QRect chart = Find<QChartView>("MSChart1")->geometry();
        // A column 4 pixels right of the chart shows the group box without the chart over it.
        const int beside = chart.right() + 4;
        int border = -1;
        // The first row within 10 pixels of the chart's top whose colour differs from the chart's
        // top row there is taken as the group's top border.
        for (int y = chart.top(); y < chart.top() + 10 && border < 0; ++y)
            if (group.pixel(beside, y) != group.pixel(beside, chart.top()))
                border = y;
        QVERIFY2(border >= 0, "the group's top border runs through the chart's place");
        // At the chart's middle column that row must have the border's colour too, so the chart
        // leaves the border in view.
        QCOMPARE(group.pixel(chart.center().x(), border), group.pixel(beside, border));
    }

    const QStringList valueLabels = AxisLabels(Qt::Vertical);
    const QStringList recordLabels = AxisLabels(Qt::Horizontal);
    // A label is an optional minus, digits, and optionally the window's separator followed by
    // digits, e.g. "-1,5" for a comma.
    const QRegularExpression number(
        QStringLiteral("^-?\\d+(%1\\d+)?$").arg(QRegularExpression::escape(QString(QChar(decimalPoint)))));
    for (const QString& label : valueLabels + recordLabels)
        QVERIFY2(number.match(label).hasMatch(), qPrintable(label));
    if (values.isEmpty())
        QVERIFY2(recordLabels.isEmpty(), qPrintable(recordLabels.join(' ')));

    QList<double> ticks;
    for (QString label : valueLabels)
        ticks << label.replace(QChar(decimalPoint), QChar('.')).toDouble();
    std::sort(ticks.begin(), ticks.end());
    // At least three ticks are needed to compare two intervals.
    QVERIFY2(ticks.size() >= 3, qPrintable(valueLabels.join(' ')));
    const double step = ticks[1] - ticks[0];
    for (int i = 1; i < ticks.size(); ++i)
        QVERIFY(qFuzzyCompare(ticks[i] - ticks[i - 1], step));
    // The step divided by its power of ten gives its leading part, e.g. 0.2 gives floor(log10 0.2)
    // = -1 and 0.2 / 0.1 = 2; the 1e-9 keeps a step like 1000 from falling a power short.
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    QVERIFY2(qFuzzyCompare(mantissa, 1) || qFuzzyCompare(mantissa, 2) || qFuzzyCompare(mantissa, 5),
             qPrintable(QString::number(step)));
    auto* axis = qobject_cast<QValueAxis*>(Chart()->axes(Qt::Vertical).at(0));
    // Both ends of the value axis must be ticks themselves, within a millionth of a step.
    QVERIFY(qAbs(axis->min() - ticks.first()) < step * 1e-6);
    QVERIFY(qAbs(axis->max() - ticks.last()) < step * 1e-6);
    const bool onZero = bars && !values.isEmpty();  // bars stand on zero
    // Starting from the infinities, an empty or all-NaN list leaves low above high and skips the
    // range check.
    double low = onZero ? 0 : qInf(), high = onZero ? 0 : -qInf();
    for (double v : values)
        if (!qIsNaN(v))
            low = qMin(low, v), high = qMax(high, v);
    if (low <= high) {
        // The values must lie strictly inside the axis range, leaving room at both ends.
        QVERIFY2(axis->min() < low && axis->max() > high,
                 qPrintable(QStringLiteral("%1 to %2 for %3 to %4").arg(axis->min()).arg(axis->max()).arg(low).arg(high)));
    }
}

void TestMainWindow::barRedrawsKeepTheChartsSize()
{
    Load(100);
    // Bars are switched on first, so each SelectField below redraws bars.
    Find<QCheckBox>("Check1")->setChecked(true);
    auto size = [this] {
        // Pending events and deferred deletes are run before counting, so objects scheduled for
        // deletion are gone.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return std::pair(Chart()->findChildren<QObject*>().size(), Chart()->scene()->items().size());
    };
    const auto before = size();
    // Two hundred redraws alternating fields 7 and 5; equal counts afterwards mean each redraw
    // removes what it replaces.
    for (int i = 0; i < 200; ++i)
        m_window->SelectField(i % 2 ? 5 : 7);
    QCOMPARE(size(), before);
    // Redraws must not pile up bar sets either.
    QCOMPARE(Bars()->barSets().size(), 1);
}

void TestMainWindow::closeBoxEndsTheProgramAtOnce_data()
{
    QTest::addColumn<bool>("aboutOpen");
    QTest::newRow("alone") << false;
    QTest::newRow("about window open") << true;
}

// The program's event loop ends once the main window is closed by its close
// box, or with the about window, which keeps it running until it closes too.
void TestMainWindow::closeBoxEndsTheProgramAtOnce()
{
    QFETCH(bool, aboutOpen);
    Load(1000);
    if (aboutOpen)
        Action("MnuInfo")->trigger();
    // Timed from the last close, so only the delay until the loop ends counts.
    QElapsedTimer sinceLastClose;
    QTimer closeBox;
    closeBox.setSingleShot(true);
    connect(&closeBox, &QTimer::timeout, this, [&] {
        sinceLastClose.start();
        // Closing through the window handle goes the way of the title bar's close box.
        m_window->windowHandle()->close();
    });
    QTimer closeAbout;
    closeAbout.setSingleShot(true);
    bool stillRunning = false;
    // stillRunning becomes true only if the loop is still running 300 ms after the main window
    // closed.
    connect(&closeAbout, &QTimer::timeout, this, [&] {
        stillRunning = true;
        sinceLastClose.start();
        VisibleInfoWindows().at(0)->close();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the loop has not ended after 5 seconds, it is ended with code 1, which fails the
    // comparison below.
    connect(&watchdog, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
    // A zero timeout fires once exec starts the event loop.
    closeBox.start(0);
    if (aboutOpen)
        closeAbout.start(300);
    watchdog.start(5000);
    // The loop must end by itself with code 0, not through the watchdog.
    QCOMPARE(QApplication::exec(), 0);
    const qint64 ms = sinceLastClose.elapsed();
    // The loop must end within a second of the last window's close.
    QVERIFY2(ms < 1000, qPrintable(QStringLiteral("the program ended %1 ms after the last close").arg(ms)));
    QCOMPARE(stillRunning, aboutOpen);
    QVERIFY(!m_window->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
