// SPDX-License-Identifier: MIT
// FieldPlot's axes, legend and title: what names the points.
#include "ui/field_plot.h"

#include <algorithm>

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include "decoder/field_catalogue.h"
#include "decoder/number_text.h"
#include "ui/chart_scales.h"

namespace qalix {

namespace {

// The time axis gets a label for about this many pixels.
constexpr double kPixelsPerTimeLabel = 110;

// Trimmed captions serve the legend and titles of several fields; the title of a single field
// keeps its caption untrimmed (see Caption).
QString TrimmedCaption(int field)
{
    return QString::fromLatin1(Field(field).caption).trimmed();
}

// Fields of one unit share an axis. A field without a unit has a scale of its
// own; the battery's degrees are written "dec C" but are the panels' "deg C".
QString UnitKey(int field)
{
    // Example: two fields in "V" both get the key "V" and share one axis, while a unitless field 7
    // gets "#7", a key that differs for each unitless field.
    const QString unit = QString::fromLatin1(Field(field).unit);
    if (unit.isEmpty())
        return QStringLiteral("#%1").arg(field);
    return unit == "dec C" ? QStringLiteral("deg C") : unit;
}

// Example: a caption "Temp " in "deg C" gives "Temp (deg C)"; a unitless field gets its trimmed
// caption alone.
QString LegendName(int field)
{
    const QString unit = QString::fromLatin1(Field(field).unit);
    return unit.isEmpty() ? TrimmedCaption(field) : QStringLiteral("%1 (%2)").arg(TrimmedCaption(field), unit);
}

}  // namespace

// Puts the bottom axis for the current kind of x (times or record numbers) on the chart in place
// of the other one. Every series is attached to it again because removing an axis detaches it from
// the series. When it is already there, nothing changes.
void FieldPlot::PlaceXAxis()
{
    QValueAxis* wanted = places_.ByTime() ? timeAxis_ : recordAxis_;
    QValueAxis* other = places_.ByTime() ? recordAxis_ : timeAxis_;
    if (chart_->axes(Qt::Horizontal).contains(wanted))
        return;
    chart_->removeAxis(other);
    chart_->addAxis(wanted, Qt::AlignBottom);
    for (QAbstractSeries* series : chart_->series())
        series->attachAxis(wanted);
}

// Each field's unit key is looked up among the keys met so far: a match gives that key's index as
// the field's axis, and a new key opens the next axis. Example: units V, A, V give axes 0, 1, 0
// and two axes in use. With bars no key is gathered, so every trace stays on axis 0 and one axis
// is in use.
void FieldPlot::AssignValueAxes()
{
    std::array<int, kMostFields> axisOf{};
    std::vector<QString> units;
    if (!setup_.bars) {
        for (std::size_t i = 0; i < setup_.fields.size(); ++i) {
            const QString unit = UnitKey(setup_.fields[i]);
            auto found = std::find(units.begin(), units.end(), unit);
            axisOf[i] = static_cast<int>(found - units.begin());
            if (found == units.end())
                units.push_back(unit);
        }
    }
    const int axesInUse = std::max(static_cast<int>(units.size()), 1);
    // Axis 0 stays on the chart. Axes 1 to axesInUse-1 go on the right and the rest come off;
    // comparing with the chart's vertical axes adds or removes one only on a change.
    for (int k = 1; k < kMostFields; ++k) {
        QCategoryAxis* axis = valueAxes_[static_cast<std::size_t>(k)];
        const bool wanted = k < axesInUse;
        if (wanted == chart_->axes(Qt::Vertical).contains(axis))
            continue;
        if (wanted)
            chart_->addAxis(axis, Qt::AlignRight);
        else
            chart_->removeAxis(axis);
    }
    // This covers all kMostFields lines, the unused ones too, which go on axis 0 through axisOf's
    // zero start. A line's old vertical axis is detached before the new one is attached, so it has
    // only one.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        QCategoryAxis* axis = valueAxes_[static_cast<std::size_t>(axisOf[i])];
        if (lines_[i]->attachedAxes().contains(axis))
            continue;
        for (QAbstractAxis* attached : lines_[i]->attachedAxes())
            if (attached->orientation() == Qt::Vertical)
                lines_[i]->detachAxis(attached);
        lines_[i]->attachAxis(axis);
    }
    // Each further axis takes the colour of the first field it serves.
    for (int k = 1; k < axesInUse; ++k) {
        // Axes are numbered in the order their units first appear, so the lowest trace on axis k
        // always exists. For V, A, V, axis 1 takes trace 1's colour.
        const int trace = static_cast<int>(std::find(axisOf.begin(), axisOf.end(), k) - axisOf.begin());
        QCategoryAxis* axis = valueAxes_[static_cast<std::size_t>(k)];
        axis->setLabelsColor(TraceColour(trace));
        axis->setLinePenColor(TraceColour(trace));
    }
    // SetValueRanges and HitAt read these, so they are kept only after the chart matches them.
    axisOf_ = axisOf;
    axesInUse_ = axesInUse;
}

