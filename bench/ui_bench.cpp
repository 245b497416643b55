// SPDX-License-Identifier: MIT
// Times the window offscreen: the chart of one field over 1000 records (line
// and bars, drawn to pixels), ShowRecord, and the load of a 256 MiB capture
// against qalix-export on the same file, with the longest stretch in which
// the window could not answer the operator.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "median_time.h"
#include "store/record_store.h"
#include "synthetic_capture.h"
#include "ui/main_window.h"

namespace {

using qalix::bench::MedianMs;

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

double ExportSeconds(const QString& capture, const QString& csv)
{
    QElapsedTimer timer;
    timer.start();
    QProcess exporter;
    exporter.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    exporter.start(QALIX_EXPORT_PATH, {"-o", csv, capture});
    if (!exporter.waitForFinished(-1) || exporter.exitCode() != 0)
        std::printf("qalix-export failed: %s\n", qPrintable(exporter.errorString()));
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

struct WindowLoad {
    double seconds = 0;
    double longestGapMs = 0;
    int passes = 0;
    int records = 0;
};

WindowLoad LoadInWindow(const QString& capture)
{
    qalix::Form1 window('.');
    window.show();
    QCoreApplication::processEvents();
    WindowLoad result;
    QElapsedTimer timer;
    qint64 lastPass = 0;
    // A pass is where the window handles the operator's events; the stretch
    // from the command's start to the first pass, between passes, and from the
    // last pass to the chart drawn at the end all count as gaps.
    QObject::connect(&window, &qalix::Form1::loadProgress, &window, [&] {
        const qint64 now = timer.nsecsElapsed();
        result.longestGapMs = std::max(result.longestGapMs, static_cast<double>(now - lastPass) / 1e6);
        lastPass = now;
        ++result.passes;
    });
    timer.start();
    window.OpenCaptures({capture});
    const qint64 end = timer.nsecsElapsed();
    result.longestGapMs = std::max(result.longestGapMs, static_cast<double>(end - lastPass) / 1e6);
    result.seconds = static_cast<double>(end) / 1e9;
    result.records = window.Store().RecordCount();
    return result;
}

void LoadAgainstExporter()
{
    QTemporaryDir dir;
    const QString capture = dir.filePath("large.kss");
    {
        const qalix::test::Bytes bytes = qalix::test::SyntheticCaptureBytes(256ull << 20, 1000);
        QFile file(capture);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
                static_cast<qint64>(bytes.size())) {
            std::printf("cannot write %s\n", qPrintable(capture));
            return;
        }
    }
    const QString csv = dir.filePath("export.csv");
    ExportSeconds(capture, csv);  // the file into the page cache for both
    double exportBest = 1e9;
    WindowLoad windowBest;
    windowBest.seconds = 1e9;
    for (int round = 0; round < 3; ++round) {
        exportBest = std::min(exportBest, ExportSeconds(capture, csv));
        const WindowLoad load = LoadInWindow(capture);
        if (load.seconds < windowBest.seconds)
            windowBest = load;
    }
    std::printf("256 MiB capture, qalix-export:  %8.3f s\n", exportBest);
    std::printf("256 MiB capture, window load:   %8.3f s  (%.2f x the exporter, target <= 1.3)\n",
                windowBest.seconds, windowBest.seconds / exportBest);
    std::printf("  %d records, %d event passes, longest gap %.1f ms (target < 50)\n", windowBest.records,
                windowBest.passes, windowBest.longestGapMs);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ChartAndDisplay();
    LoadAgainstExporter();
    return 0;
}
