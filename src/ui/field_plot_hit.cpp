// SPDX-License-Identifier: MIT
// FieldPlot's answer to the pointer: the record drawn under it.
#include "ui/field_plot.h"

#include <cmath>

#include <QCategoryAxis>
#include <QChart>

namespace qalix {

namespace {

// How near the pointer must come to a point, in pixels.
constexpr double kHitDistance = 8;

}  // namespace

std::optional<PlotHit> FieldPlot::HitAt(QPointF position) const
{
    // Nothing is hit without a store or a field, before the plot is laid out, or when the pointer
    // is more than kHitDistance pixels outside the plot.
    const QRectF plot = chart_->plotArea();
    if (!store_ || setup_.fields.empty() || plot.width() <= 0 ||
        !plot.adjusted(-kHitDistance, -kHitDistance, kHitDistance, kHitDistance).contains(position))
        return std::nullopt;
    const XRange view = Range();
    // Example: a view of 0 to 1000 over 500 pixels gives 2 units per pixel, so a pointer 100
    // pixels right of the plot's left edge gives x = 200. pixelX maps a place back to pixels.
    const double unitsPerPixel = (view.second - view.first) / plot.width();
    const double x = view.first + (position.x() - plot.left()) * unitsPerPixel;
    auto pixelX = [&](int p) { return plot.left() + (places_.X(p) - view.first) / unitsPerPixel; };

    if (setup_.bars) {
        // The bar under the pointer: nearest in x, the tallest of those in one pixel column.
        const int field = setup_.fields.back();
        const int trace = BarTrace();
        // Half a record each side finds a bar when zoomed far in; two pixels' worth does so when
        // zoomed out.
        const double reach = std::max(0.5, 2 * unitsPerPixel);
        std::optional<PlotHit> best;
        double bestColumn = 0, bestHeight = -1;
        for (int p = places_.FirstFrom(x - reach); p < places_.FirstAfter(x + reach); ++p) {
            const std::optional<double> value = ValueAt(p, trace);
            if (!value)
                continue;
            const double column = std::round(std::abs(pixelX(p) - position.x()));
            // The smallest rounded pixel distance wins. A tie goes to the larger absolute value,
            // which is the tallest bar drawn in that column.
            if (!best || column < bestColumn || (column == bestColumn && std::abs(*value) > bestHeight)) {
                best = PlotHit{places_.Record(p), field};
                bestColumn = column;
                bestHeight = std::abs(*value);
            }
        }
        return best;
    }
    std::optional<PlotHit> best;
    // A point counts within a circle of kHitDistance pixels (64 squared pixels) and the nearest
    // one over all traces wins. Because of <=, a later trace wins an equal distance.
    double bestDistance = kHitDistance * kHitDistance;
    const double reach = kHitDistance * unitsPerPixel;
    for (std::size_t i = 0; i < setup_.fields.size(); ++i) {
        const QCategoryAxis* axis = valueAxes_[static_cast<std::size_t>(axisOf_[i])];
        // Each trace is scaled by its own axis, so traces with different units are measured in
        // pixels alike.
        const double pixelsPerValue = plot.height() / (axis->max() - axis->min());
        for (int p = places_.FirstFrom(x - reach); p < places_.FirstAfter(x + reach); ++p) {
            const std::optional<double> value = ValueAt(p, static_cast<int>(i));
            if (!value)
                continue;
            const double dx = pixelX(p) - position.x();
            const double dy = plot.bottom() - (*value - axis->min()) * pixelsPerValue - position.y();
            if (dx * dx + dy * dy <= bestDistance) {
                bestDistance = dx * dx + dy * dy;
                best = PlotHit{places_.Record(p), setup_.fields[i]};
            }
        }
    }
    return best;
}

}  // namespace qalix
