// SPDX-License-Identifier: MIT
#include "ui/record_places.h"

#include <algorithm>
#include <numeric>

namespace qalix {

namespace {

// Room on each side of a time range, as a share of it, and at least this much.
constexpr double kTimeRoomShare = 0.02;
constexpr double kLeastTimeRoom = 30 * 1000;

}  // namespace

void RecordPlaces::Build(const RecordStore& store, bool byTime)
{
    byTime_ = byTime;
    seen_ = 0;
    xs_.clear();
    records_.clear();
    Extend(store, 1);
    if (!byTime || std::is_sorted(xs_.begin(), xs_.end()))
        return;
    // Captures of several stations or days may come in any order; equal times keep theirs.
    std::vector<std::size_t> order(xs_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return xs_[a] < xs_[b]; });
    std::vector<double> xs(order.size());
    std::vector<int> records(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        xs[i] = xs_[order[i]];
        records[i] = records_[order[i]];
    }
    xs_ = std::move(xs);
    records_ = std::move(records);
}

bool RecordPlaces::Extend(const RecordStore& store, int firstNew)
{
    const int count = store.RecordCount();
    if (firstNew != seen_ + 1 || count < seen_)
        return false;
    if (byTime_ && seen_ > 0) {  // Build sorts; here a time out of order asks for it
        double latest = xs_.empty() ? 0 : xs_.back();
        for (int r = firstNew; r <= count; ++r) {
            if (const auto& time = store.Record(r).receptionTime) {
                if (static_cast<double>(*time) < latest)
                    return false;
                latest = static_cast<double>(*time);
            }
        }
    }
    if (seen_ == 0) {  // later records come a few at a time: push_back's growth keeps them cheap
        xs_.reserve(static_cast<std::size_t>(count));
        records_.reserve(static_cast<std::size_t>(count));
    }
    for (int r = firstNew; r <= count; ++r) {
        if (!byTime_) {
            xs_.push_back(r);
            records_.push_back(r);
        } else if (const auto& time = store.Record(r).receptionTime) {
            xs_.push_back(static_cast<double>(*time));
            records_.push_back(r);
        }
    }
    seen_ = count;
    return true;
}

int RecordPlaces::FirstFrom(double x) const
{
    return static_cast<int>(std::lower_bound(xs_.begin(), xs_.end(), x) - xs_.begin());
}

int RecordPlaces::FirstAfter(double x) const
{
    return static_cast<int>(std::upper_bound(xs_.begin(), xs_.end(), x) - xs_.begin());
}

std::pair<double, double> RecordPlaces::FullRange() const
{
    if (!byTime_)
        return {0.5, std::max(seen_, 1) + 0.5};
    if (xs_.empty())
        return {0, kLongestJoin};
    const double room = std::max((xs_.back() - xs_.front()) * kTimeRoomShare, kLeastTimeRoom);
    return {std::max(xs_.front() - room, 0.0), xs_.back() + room};
}

}  // namespace qalix
