// SPDX-License-Identifier: MIT
// The window receiving live, offscreen, from a KISS server on the loopback
// that sends numbered beacons at a steady rate (and once as fast as the
// connection takes them): how many beacons per second it takes, how far it
// falls behind, and the longest stretch in which it could not answer the
// operator. Every beacon is recorded to disk before it shows, the navigator
// follows the newest record and the chart grows with each.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "commands/window_arguments.h"
#include "support/frame_builder.h"
#include "support/kiss_server.h"
#include "ui/main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

struct LiveRun {
    int beacons = 0;        // taken into the store
    double seconds = 0;     // from the first byte sent to the last record shown
    double lagMs = 0;       // from the last byte sent to the last record shown
    double longestGapMs = 0;
    double busyInGapMs = 0;  // of which the window's thread ran: the rest it waited for a core
};

// Time the calling thread has run.
double ThreadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The beacons, and where each one ends: escapes make some longer than others.
struct Stream {
    qalix::test::Bytes bytes;
    std::vector<std::size_t> ends;
};

Stream NumberedBeacons(int count)
{
    Stream stream;
    for (int n = 1; n <= count; ++n) {
        qalix::test::Append(stream.bytes, qalix::test::KissEncode(qalix::test::NumberedBeacon(n)));
        stream.ends.push_back(stream.bytes.size());
    }
    return stream;
}

// `count` beacons at `rate` per second, or all at once for rate 0.
LiveRun Receive(int count, int rate)
{
    QTemporaryDir dir;
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    LiveRun run;
    {
        qalix::Form1 window('.', qalix::kMostWindowRecords);
        window.show();
        QCoreApplication::processEvents();

        const Stream stream = NumberedBeacons(count);
        std::atomic<bool> done = false;
        std::atomic<Clock::rep> start{0}, end{0};
        qalix::test::KissServer server;
        server.Serve(1, [&](int client, int) {
            const auto begin = Clock::now();
            start = begin.time_since_epoch().count();
            if (rate == 0) {
                qalix::test::KissServer::Send(client, stream.bytes);
            } else {
                // Each millisecond, the beacons due by then.
                std::size_t sent = 0;
                while (sent < static_cast<std::size_t>(count)) {
                    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
                    const auto due = std::min<std::size_t>(count, static_cast<std::size_t>(elapsed * rate) + 1);
                    if (due > sent) {
                        const std::size_t from = sent == 0 ? 0 : stream.ends[sent - 1];
                        qalix::test::KissServer::Send(client, std::span(stream.bytes).subspan(from, stream.ends[due - 1] - from));
                    }
                    sent = due;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            end = Clock::now().time_since_epoch().count();
            while (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });

        // The operator's view: a tick every millisecond whenever the window is free.
        QElapsedTimer sinceTick;
        double cpuAtTick = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double cpu = ThreadCpuMs();
            if (sinceTick.isValid() && sinceTick.nsecsElapsed() / 1e6 > run.longestGapMs) {
                run.longestGapMs = sinceTick.nsecsElapsed() / 1e6;
                run.busyInGapMs = cpu - cpuAtTick;
            }
            sinceTick.start();
            cpuAtTick = cpu;
        });
        probe.start(1);
        window.ConnectToServer(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        const auto giveUp = Clock::now() + std::chrono::seconds(60);
        QEventLoop loop;
        QObject::connect(&window, &qalix::Form1::noticeOccurred, [](const QString& notice) {
            std::printf("%s\n", qPrintable(notice));
        });
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (window.Store().RecordCount() >= count || Clock::now() > giveUp)
                loop.quit();
        });
        check.start(1);
        loop.exec();
        const Clock::time_point shown = Clock::now();
        probe.stop();
        done = true;
        window.DisconnectFromServer();
        server.Join();
        run.beacons = window.Store().RecordCount();
        const Clock::time_point first{Clock::duration(start.load())}, last{Clock::duration(end.load())};
        run.seconds = std::chrono::duration<double>(shown - first).count();
        // The server notes its end after its last send returns: the window may be quicker.
        run.lagMs = std::max(0.0, std::chrono::duration<double, std::milli>(shown - last).count());
    }
    QDir::setCurrent(oldDir);
    return run;
}

void Print(const char* what, const LiveRun& run)
{
    std::printf("%-26s %6d beacons in %5.2f s: %6.0f beacons/s, behind by %6.1f ms, longest gap %6.1f ms (%5.1f ms "
                "busy)\n",
                what, run.beacons, run.seconds, run.beacons / run.seconds, run.lagMs, run.longestGapMs, run.busyInGapMs);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("live reception into the window (target: >= 1000 beacons/s with no gap over 50 ms)\n");
    const int only = argc > 1 ? std::atoi(argv[1]) : -1;  // one rate, for profiling
    if (only >= 0) {
        Print("one rate:", Receive(only > 0 ? only * 5 : 50000, only));
        return 0;
    }
    for (int rate : {1000, 2000, 5000, 10000}) {
        const std::string what = "steady " + std::to_string(rate) + " /s for 5 s:";
        Print(what.c_str(), Receive(rate * 5, rate));
    }
    Print("all at once:", Receive(50000, 0));
    return 0;
}
