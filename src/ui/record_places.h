// SPDX-License-Identifier: MIT
#pragma once

#include <utility>
#include <vector>

#include "store/record_store.h"

namespace qalix {

/// Where the records stand on the chart's x axis, in drawing order (x never
/// falls): each record at its number, or the records that have a reception
/// time at that time (milliseconds since 1970 UTC), oldest first.
class RecordPlaces {
public:
    /// Two records further apart in time than this are not joined by a line.
    static constexpr double kLongestJoin = 10 * 60 * 1000;

    /// Places every record of `store`, by number or by reception time; records
    /// without a time are then left out and counted.
    void Build(const RecordStore& store, bool byTime);
    /// Places records `firstNew` to RecordCount() after the others. Returns
    /// false, placing none, when they do not follow on: the store holds other
    /// records than those placed, or a time lies before the latest one placed.
    bool Extend(const RecordStore& store, int firstNew);

    bool ByTime() const { return byTime_; }
    int Size() const { return static_cast<int>(xs_.size()); }
    double X(int place) const { return xs_[static_cast<std::size_t>(place)]; }
    int Record(int place) const { return records_[static_cast<std::size_t>(place)]; }
    /// The records of the store that have no place: those without a time.
    int LeftOut() const { return seen_ - Size(); }
    /// The store's records taken so far, placed or left out.
    int Seen() const { return seen_; }
    /// True when a line must not join place `place` to the one before it.
    bool GapBefore(int place) const { return byTime_ && place > 0 && X(place) - X(place - 1) > kLongestJoin; }
    /// The first place at or right of `x`, or Size().
    int FirstFrom(double x) const;
    /// The first place right of `x`, or Size().
    int FirstAfter(double x) const;
    /// The x range that shows every place with room at both ends.
    std::pair<double, double> FullRange() const;

private:
    bool byTime_ = false;
    int seen_ = 0;
    std::vector<double> xs_;
    std::vector<int> records_;
};

}  // namespace qalix
