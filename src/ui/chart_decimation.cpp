// SPDX-License-Identifier: MIT
#include "ui/chart_decimation.h"

#include <algorithm>
#include <cmath>

namespace qalix {

// Sets taken_ to 0, which marks that no bucket is open, so the first Add opens a fresh one.
// bucket_ and bucketStart_ are left as they are because they are set again when that bucket opens.
void LinePoints::Start(double bucketWidth)
{
    bucketWidth_ = bucketWidth;
    points_.clear();
    inView_ = {};
    taken_ = 0;
}

void LinePoints::Add(double x, const std::optional<double>& value, bool gap, bool inView)
{
    if (!value) {
        if (bucketWidth_ == 0) {
            points_.append(QPointF(x, qQNaN()));
            taken_ = 0;
        } else {
            // Break writes the open bucket and then adds one NaN point unless the last point is
            // already NaN. A run of places without a value therefore breaks the line only once.
            Break();
        }
        return;
    }
    if (gap)
        Break();
    if (inView)
        inView_.Take(*value);
    const QPointF point(x, *value);
    if (bucketWidth_ == 0) {
        points_.append(point);
        return;
    }
    // With width 4, x = 9 gives bucket 2, which covers x from 8 up to 12. Entering another bucket
    // calls Finish to write the one before it.
    const double bucket = std::floor(x / bucketWidth_);
    if (taken_ == 0 || bucket != bucket_) {
        Finish();
        bucket_ = bucket;
        bucketStart_ = points_.size();
        taken_ = 0;
    }
    if (taken_ == 0) {
        first_ = lowest_ = highest_ = point;
    } else {
        // second_ is kept so that a bucket of exactly two places writes both of them in x order.
        if (taken_ == 1)
            second_ = point;
        if (point.y() < lowest_.y())
            lowest_ = point;
        if (point.y() > highest_.y())
            highest_ = point;
    }
    ++taken_;
}

void LinePoints::Finish()
{
    if (taken_ > 0)
        WriteBucket();
}

void LinePoints::Break()
{
    Finish();
    taken_ = 0;
    if (!points_.isEmpty() && !qIsNaN(points_.last().y()))
        points_.append(QPointF(points_.last().x(), qQNaN()));
}

void LinePoints::WriteBucket()
{
    // Cutting back to bucketStart_ drops any points this bucket wrote before. Calling Finish
    // again, or adding after it, therefore replaces the bucket's points instead of adding to them.
    points_.resize(bucketStart_);
    if (taken_ <= 2) {
        points_.append(first_);
        if (taken_ == 2)
            points_.append(second_);
    } else if (lowest_ == highest_) {
        points_.append(lowest_);
    } else if (lowest_.x() <= highest_.x()) {
        points_.append({lowest_, highest_});
    } else {
        points_.append({highest_, lowest_});
    }
}

void BarStrokes::Start(double bucketWidth)
{
    bucketWidth_ = bucketWidth;
    points_.clear();
    inView_ = {};
    open_ = false;
}

void BarStrokes::Add(double x, const std::optional<double>& value, bool inView)
{
    const bool single = bucketWidth_ <= 1;
    const double bucket = single ? x : std::floor(x / bucketWidth_);
    if (!open_ || bucket != bucket_) {
        bucket_ = bucket;
        open_ = true;
        // Each new bucket reserves three points: low, high and the NaN that lifts the pen. Low and
        // high start at 0, so a stroke always reaches zero, and a record without a value gives a
        // stroke of no length.
        high_ = low_ = 0;
        points_.resize(points_.size() + 3);
    }
    if (value) {
        high_ = std::max(high_, *value);
        low_ = std::min(low_, *value);
        if (inView) {
            inView_.Take(*value);
            inView_.Take(0);
        }
    }
    // Records k * width to (k + 1) * width - 1 share the bucket: its middle is between them.
    const double middle = single ? x : (bucket + 0.5) * bucketWidth_ - 0.5;
    // The bucket's three points are rewritten on every Add, so they always show every value taken
    // so far and no finishing call is needed. With width 4, bucket 2 stands at 2.5 * 4 - 0.5 =
    // 9.5, midway between records 8 and 11.
    const qsizetype at = points_.size() - 3;
    points_[at] = QPointF(middle, low_);
    points_[at + 1] = QPointF(middle, high_);
    points_[at + 2] = QPointF(middle, qQNaN());
}

}  // namespace qalix
