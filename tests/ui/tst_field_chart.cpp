// SPDX-License-Identifier: MIT
// The chart as an analysis tool: time axis, several fields, reading values,
// zoom, images, and charts of many records, in the window and on their own.
#include <algorithm>
#include <cmath>
#include <memory>

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>

#include "support/frame_builder.h"
#include "support/temp_dir.h"
#include "ui/chart_scales.h"
#include "ui/field_chart.h"
#include "ui/main_window.h"

using namespace qalix;
using namespace qalix::test;

namespace {

// Milliseconds since 1970, the unit of TimestampFrame and of BeaconRecord::receptionTime.
constexpr std::uint64_t kPassStart = 1772359200000;  // 2026-03-01T10:00:00.000Z
constexpr std::uint64_t kHour = 3600 * 1000;

// Gives names such as "Option1(7)", the names that Find looks up for one control of a numbered
// row.
QString Indexed(const char* control, int index) { return QStringLiteral("%1(%2)").arg(control).arg(index); }

// A beacon whose battery voltage (field 5) has the raw byte `raw`, its
// discharge current (field 7) raw byte 255 - raw.
Bytes Beacon(int raw)
{
    // SetAt counts from 1 with the command byte at 1, so 45 is the 45th byte of the whole frame.
    Bytes frame = BeaconFrame();
    SetAt(frame, 45, static_cast<std::uint8_t>(raw));
    SetAt(frame, 47, static_cast<std::uint8_t>(255 - raw));
    return frame;
}

// Builds a record without decoding. Field 7 is 100 - 3 * volts and field 9 is volts / 2, so 7 V
// gives 79 and 3.5. An empty `volts` leaves all three fields empty.
BeaconRecord Record(std::optional<double> volts, std::optional<std::uint64_t> time = std::nullopt)
{
    BeaconRecord record;
    record.Value(5) = volts;
    record.Value(7) = volts ? std::optional(100 - *volts * 3) : std::nullopt;
    record.Value(9) = volts ? std::optional(*volts / 2) : std::nullopt;
    record.receptionTime = time;
    return record;
}

// Everything a chart shows, as text, so two charts compare in one QCOMPARE.
QStringList Snapshot(QChart* chart)
{
    // Fifteen significant digits, so two doubles that differ only in their last bits still print
    // differently and fail the comparison.
    auto point = [](QPointF p) { return QStringLiteral("(%1 %2)").arg(p.x(), 0, 'g', 15).arg(p.y(), 0, 'g', 15); };
    QStringList lines;
    for (QAbstractSeries* series : chart->series()) {
        // Visibility goes into the line because a hidden series stays in chart->series() and would
        // otherwise look the same as a shown one.
        QString line = QStringLiteral("%1 visible=%2:").arg(series->name()).arg(series->isVisible());
        if (auto* xy = qobject_cast<QXYSeries*>(series))
            for (QPointF p : xy->points())
                line += point(p);
        if (auto* bars = qobject_cast<QBarSeries*>(series))
            for (QBarSet* set : bars->barSets())
                for (int i = 0; i < set->count(); ++i)
                    line += QStringLiteral(" %1").arg(set->at(i));
        if (auto* xy = qobject_cast<QXYSeries*>(series))
            line += QStringLiteral(" pen %1").arg(xy->pen().widthF());
        lines << line;
    }
    for (QAbstractAxis* axis : chart->axes()) {
        // QCategoryAxis derives from QValueAxis, so this cast serves both kinds of axis. Category
        // axes add their labels and plain value axes add their tick interval.
        auto* values = qobject_cast<QValueAxis*>(axis);
        QString line = QStringLiteral("%1 %2 to %3").arg(axis->objectName()).arg(values->min(), 0, 'g', 15).arg(values->max(), 0, 'g', 15);
        if (auto* categories = qobject_cast<QCategoryAxis*>(axis))
            line += ' ' + categories->categoriesLabels().join('|');
        else
            line += QStringLiteral(" every %1").arg(values->tickInterval());
        lines << line;
    }
    return lines;
}

// The runs of points between NaN points: the pieces a line is drawn in.
QList<QList<QPointF>> Segments(const QList<QPointF>& points)
{
    // The list starts with one empty run so that points before the first NaN have somewhere to go.
    // Runs left empty by NaNs at either end or back to back are removed afterwards: y values 1,
    // NaN, NaN, 2 give [[1], [], [2]], then [[1], [2]].
    QList<QList<QPointF>> segments(1);
    for (QPointF p : points) {
        if (qIsNaN(p.y()))
            segments.append(QList<QPointF>());
        else
            segments.last().append(p);
    }
    segments.removeAll(QList<QPointF>());
    return segments;
}

}  // namespace

