// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <vector>

#include <QElapsedTimer>

namespace qalix::bench {

/// The median time of `step` in milliseconds, each run after an untimed `prepare`.
template <class Prepare, class Step>
double MedianMs(int runs, Prepare&& prepare, Step&& step)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        prepare(run);
        QElapsedTimer timer;
        timer.start();
        step(run);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <class Step>
double MedianMs(int runs, Step&& step)
{
    return MedianMs(runs, [](int) {}, step);
}

}  // namespace qalix::bench
