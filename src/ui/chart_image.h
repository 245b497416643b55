// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QSize>

#include "store/record_store.h"
#include "ui/field_plot.h"

namespace qalix {

enum class ImageFormat { Png, Svg };

/// An image of the chart of `setup` over `store`, showing `range` of the x
/// axis, laid out at `size` (pixels as on the screen) with the chart's caption
/// above it, the legend and the axes, on white. A PNG has twice as many pixels
/// each way, so it stays sharp on paper; an SVG is `size` big.
QByteArray ChartImage(const RecordStore& store, const PlotSetup& setup, std::optional<XRange> range, QSize size,
                      char decimalPoint, ImageFormat format);

}  // namespace qalix