// Each slot gets a fresh, exposed Form1 from init, and cleanup destroys it. The helpers find its
// controls by object name and reach the chart through the control "MSChart1".
class TestFieldChart : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void timeAxisBreaksBetweenPasses();
    void timeLabelsAtRoundUtcTimes_data();
    void timeLabelsAtRoundUtcTimes();
    void severalFieldsShareAxesByUnit();
    void barsOfSeveralFieldsShowTheLastOne();
    void hoverReadsTheValueAsItsBox_data();
    void hoverReadsTheValueAsItsBox();
    void clickShowsTheRecord();
    void dragAndWheelZoomTheRecordRange();
    void zoomEndsWithANewLoadOrSelection();
    void savedImages_data();
    void savedImages();
    void saveFailureNamesThePath();
    void manyRecordsKeepASingleRecordSpike_data();
    void manyRecordsKeepASingleRecordSpike();
    void appendedRecordsDrawAsAFullDraw_data();
    void appendedRecordsDrawAsAFullDraw();

private:
    template <class T>
    T* Find(const QString& name)
    {
        // findChild searches all descendants. When nothing matches, the warning names the control
        // that was looked for.
        auto* widget = m_window->findChild<T*>(name);
        if (!widget)
            qWarning("no control named %s", qPrintable(name));
        return widget;
    }
    FieldChart* Chart() { return Find<FieldChart>("MSChart1"); }
    // Series index 1 holds the bar series (barsOfSeveralFieldsShowTheLastOne reads it there), so
    // line traces from 1 upward sit one index further on.
    QLineSeries* Line(int trace) { return qobject_cast<QLineSeries*>(Chart()->chart()->series().at(trace == 0 ? 0 : trace + 1)); }
    QAction* ChartAction(const char* name) { return Chart()->findChild<QAction*>(name); }
    // A Ctrl+click on a field's option adds that field to the chart or takes it away. A plain
    // click charts that field alone.
    void CtrlClick(int field) { QTest::mouseClick(Find<QRadioButton>(Indexed("Option1", field)), Qt::LeftButton, Qt::ControlModifier); }
    // The tests read the box's base colour: pale yellow (255, 255, 192) for the single charted
    // field, white for a field that is not charted, a tint of the line colour when several fields
    // are charted.
    QColor BoxColour(int field) { return Find<QLineEdit>(Indexed("Text1", field))->palette().color(QPalette::Base); }
    void Load(const QList<BeaconRecord>& records)
    {
        // Reset, Append and FinishLoad follow the steps of a load, and FinishLoad redraws the
        // chart from the store.
        m_window->Store().Reset();
        for (const BeaconRecord& record : records)
            m_window->Store().Append(record);
        m_window->FinishLoad();
        QCoreApplication::processEvents();  // the chart's layout, so points have their places
    }
    // Where the point of `value` at `x` of trace `trace` lies in the chart's viewport.
    QPoint OnScreen(QPointF value, int trace = 0)
    {
        QChart* chart = Chart()->chart();
        // mapToPosition uses the axes attached to the trace's series. The scene point is then
        // mapped into the view, so the result suits mouse events sent to the viewport.
        return Chart()->mapFromScene(chart->mapToScene(chart->mapToPosition(value, Line(trace))));
    }

    std::unique_ptr<Form1> m_window;
};

