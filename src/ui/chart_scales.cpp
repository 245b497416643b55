// SPDX-License-Identifier: MIT
#include "ui/chart_scales.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "decoder/reception_time.h"

namespace qalix {

namespace {

constexpr double kSecond = 1000;
constexpr double kMinute = 60 * kSecond;
constexpr double kHour = 60 * kMinute;
constexpr double kDay = 24 * kHour;

// Steps that land on times a reader counts in.
constexpr std::array kTimeSteps = {
    kSecond,     2 * kSecond,  5 * kSecond,  10 * kSecond, 15 * kSecond, 30 * kSecond,
    kMinute,     2 * kMinute,  5 * kMinute,  10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,       2 * kHour,    3 * kHour,    6 * kHour,    12 * kHour,   kDay,
};

// TimeStep returns the first listed step that is at least `rough`. Above one day it uses whole
// days chosen by NiceStep, so 3 days becomes 5 days.
double TimeStep(double rough)
{
    for (double step : kTimeSteps)
        if (step >= rough)
            return step;
    return NiceStep(rough / kDay) * kDay;
}

}  // namespace

double NiceStep(double rough)
{
    // With rough 0.37, power is 0.1 and factor 5 gives 0.5. With rough 7, no factor of 1 is
    // enough, so the result is 10.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10 * power;
}

ValueScale NiceScale(double low, double high)
{
    // This catches low > high, NaN and an infinite span. The default gives first 0, 5 steps and a
    // step of 0.2.
    if (!(low <= high) || !std::isfinite(high - low))
        return {0, 5, 0.2};
    if (low == high) {
        // A flat field still sits inside a range, not on its edge.
        const double half = low == 0 ? 1 : std::abs(low) * 0.1;
        low -= half;
        high += half;
    }
    // For 0 to 10, the 5% margin gives -0.5 to 10.5 and the step is NiceStep(2.2) = 5. first is
    // floor(-0.1) = -1 and steps is ceil(2.1) + 1 = 4, so the labels run from -5 to 15.
    const double margin = (high - low) * 0.05;
    low -= margin;
    high += margin;
    ValueScale scale;
    scale.step = NiceStep((high - low) / 5);
    scale.first = std::floor(low / scale.step);
    scale.steps = static_cast<int>(std::ceil(high / scale.step) - scale.first);
    return scale;
}

int DecimalsFor(double step)
{
    // A step of 0.2 has a log10 of about -0.7, giving 1 decimal; a step of 5 gives 0. The 1e-9
    // stops a power of ten whose logarithm comes out a hair low from asking for an extra decimal.
    return std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
}

std::vector<TimeLabel> TimeLabels(double from, double to, int wanted)
{
    std::vector<TimeLabel> labels;
    // A negative `from` is refused because each label time is converted to an unsigned count.
    if (!(from < to) || wanted < 1 || from < 0)
        return labels;
    const double step = TimeStep((to - from) / wanted);
    std::string lastDate;
    // The first label is the first multiple of `step` not before `from`. For example, 10:00:07
    // with 5 s steps starts at 10:00:10.
    for (double at = std::ceil(from / step) * step; at <= to; at += step) {
        // "2026-03-01T10:00:00.000Z"; a year past 9999 has a sign and more digits.
        const std::string iso = ReceptionTimeText(static_cast<std::uint64_t>(at));
        const std::size_t t = iso.find('T');
        const std::string date = iso.substr(0, t);
        // Below a minute the label shows HH:MM:SS (8 characters); otherwise it shows HH:MM.
        // lastDate starts empty, so the first label always gets its date.
        std::string text = step >= kDay ? date : iso.substr(t + 1, step < kMinute ? 8 : 5);
        if (step < kDay && date != lastDate)
            text += "<br>" + date;
        lastDate = date;
        labels.push_back({at, std::move(text)});
    }
    return labels;
}

// With span 5000, 1000 columns and unit 1, at most 2000 buckets are allowed. Doubling gives widths
// 1, 2, 4, and 5000 / 4 = 1250 fits. Columns below 1 count as 1.
double BucketWidth(double span, int columns, double unit)
{
    double width = unit;
    const double most = 2.0 * std::max(columns, 1);
    while (span / width > most)
        width *= 2;
    return width;
}

}  // namespace qalix