// Classic bars, or bars without a field, take barValues_; bars of many records take the strokes'
// values. For lines, the low and high of every trace in view are merged into the extent of its
// axis. Only the axes in use get a range.
void FieldPlot::SetValueRanges()
{
    std::array<Extent, kMostFields> extents{};
    if (setup_.bars) {
        extents[0] = ClassicBars() || setup_.fields.empty() ? barValues_ : strokes_.ValuesInView();
    } else {
        for (std::size_t i = 0; i < setup_.fields.size(); ++i) {
            Extent& extent = extents[static_cast<std::size_t>(axisOf_[i])];
            const Extent& values = traces_[i].ValuesInView();
            extent.low = std::min(extent.low, values.low);
            extent.high = std::max(extent.high, values.high);
        }
    }
    for (int k = 0; k < axesInUse_; ++k)
        SetValueRange(valueAxes_[static_cast<std::size_t>(k)], extents[static_cast<std::size_t>(k)]);
}

// The range runs from first*step to (first+steps)*step. Example: first -1, steps 4, step 0.5 give
// -0.5 to 1.5, labels at -0.5, 0, 0.5, 1 and 1.5, and a start at -1. The early return compares the
// label count and both ends.
void FieldPlot::SetValueRange(QCategoryAxis* axis, Extent extent)
{
    const ValueScale scale = NiceScale(extent.low, extent.high);
    const double low = scale.first * scale.step;
    const double high = (scale.first + scale.steps) * scale.step;
    if (axis->count() == scale.steps + 1 && axis->min() == low && axis->max() == high)
        return;  // the same labels: a new record within the range changes nothing
    const int decimals = DecimalsFor(scale.step);
    // Categories are only appended below, so the old labels must go first or they would pile up.
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    // Each label stands at the upper end of its category; the first category
    // lies below the range, so its label marks the range's lowest value.
    axis->setStartValue((scale.first - 1) * scale.step);
    for (int k = 0; k <= scale.steps; ++k) {
        const double value = (scale.first + k) * scale.step + 0.0;  // no "-0"
        axis->append(QString::fromStdString(PatternText(value, decimals, decimalPoint_)), value);
    }
    axis->setRange(low, high);
}

void FieldPlot::SetXRange(XRange view)
{
    // The ticks come to about ten across the view, at least one record apart, rounded by NiceStep.
    if (!places_.ByTime()) {
        // With no record, no tick falls inside the range: there is no record number to show.
        const double span = view.second - view.first;
        recordAxis_->setTickInterval(places_.Seen() > 0 ? NiceStep(std::max(span / 10.0, 1.0)) : 2);
        recordAxis_->setRange(view.first, view.second);
        return;
    }
    // Before the chart is laid out, the plot area has no width and the column count stands in.
    // Example: 550 pixels ask for 5 labels, and any width asks for at least 2.
    const double width = chart_->plotArea().width() > 0 ? chart_->plotArea().width() : columns_;
    // Without a record there is no time to name.
    const std::vector<TimeLabel> labels =
        places_.Size() == 0 ? std::vector<TimeLabel>()
                            : TimeLabels(view.first, view.second, std::max(2, static_cast<int>(width / kPixelsPerTimeLabel)));
    for (const QString& label : timeAxis_->categoriesLabels())
        timeAxis_->remove(label);
    // The start lies one view width before the view, so the first label's category begins outside
    // it, whatever time that label has.
    timeAxis_->setStartValue(view.first - (view.second - view.first));
    for (const TimeLabel& label : labels)
        timeAxis_->append(QString::fromStdString(label.text), label.at);
    timeAxis_->setRange(view.first, view.second);
}

void FieldPlot::UpdateLegend()
{
    // Lines get a legend for several fields, or for one when alwaysLegend_ is set. Bars get one
    // only when alwaysLegend_ is set.
    const bool shown = !setup_.bars && (setup_.fields.size() > 1 || (alwaysLegend_ && !setup_.fields.empty()));
    for (std::size_t i = 0; i < lines_.size(); ++i)
        lines_[i]->setName(i < setup_.fields.size() ? LegendName(setup_.fields[i]) : QString());
    if (setup_.bars && !setup_.fields.empty()) {
        const QString name = LegendName(setup_.fields.back());
        // The bar set is named only when one exists.
        if (!bars_->barSets().isEmpty())
            bars_->barSets().at(0)->setLabel(name);
        barStrokes_->setName(name);
    }
    const bool barLegend = setup_.bars && alwaysLegend_ && !setup_.fields.empty();
    chart_->legend()->setVisible(shown || barLegend);
    for (QLegendMarker* marker : chart_->legend()->markers()) {
        QAbstractSeries* series = marker->series();
        marker->setVisible(series->isVisible() && !marker->label().isEmpty());
    }
}

void FieldPlot::ShowLegendAlways()
{
    alwaysLegend_ = true;
    UpdateLegend();
}

QString FieldPlot::Caption() const
{
    // Records are counted as left out only on a time axis. Example: fields "A" and "B" with 3
    // records left out give "A, B (3 records without a reception time left out)". Bars name only
    // the last field.
    if (setup_.fields.empty())
        return {};
    const int left = places_.ByTime() ? places_.LeftOut() : 0;
    if (setup_.fields.size() == 1 && left == 0)
        return QString::fromLatin1(Field(setup_.fields[0]).caption);  // as it stands, trailing blanks too
    QStringList captions;
    for (int field : setup_.bars ? std::vector<int>{setup_.fields.back()} : setup_.fields)
        captions << TrimmedCaption(field);
    QString caption = captions.join(", ");
    if (left > 0)
        caption += left == 1 ? QStringLiteral(" (1 record without a reception time left out)")
                             : QStringLiteral(" (%1 records without a reception time left out)").arg(left);
    return caption;
}

}  // namespace qalix