void TestFieldChart::init()
{
    m_window = std::make_unique<Form1>('.');
    m_window->show();
    // Waiting for exposure gives the chart its geometry before any test turns values into screen
    // points.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestFieldChart::cleanup()
{
    m_window.reset();
}

// A capture of two passes an hour apart, each beacon after a timestamp frame
// but two that come right after another beacon and so have no time.
void TestFieldChart::timeAxisBreaksBetweenPasses()
{
    TempDir dir;
    Bytes capture;
    QList<std::uint64_t> times;
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 5; ++k) {
            // Passes start an hour apart and beacons come 10 s apart: pass 1, beacon 2 is at
            // kPassStart + 3 600 000 + 20 000.
            const std::uint64_t time = kPassStart + pass * kHour + k * 10000;
            Append(capture, KissEncode(TimestampFrame(time)));
            Append(capture, KissEncode(Beacon(190 + k)));
            times << time;
            if (k == 2)
                Append(capture, KissEncode(Beacon(200)));  // no time of its own
        }
    }
    WriteBytes(dir.File("passes.kss"), capture);
    m_window->OpenCaptures({QString::fromStdString(dir.File("passes.kss"))});
    // Twelve records: in each of the two passes, five timed beacons and one untimed one.
    QCOMPARE(m_window->Store().RecordCount(), 12);
    QCOMPARE(Find<QGroupBox>("Frame1")->title(), QString("Batt Voltage    "));
    QVERIFY(!ChartAction("TimeAxis")->isChecked());

    ChartAction("TimeAxis")->trigger();
    QVERIFY(Chart()->TimeAxis());
    QCOMPARE(Chart()->chart()->axes(Qt::Horizontal).at(0)->objectName(), QString("TimeAxis"));
    // On the time axis the two untimed records are left out, and a NaN point between the passes
    // splits the line, so there are two runs of five.
    const QList<QList<QPointF>> passes = Segments(Line(0)->points());
    QCOMPARE(passes.size(), 2);
    for (int pass = 0; pass < 2; ++pass) {
        QCOMPARE(passes[pass].size(), 5);
        for (int k = 0; k < 5; ++k)
            QCOMPARE(passes[pass][k], QPointF(static_cast<double>(times[pass * 5 + k]), (190 + k) * 0.03921568));
    }
    QCOMPARE(Find<QGroupBox>("Frame1")->title(), QString("Batt Voltage (2 records without a reception time left out)"));
    // The labels read as UTC: the first names the time of day and the date.
    const QStringList labels = qobject_cast<QCategoryAxis*>(Chart()->chart()->axes(Qt::Horizontal).at(0))->categoriesLabels();
    QVERIFY2(labels.size() >= 3, qPrintable(labels.join(' ')));
    // "<br>" puts the time and the date on separate lines of one label. With the time axis off,
    // the record with index 3 in the trace is record 4: the untimed beacon with raw byte 200 that
    // follows the third beacon.
    QCOMPARE(labels.first(), QString("10:00<br>2026-03-01"));

    ChartAction("TimeAxis")->trigger();  // off: the chart as it was
    QCOMPARE(Chart()->chart()->axes(Qt::Horizontal).at(0)->objectName(), QString("RecordAxis"));
    QCOMPARE(Line(0)->count(), 12);
    QCOMPARE(Line(0)->at(3), QPointF(4, 200 * 0.03921568));
    QCOMPARE(Find<QGroupBox>("Frame1")->title(), QString("Batt Voltage    "));
}

void TestFieldChart::timeLabelsAtRoundUtcTimes_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QStringList>("labels");
    // Each row gives a range in milliseconds and the labels that TimeLabels must produce for it.
    const double start = static_cast<double>(kPassStart);
    QTest::newRow("a pass: five minutes apart")
        << start - 60000 << start + 16 * 60000 << QStringList{"10:00<br>2026-03-01", "10:05", "10:10", "10:15"};
    QTest::newRow("seconds") << start + 1000 << start + 9000
                             << QStringList{"10:00:02<br>2026-03-01", "10:00:04", "10:00:06", "10:00:08"};
    // Thirteen hours after 10:00 is 23:00 on the same date. The label at midnight carries the new
    // date again.
    QTest::newRow("past midnight, the new date") << start + 13 * kHour << start + 15 * kHour
                                                << QStringList{"23:00<br>2026-03-01", "23:30", "00:00<br>2026-03-02", "00:30", "01:00"};
    // From 10:00 on 03-01 to 10:00 on 03-04, only the three midnights inside the range get labels,
    // and they show dates alone.
    QTest::newRow("days: the dates alone") << start << start + 3 * 24 * kHour
                                          << QStringList{"2026-03-02", "2026-03-03", "2026-03-04"};
}

// Labels stand at round times of UTC, whatever the machine's time zone.
void TestFieldChart::timeLabelsAtRoundUtcTimes()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QStringList, labels);
    QStringList texts;
    for (const TimeLabel& label : TimeLabels(from, to, 4)) {
        texts << QString::fromStdString(label.text);
        // Every label stands on a whole second: the milliseconds modulo 1000 are zero.
        QCOMPARE(std::fmod(label.at, 1000.0), 0.0);
    }
    QCOMPARE(texts, labels);
}

