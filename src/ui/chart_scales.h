// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace qalix {

/// 1, 2 or 5 times a power of ten, at least `rough` (> 0).
double NiceStep(double rough);

/// Round steps over a value range, with room on both sides of the values:
/// the labels stand at (first + k) * step for k = 0 to steps.
struct ValueScale {
    double first = 0;
    int steps = 1;
    double step = 1;
};

/// The scale of a value axis for values from `low` to `high`; low > high
/// (no value) gives 0 to 1 in steps of 0.2.
ValueScale NiceScale(double low, double high);

/// Enough decimals to tell labels `step` apart.
int DecimalsFor(double step);

/// One label of the time axis: where it stands (milliseconds since 1970 UTC)
/// and its text.
struct TimeLabel {
    double at;
    std::string text;
};

/// Labels at round UTC times (whole seconds, minutes, hours or days) over
/// `from` to `to`, about `wanted` of them. Each shows the time of day; the
/// first one and each on a new day show the date below it, after a line
/// break written as "<br>". Steps of days show the date alone.
std::vector<TimeLabel> TimeLabels(double from, double to, int wanted);

/// The width of the buckets that the points of a span of `span` x units are
/// gathered in, for `columns` pixel columns: the smallest power of two times
/// `unit` that gives at most two buckets per column, so a bucket is never
/// wider than a pixel. Equal spans give equal widths whatever the history.
double BucketWidth(double span, int columns, double unit);

}  // namespace qalix
