// SPDX-License-Identifier: MIT
// Times the chart offscreen, at the size it has in the window, over 1000,
// 100 000 and 1 000 000 records: a drawing to pixels (line, bars, line over
// reception times), the answers to the pointer (hover, wheel zoom, drag zoom,
// click) and the cost of adding one record as live reception does.
// `bench_chart COUNT` times COUNT records alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "median_time.h"
#include "store/record_store.h"
#include "ui/field_chart.h"

namespace {

using qalix::bench::MedianMs;

constexpr int kWidth = 793, kHeight = 273;  // the chart's place in the window
constexpr std::uint64_t kStart = 1772359200000;

qalix::BeaconRecord Beacon(int r)
{
    qalix::BeaconRecord record;
    for (int i = 1; i <= qalix::kFieldCount; ++i)
        record.Value(i) = 7 + std::sin(r / 300.0 + i) + (r * 37 + i * 11) % 17 * 0.01;
    // A pass of 150 beacons every 95 minutes, one every 6 seconds.
    record.receptionTime = kStart + static_cast<std::uint64_t>(r / 150) * 95 * 60000 + static_cast<std::uint64_t>(r % 150) * 6000;
    return record;
}

void Fill(qalix::RecordStore& store, int count)
{
    store.Reset();
    for (int r = 1; r <= count; ++r)
        store.Append(Beacon(r));
}

void Send(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void Settle(qalix::FieldChart& chart)
{
    QCoreApplication::processEvents();  // pending layout requests of the chart
    chart.grab();
}

void Row(const char* what, int count, double ms)
{
    std::printf("%-34s %9d  %9.2f ms\n", what, count, ms);
}

void Measure(int count)
{
    qalix::RecordStore store(count + 1000);
    Fill(store, count);
    qalix::FieldChart chart('.');
    chart.resize(kWidth, kHeight);
    chart.show();
    QCoreApplication::processEvents();
    const int runs = count >= 1000000 ? 5 : 11;

    // Each drawing takes another field, so the chart really changes, and ends in pixels.
    Row("draw line", count, MedianMs(runs, [&](int run) {
        chart.Draw(store, run % 2 ? 5 : 7, false);
        Settle(chart);
    }));
    Row("draw bars", count, MedianMs(runs, [&](int run) {
        chart.Draw(store, run % 2 ? 5 : 7, true);
        Settle(chart);
    }));
    chart.SetTimeAxis(true);
    Row("draw line over reception times", count, MedianMs(runs, [&](int run) {
        chart.Draw(store, run % 2 ? 5 : 7, false);
        Settle(chart);
    }));
    chart.SetTimeAxis(false);
    chart.Draw(store, 5, false);
    Settle(chart);

    QWidget* viewport = chart.viewport();
    const QRect plot = chart.mapFromScene(chart.chart()->mapToScene(chart.chart()->plotArea())).boundingRect();
    auto across = [&](int run) { return plot.left() + 5 + run * 37 % (plot.width() - 10); };
    // On the point of a record somewhere along the line, so each move finds one.
    auto onPoint = [&](int run) {
        const int record = 1 + (run * 7919) % count;
        const QPointF value(record, *store.Record(record).Value(5));
        QChart* inner = chart.chart();
        return chart.mapFromScene(inner->mapToScene(inner->mapToPosition(value, inner->series().at(0))));
    };
    int found = 0;
    QObject::connect(&chart, &qalix::FieldChart::recordChosen, [&] { ++found; });
    Row("hover (pointer moved, tool tip)", count, MedianMs(41, [&](int run) {
        Send(viewport, QEvent::MouseMove, onPoint(run), Qt::NoButton, Qt::NoButton);
    }));
    Row("click (press, release, record)", count, MedianMs(41, [&](int run) {
        const QPoint at = onPoint(run);
        Send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }));
    if (found < 41)
        std::printf("  (only %d of 41 clicks met a record)\n", found);
    Row("wheel zoom in and out, drawn", count, MedianMs(runs * 2, [&](int run) {
        const QPointF at(across(run), plot.center().y());
        QWheelEvent turn(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, run % 2 ? -240 : 240), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &turn);
        Settle(chart);
    }));
    auto drag = [&](int run) {
        const QPoint from(plot.left() + 40 + run, plot.center().y()), to(plot.center().x(), plot.center().y());
        Send(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Send(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Send(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        Settle(chart);
    };
    auto escape = [&](int) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&chart, &key);
        Settle(chart);
    };
    Row("drag zoom, drawn", count, MedianMs(runs, escape, drag));
    Row("Escape out of the zoom, drawn", count, MedianMs(runs, drag, escape));

    // Records one by one, as a live stream brings them; the chart is painted after each.
    chart.Draw(store, 5, false);
    Settle(chart);
    const double append = MedianMs(200, [&](int) {
        store.Append(Beacon(store.RecordCount() + 1));
        chart.AppendRecords(store, store.RecordCount());
        Settle(chart);
    });
    Row("add one record to the line, drawn", count, append);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> counts = {1000, 100000, 1000000};
    if (argc > 1)  // bench_chart COUNT... times those counts alone
        counts.assign(1, std::atoi(argv[1]));
    std::printf("%-34s %9s  %12s\n", "chart of one field, 793 x 273", "records", "median");
    for (int count : counts)
        Measure(count);
    return 0;
}