void TestFieldChart::severalFieldsShareAxesByUnit()
{
    QList<BeaconRecord> records;
    // Battery voltage rises from 7.00 to 7.95 in steps of 0.05.
    for (int r = 0; r < 20; ++r)
        records << Record(7 + r * 0.05);
    Load(records);
    auto valueAxes = [this] {
        QStringList names;
        for (QAbstractAxis* axis : Chart()->chart()->axes(Qt::Vertical))
            names << axis->objectName() + (axis->alignment() == Qt::AlignLeft ? "<" : ">");
        return names;
    };

    CtrlClick(7);  // mA beside V: an axis on the right
    QCOMPARE(Chart()->Fields(), std::vector<int>({5, 7}));
    QCOMPARE(m_window->ChartField(), 7);
    QVERIFY(Find<QRadioButton>("Option1(7)")->isChecked());
    QCOMPARE(valueAxes(), QStringList({"ValueAxis<", "ValueAxis2>"}));
    QVERIFY(Line(1)->isVisible());
    // Record 1 at 7 V has field 7 equal to 100 - 21 = 79.
    QCOMPARE(Line(1)->at(0), QPointF(1, 100 - 7 * 3));
    QVERIFY(Line(1)->attachedAxes().contains(Chart()->chart()->axes(Qt::Vertical).at(1)));
    auto* right = qobject_cast<QValueAxis*>(Chart()->chart()->axes(Qt::Vertical).at(1));
    // Field 7 runs from 100 - 7.95 * 3 = 76.15 up to 79, so the right axis must span at least that
    // range.
    QVERIFY(right->min() < 100 - 7.95 * 3 && right->max() > 100 - 7 * 3);  // fitted to its own field
    QCOMPARE(right->labelsColor(), Chart()->FieldColour(7));
    QVERIFY(Chart()->chart()->legend()->isVisible());
    QCOMPARE(Find<QGroupBox>("Frame1")->title(), QString("Batt Voltage, Batt Discharge Current"));
    // Each box in a tint of its line's colour, none yellow.
    QVERIFY(Chart()->FieldColour(5) != Chart()->FieldColour(7));
    for (int field : {5, 7}) {
        const QColor box = BoxColour(field), line = Chart()->FieldColour(field);
        QVERIFY(box != QColor(255, 255, 192) && box != QColor(255, 255, 255));
        QCOMPARE(box.hue(), line.hue());
    }

    CtrlClick(9);  // volts again: the left axis serves both
    QCOMPARE(Chart()->Fields(), std::vector<int>({5, 7, 9}));
    QCOMPARE(valueAxes(), QStringList({"ValueAxis<", "ValueAxis2>"}));
    QVERIFY(Line(2)->attachedAxes().contains(Chart()->chart()->axes(Qt::Vertical).at(0)));
    CtrlClick(6);  // a fourth field, a third unit: further right
    // Four fields are the limit, so field 11 stays off the chart and its box stays white.
    CtrlClick(11);  // a fifth is refused
    QCOMPARE(Chart()->Fields(), std::vector<int>({5, 7, 9, 6}));
    QCOMPARE(valueAxes(), QStringList({"ValueAxis<", "ValueAxis2>", "ValueAxis3>"}));
    QCOMPARE(BoxColour(11), QColor(255, 255, 255));

    for (int field : {6, 7, 9})  // Ctrl+click takes them away again
        CtrlClick(field);
    QCOMPARE(Chart()->Fields(), std::vector<int>({5}));
    CtrlClick(5);  // the last one stays
    QCOMPARE(Chart()->Fields(), std::vector<int>({5}));
    QCOMPARE(valueAxes(), QStringList({"ValueAxis<"}));
    QVERIFY(!Chart()->chart()->legend()->isVisible());
    // Removing a field hides its line series but does not remove it, so Line(1) still exists.
    QVERIFY(!Line(1)->isVisible());
    QCOMPARE(BoxColour(5), QColor(255, 255, 192));
    QCOMPARE(BoxColour(7), QColor(255, 255, 255));
    QCOMPARE(Find<QGroupBox>("Frame1")->title(), QString("Batt Voltage    "));

    CtrlClick(7);
    QTest::mouseClick(Find<QRadioButton>("Option1(11)"), Qt::LeftButton);  // a plain click: one field, as ever
    QCOMPARE(Chart()->Fields(), std::vector<int>({11}));
    QCOMPARE(valueAxes(), QStringList({"ValueAxis<"}));
    for (int field : {5, 7, 11})
        QCOMPARE(BoxColour(field), field == 11 ? QColor(255, 255, 192) : QColor(255, 255, 255));
}

