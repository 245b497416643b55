// SPDX-License-Identifier: MIT
// Times the window offscreen: the chart of one field over 1000 records (line
// and bars, drawn to pixels) and ShowRecord. Prints medians in milliseconds.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QElapsedTimer>

#include "store/record_store.h"
#include "ui/main_window.h"

namespace {

template <class Step>
double MedianMs(int runs, Step&& step)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        step(run);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void FillStore(qalix::RecordStore& store)
{
    store.Reset();
    for (int r = 0; r < qalix::RecordStore::kCapacity; ++r) {
        qalix::BeaconRecord record;
        for (int i = 1; i <= qalix::kFieldCount; ++i)
            record.Value(i) = (r * 37 + i * 11) % 256 * 0.05;
        store.Append(record);
    }
}

void ChartAndDisplay()
{
    qalix::Form1 window('.');
    window.show();
    FillStore(window.Store());
    window.FinishLoad();
    auto* view = window.findChild<QChartView*>("MSChart1");
    auto* bars = window.findChild<QCheckBox*>("Check1");

    // Each drawing takes another field, so the chart really changes, and ends in pixels.
    auto draw = [&](int run) {
        window.DrawFieldChart(run % 2 ? 5 : 7);
        QCoreApplication::processEvents();  // pending layout requests of the chart
        view->grab();
    };
    const double line = MedianMs(21, draw);
    bars->setChecked(true);
    const double barChart = MedianMs(21, draw);
    bars->setChecked(false);
    const double show = MedianMs(201, [&](int run) { window.ShowRecord(run % 1000 + 1); });
    std::printf("chart of 1000 records, line:  %8.2f ms (target < 30)\n", line);
    std::printf("chart of 1000 records, bars:  %8.2f ms (target < 100)\n", barChart);
    std::printf("ShowRecord:                   %8.3f ms\n", show);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ChartAndDisplay();
    return 0;
}
