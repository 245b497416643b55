// SPDX-License-Identifier: MIT
#pragma once

#include <limits>
#include <optional>

#include <QList>
#include <QPointF>

namespace qalix {

/// The lowest and highest value taken; low > high while none was.
struct Extent {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    void Take(double value)
    {
        low = value < low ? value : low;
        high = value > high ? value : high;
    }
    bool operator==(const Extent&) const = default;
};

/// The points of one field's line, built place by place from left to right.
/// With a bucket width of 0 every record is a point, and a record without a
/// value a NaN point that breaks the line. Otherwise the places of each
/// bucket of x (k * width up to (k + 1) * width) give at most two points: all
/// of them when there are two or fewer, else the lowest and the highest value,
/// in their order, so no peak is lost. A run of places without a value gives
/// one NaN point. Adding to the last bucket after Finish rewrites its points,
/// so a line built in several calls equals the one built in one.
class LinePoints {
public:
    void Start(double bucketWidth);
    /// The next place: at `x` (not left of the last one), with `value` or none.
    /// `gap`: the line does not join it to the place before. `inView`: the
    /// value counts for the extent of the values on show.
    void Add(double x, const std::optional<double>& value, bool gap, bool inView);
    /// Writes the points of the bucket being filled; Points() holds them all after it.
    void Finish();

    const QList<QPointF>& Points() const { return points_; }
    const Extent& ValuesInView() const { return inView_; }
    double BucketWidth() const { return bucketWidth_; }

private:
    void Break();
    void WriteBucket();

    double bucketWidth_ = 0;
    QList<QPointF> points_;
    Extent inView_;
    // The bucket being filled: its number, where its points start, its places.
    double bucket_ = 0;
    qsizetype bucketStart_ = 0;
    int taken_ = 0;  // places in the bucket; 0: no bucket open
    QPointF first_, second_, lowest_, highest_;
};

/// Bars for more records than a bar each could show, drawn as strokes of a
/// line: each bucket of records (see LinePoints) is one vertical stroke at
/// its middle, from its lowest value (or zero) to its highest (or zero),
/// followed by a NaN point that lifts the pen. Drawn as wide as a bucket,
/// the strokes stand side by side like bars; a bucket of one record is a bar
/// of 0.8 records' width.
class BarStrokes {
public:
    void Start(double bucketWidth);
    /// Record at `x` (a record number) with `value`; none is no bar.
    void Add(double x, const std::optional<double>& value, bool inView);

    const QList<QPointF>& Points() const { return points_; }
    /// How wide a stroke is drawn, in x units.
    double StrokeWidth() const { return bucketWidth_ <= 1 ? 0.8 : bucketWidth_; }
    double BucketWidth() const { return bucketWidth_; }
    /// Includes zero once a bar is in view: bars stand on it.
    const Extent& ValuesInView() const { return inView_; }

private:
    double bucketWidth_ = 1;
    QList<QPointF> points_;
    Extent inView_;
    double bucket_ = 0;
    bool open_ = false;
    double high_ = 0, low_ = 0;
};

}  // namespace qalix
