// SPDX-License-Identifier: MIT
#include "ui/chart_decimation.h"

#include <algorithm>
#include <cmath>

namespace qalix {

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
            Break(x);
        }
        return;
    }
    if (gap)
        Break(points_.isEmpty() ? x : points_.last().x());
    if (inView)
        inView_.Take(*value);
    const QPointF point(x, *value);
    if (bucketWidth_ == 0) {
        points_.append(point);
        return;
    }
    const double bucket = std::floor(x / bucketWidth_);
    if (taken_ == 0 || bucket != bucket_) {
        bucket_ = bucket;
        bucketStart_ = points_.size();
        taken_ = 0;
    }
    if (taken_ == 0) {
        first_ = lowest_ = highest_ = point;
    } else {
        if (taken_ == 1)
            second_ = point;
        if (point.y() < lowest_.y())
            lowest_ = point;
        if (point.y() > highest_.y())
            highest_ = point;
    }
    ++taken_;
    WriteBucket();
}

void LinePoints::Break(double x)
{
    taken_ = 0;
    if (!points_.isEmpty() && !qIsNaN(points_.last().y()))
        points_.append(QPointF(x, qQNaN()));
}

void LinePoints::WriteBucket()
{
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

void BarOutline::Start(double bucketWidth)
{
    bucketWidth_ = bucketWidth;
    upper_.clear();
    lower_.clear();
    inView_ = {};
    open_ = false;
}

void BarOutline::Add(double x, const std::optional<double>& value, bool inView)
{
    const bool single = bucketWidth_ <= 1;
    const double bucket = single ? x : std::floor(x / bucketWidth_);
    if (!open_ || bucket != bucket_) {
        bucket_ = bucket;
        open_ = true;
        high_ = low_ = 0;
        upper_.resize(upper_.size() + 4);
        lower_.resize(lower_.size() + 4);
    }
    if (value) {
        high_ = std::max(high_, *value);
        low_ = std::min(low_, *value);
        if (inView) {
            inView_.Take(*value);
            inView_.Take(0);
        }
    }
    const double left = single ? x - 0.4 : bucket * bucketWidth_ - 0.5;
    const double right = single ? x + 0.4 : (bucket + 1) * bucketWidth_ - 0.5;
    const qsizetype at = upper_.size() - 4;
    upper_[at] = lower_[at] = QPointF(left, 0);
    upper_[at + 1] = QPointF(left, high_);
    upper_[at + 2] = QPointF(right, high_);
    lower_[at + 1] = QPointF(left, low_);
    lower_[at + 2] = QPointF(right, low_);
    upper_[at + 3] = lower_[at + 3] = QPointF(right, 0);
}

}  // namespace qalix