void TestFieldChart::barsOfSeveralFieldsShowTheLastOne()
{
    // The middle record has no values, so its field 7 is empty too.
    Load({Record(7), Record(std::nullopt), Record(8)});
    CtrlClick(7);
    QTest::mouseClick(Find<QCheckBox>("Check1"), Qt::LeftButton);
    auto* bars = qobject_cast<QBarSeries*>(Chart()->chart()->series().at(1));
    QVERIFY(bars->isVisible());
    for (int trace = 0; trace < 2; ++trace)
        QVERIFY(!Line(trace)->isVisible());
    // Four bar values for three records. Value 3 is the field 7 value of record 3: 100 - 8 * 3 =
    // 76.
    QCOMPARE(bars->barSets().at(0)->count(), 4);
    QCOMPARE(bars->barSets().at(0)->at(3), 100 - 8 * 3.0);  // field 7, chosen last
    // Bars have a single value axis, for the last field chosen.
    QCOMPARE(Chart()->chart()->axes(Qt::Vertical).size(), 1);

    QTest::mouseClick(Find<QCheckBox>("Check1"), Qt::LeftButton);  // off: both lines again
    // Switching bars on and off keeps the list of charted fields.
    QCOMPARE(Chart()->Fields(), std::vector<int>({5, 7}));
    QVERIFY(Line(0)->isVisible() && Line(1)->isVisible());
    QCOMPARE(Chart()->chart()->axes(Qt::Vertical).size(), 2);
}

void TestFieldChart::hoverReadsTheValueAsItsBox_data()
{
    QTest::addColumn<char>("decimalPoint");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<QString>("text");
    // Record r has 7.3 + r * 0.05 V, so record 3 has 7.45 V. When timed it is received 20 s after
    // kPassStart.
    QTest::newRow("no time") << '.' << false << "Record 3\nBatt Voltage: 7.45 V";
    QTest::newRow("decimal comma, time") << ',' << true
                                         << "Record 3\nreceived 2026-03-01T10:00:20.000Z\nBatt Voltage: 7,45 V";
}

void TestFieldChart::hoverReadsTheValueAsItsBox()
{
    QFETCH(char, decimalPoint);
    QFETCH(bool, timed);
    QFETCH(QString, text);
    // Replaces the window that init made. The new window uses the row's decimal point, and the old
    // one is destroyed when the unique_ptr is assigned.
    m_window = std::make_unique<Form1>(decimalPoint);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QList<BeaconRecord> records;
    for (int r = 1; r <= 5; ++r)
        records << Record(7.3 + r * 0.05, timed ? std::optional(kPassStart + (r - 1) * 10000) : std::nullopt);
    Load(records);

    QWidget* viewport = Chart()->viewport();
    const QPoint point = OnScreen({3, 7.45});
    // The pointer lands a few pixels off the point and still reads it. QTRY waits because the
    // tooltip shows only once events are processed.
    QTest::mouseMove(viewport, point + QPoint(3, -2));
    QTRY_COMPARE(QToolTip::text(), text);
    // PointText returns the same text as the tooltip without needing a mouse event.
    QCOMPARE(Chart()->PointText(point), text);
    // Away from the points the chart's own tip shows.
    QCOMPARE(Chart()->PointText(OnScreen({3, 7.45}) + QPoint(0, -40)), QString());
    QTest::mouseMove(viewport, point + QPoint(0, -40));
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestFieldChart::clickShowsTheRecord()
{
    QList<BeaconRecord> records;
    for (int r = 1; r <= 40; ++r)
        records << Record(r % 2 ? 7.0 : 8.0);
    Load(records);
    // Records alternate between 7 V (odd records) and 8 V (even records), so record 24 is at 8.0.
    QTest::mouseClick(Chart()->viewport(), Qt::LeftButton, {}, OnScreen({24, 8.0}) + QPoint(1, 2));
    // The scroll bar's value is the record number shown.
    QCOMPARE(Find<QScrollBar>("HScroll1")->value(), 24);
    QCOMPARE(Find<QLineEdit>("Text2")->text(), QString("#24 / 40"));
    QCOMPARE(Find<QLineEdit>("Text1(5)")->text(), QString("8.00"));
    // A click beside every point changes nothing.
    QTest::mouseClick(Chart()->viewport(), Qt::LeftButton, {}, OnScreen({30, 7.5}));
    QCOMPARE(Find<QScrollBar>("HScroll1")->value(), 24);

    // While a load refills the store, the chart drawn before names no record.
    m_window->Store().Reset();
    m_window->Store().Append(Record(7));
    // Record 24 is no longer in the store, so the point names nothing and clicking it leaves the
    // scroll bar where it was.
    QCOMPARE(Chart()->PointText(OnScreen({24, 8.0})), QString());
    QTest::mouseClick(Chart()->viewport(), Qt::LeftButton, {}, OnScreen({24, 8.0}));
    QCOMPARE(Find<QScrollBar>("HScroll1")->value(), 24);
}

void TestFieldChart::dragAndWheelZoomTheRecordRange()
{
    QList<BeaconRecord> records;
    for (int r = 1; r <= 200; ++r)
        records << Record(r <= 100 ? 7.0 + r * 0.001 : 20.0);  // far higher in the second half
    Load(records);
    QWidget* viewport = Chart()->viewport();
    auto* recordAxis = qobject_cast<QValueAxis*>(Chart()->chart()->axes(Qt::Horizontal).at(0));
    auto* valueAxis = qobject_cast<QValueAxis*>(Chart()->chart()->axes(Qt::Vertical).at(0));
    QCOMPARE(valueAxis->max() > 20, true);

    // Both ends of the drag lie in the first half, at records 20 and 80.
    const QPoint from = OnScreen({20, 7.02}), to = OnScreen({80, 7.08});
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    QVERIFY(Chart()->Zoomed());
    QVERIFY2(qAbs(recordAxis->min() - 20) < 1 && qAbs(recordAxis->max() - 80) < 1,
             qPrintable(QStringLiteral("%1 to %2").arg(recordAxis->min()).arg(recordAxis->max())));
    QVERIFY2(valueAxis->max() < 8 && valueAxis->min() > 6.5, "the value axis fits the records in view");
    QCOMPARE(Find<QScrollBar>("HScroll1")->value(), 1);  // a drag is no click

    // The wheel zooms in around the pointer: the record under it stays there.
    const QPoint pointer = OnScreen({40, 7.04});
    const double before = Chart()->VisibleRange().second - Chart()->VisibleRange().first;
    // An angle delta of (0, 120) is one wheel notch forward, which zooms in.
    QWheelEvent turn(pointer, viewport->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &turn);
    QVERIFY(Chart()->VisibleRange().second - Chart()->VisibleRange().first < before * 0.9);
    // The record under the pointer keeps its x position in the viewport.
    QCOMPARE(OnScreen({40, 7.04}).x(), pointer.x());

    QTest::keyClick(Chart(), Qt::Key_Escape);
    QVERIFY(!Chart()->Zoomed());
    // The full range reaches half a record beyond records 1 and 200.
    QCOMPARE(recordAxis->min(), 0.5);
    QCOMPARE(recordAxis->max(), 200.5);
    QVERIFY(valueAxis->max() > 20);

    // ZoomTo takes a range of record numbers.
    Chart()->ZoomTo({150, 160});
    QVERIFY(ChartAction("ResetZoom"));
    ChartAction("ResetZoom")->trigger();
    QCOMPARE(recordAxis->max(), 200.5);
    // Turned out beyond the whole range, the wheel shows it all.
    QWheelEvent back(pointer, viewport->mapToGlobal(pointer), QPoint(), QPoint(0, -600), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &back);
    QVERIFY(!Chart()->Zoomed());
}

void TestFieldChart::zoomEndsWithANewLoadOrSelection()
{
    QList<BeaconRecord> records;
    for (int r = 1; r <= 100; ++r)
        records << Record(7 + r * 0.01);
    Load(records);
    Chart()->ZoomTo({10, 30});
    QTest::mouseClick(Find<QCheckBox>("Check1"), Qt::LeftButton);  // bars keep the range
    QVERIFY(Chart()->Zoomed());
    QTest::mouseClick(Find<QCheckBox>("Check1"), Qt::LeftButton);
    // Each of these ends the zoom: choosing a field from code, a Ctrl+click, and a new load.
    m_window->SelectField(7);
    QVERIFY(!Chart()->Zoomed());
    Chart()->ZoomTo({10, 30});
    CtrlClick(9);
    QVERIFY(!Chart()->Zoomed());
    Chart()->ZoomTo({10, 30});
    Load(records);
    QVERIFY(!Chart()->Zoomed());
}

void TestFieldChart::savedImages_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << "chart.png";
    QTest::newRow("svg") << "chart.svg";
}

void TestFieldChart::savedImages()
{
    QFETCH(QString, name);
    QList<BeaconRecord> records;
    for (int r = 1; r <= 50; ++r)
        records << Record(7 + std::sin(r / 5.0));
    Load(records);
    CtrlClick(7);
    TempDir dir;
    const QString path = QString::fromStdString(dir.File(name.toStdString()));
    // The chooser returns the path in place of asking the user, so no dialog opens.
    Chart()->SetImageChooser([&](QWidget*) { return path; });
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    ChartAction("SaveChartAs")->trigger();
    QCOMPARE(errors.count(), 0);
    // Text4 reports the file that was written.
    QCOMPARE(Find<QLineEdit>("Text4")->text(), path + " written");

    const QSize shown = Chart()->size();
    if (name.endsWith(".svg")) {
        QSvgRenderer svg(path);
        QVERIFY(svg.isValid());
        // The SVG's view box is the size of the widget.
        QCOMPARE(svg.viewBox(), QRect(QPoint(), shown));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        for (const char* words : {"Batt Voltage, Batt Discharge Current", "Batt Discharge Current (mA)"})
            QVERIFY2(text.contains(words), words);  // the caption and the legend
        return;
    }
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    // The PNG has twice the widget's size in each dimension.
    QCOMPARE(image.size(), shown * 2);
    // Drawn on white, with the two lines in their colours somewhere on it.
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
    // Only pixels that exactly match a line's colour are counted. More than 200 of each shows that
    // both lines were drawn.
    const QRgb blueLine = Chart()->FieldColour(5).rgb(), redLine = Chart()->FieldColour(7).rgb();
    int blue = 0, red = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        blue += static_cast<int>(std::count(row, row + image.width(), blueLine));
        red += static_cast<int>(std::count(row, row + image.width(), redLine));
    }
    QVERIFY2(blue > 200 && red > 200, qPrintable(QStringLiteral("%1 blue, %2 red").arg(blue).arg(red)));
}

void TestFieldChart::saveFailureNamesThePath()
{
    Load({Record(7)});
    TempDir dir;
    // The folder "no folder" does not exist, so opening the file fails.
    const QString path = QString::fromStdString(dir.File("no folder/chart.png"));
    Chart()->SetImageChooser([&](QWidget*) { return path; });
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    ChartAction("SaveChartAs")->trigger();
    QCOMPARE(errors.count(), 1);
    const QString message = errors.at(0).at(0).toString();
    QVERIFY2(message.startsWith("Cannot open " + path + " for writing: "), qPrintable(message));
    QVERIFY(!QFile::exists(path));

    // An empty path counts as cancelling: no error and no file.
    Chart()->SetImageChooser([](QWidget*) { return QString(); });  // Cancel
    ChartAction("SaveChartAs")->trigger();
    QCOMPARE(errors.count(), 1);
}

void TestFieldChart::manyRecordsKeepASingleRecordSpike_data()
{
    QTest::addColumn<bool>("bars");
    QTest::newRow("line") << false;
    QTest::newRow("bars") << true;
}

// 100 000 records of a nearly flat field with one record far above and one
// below zero: the chart holds a few points per pixel column, the spikes among them.
void TestFieldChart::manyRecordsKeepASingleRecordSpike()
{
    QFETCH(bool, bars);
    constexpr int kCount = 100000;
    RecordStore store(kCount);
    for (int r = 1; r <= kCount; ++r)
        store.Append(Record(r == 54321 ? 12.0 : r == 77777 ? -3.0 : 7.0 + (r % 7) * 0.01));
    FieldChart chart('.');
    chart.resize(800, 300);
    chart.Draw(store, 5, bars);

    // The line, or the strokes that stand for many bars.
    auto* series = qobject_cast<QLineSeries*>(chart.chart()->series().at(bars ? chart.chart()->series().size() - 1 : 0));
    QVERIFY(series->isVisible());
    const QList<QPointF> points = series->points();
    // Two points per bucket of a line, three per bucket of bars; two buckets per column at most.
    QVERIFY2(points.size() <= (bars ? 6 : 4) * chart.width(), qPrintable(QString::number(points.size())));
    // Starting both at 0 still finds the spikes, since one lies above 0 and the other below it.
    double high = 0, low = 0;
    for (QPointF p : points) {
        if (!qIsNaN(p.y()))
            high = std::max(high, p.y()), low = std::min(low, p.y());
    }
    QCOMPARE(high, 12.0);
    QCOMPARE(low, -3.0);
    if (!bars) {  // at the spikes' own places
        QVERIFY(points.contains(QPointF(54321, 12)));
        QVERIFY(points.contains(QPointF(77777, -3)));
    }

    // Zoomed in to a few records, every one is a point again.
    chart.ZoomTo({54300, 54340});
    if (!bars) {
        const QList<QPointF> near = qobject_cast<QLineSeries*>(chart.chart()->series().at(0))->points();
        QCOMPARE(near.size(), 43);  // 54299 to 54341: one beyond each edge
        // Counting from 54299, index 22 is record 54321, the spike.
        QCOMPARE(near[22], QPointF(54321, 12));
    }
}

void TestFieldChart::appendedRecordsDrawAsAFullDraw_data()
{
    QTest::addColumn<std::vector<int>>("fields");
    QTest::addColumn<bool>("bars");
    QTest::addColumn<bool>("timeAxis");
    QTest::addColumn<int>("count");
    // The chart is 300 pixels wide: beyond 600 records in view they are gathered.
    QTest::newRow("a line of few records") << std::vector<int>{5} << false << false << 200;
    QTest::newRow("a line past the gathering") << std::vector<int>{5} << false << false << 2500;
    QTest::newRow("three fields over time, passes and gaps") << std::vector<int>{5, 7, 9} << false << true << 2500;
    QTest::newRow("bars, one each") << std::vector<int>{7} << true << false << 500;
    QTest::newRow("bars past the gathering") << std::vector<int>{7} << true << false << 2500;
}

// A chart fed record by record, as live reception feeds it, ends as the chart
// drawn at once from the same store.
void TestFieldChart::appendedRecordsDrawAsAFullDraw()
{
    QFETCH(std::vector<int>, fields);
    QFETCH(bool, bars);
    QFETCH(bool, timeAxis);
    QFETCH(int, count);
    RecordStore store(count);
    auto record = [&](int r) {
        // A sine wave with a jump of 3 on every 13th record. Every 97th record is left empty.
        std::optional<double> volts = 7 + std::sin(r / 40.0) + (r % 13 == 0 ? 3 : 0);
        if (r % 97 == 0)
            volts.reset();  // a field without a value breaks the line
        // Integer division adds an hour after every 400 records: record 399 is 1995 s after the
        // start, record 400 is 2000 s plus an hour. Records with r % 50 == 7 have no time.
        std::optional<std::uint64_t> time = kPassStart + r * 5000 + r / 400 * kHour;  // a pass every 400 records
        if (r % 50 == 7)
            time.reset();
        return Record(volts, time);
    };
    FieldChart fed('.');
    fed.resize(300, 200);
    fed.SetTimeAxis(timeAxis);
    fed.Draw(store, fields[0], bars);
    // ToggleField adds the other fields in the same order as for the chart drawn at once, so the
    // series line up in Snapshot.
    for (std::size_t i = 1; i < fields.size(); ++i)
        fed.ToggleField(store, fields[i]);
    QSignalSpy captions(&fed, &FieldChart::captionChanged);
    int batch = 1;
    for (int r = 1; r <= count;) {
        const int first = r;
        // Batch sizes cycle through 1 to 7, so appends fall at many different places in the store.
        for (; r <= count && r < first + batch; ++r)
            store.Append(record(r));
        // AppendRecords gets the number of the first record added since the previous call.
        fed.AppendRecords(store, first);
        batch = batch % 7 + 1;
    }
    FieldChart drawn('.');
    drawn.resize(300, 200);
    drawn.SetTimeAxis(timeAxis);
    drawn.Draw(store, fields[0], bars);
    for (std::size_t i = 1; i < fields.size(); ++i)
        drawn.ToggleField(store, fields[i]);
    // Both charts cover the same store, so every point, visibility flag, pen and axis must match.
    QCOMPARE(Snapshot(fed.chart()), Snapshot(drawn.chart()));
    QCOMPARE(fed.Caption(), drawn.Caption());
    if (timeAxis)
        QCOMPARE(captions.last().at(0).toString(), drawn.Caption());  // the count of records left out grew
}

// QTEST_MAIN creates the application object and runs every private slot, with init and cleanup
// around each one.
QTEST_MAIN(TestFieldChart)
#include "tst_field_chart.moc"
