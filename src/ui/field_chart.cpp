// SPDX-License-Identifier: MIT
#include "ui/field_chart.h"

#include <algorithm>
#include <cmath>

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFontDatabase>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QValueAxis>

#include "decoder/number_text.h"

namespace qalix {

namespace {

const QColor kSeriesColour(0, 90, 190);
// Lines with no more points than this show each point as a dot.
constexpr int kMostDottedPoints = 60;

QFont ChartFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(8.25);
    return font;
}

// 1, 2 or 5 times a power of ten, at least `rough` (> 0).
double NiceStep(double rough)
{
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10 * power;
}

// Round steps over a range with room on both sides of the values.
struct ValueScale {
    double first = 0;  // first step: first * step is the lowest label
    int steps = 1;
    double step = 1;
};

ValueScale NiceScale(double low, double high)
{
    if (!(low <= high) || !std::isfinite(high - low))
        return {0, 5, 0.2};
    if (low == high) {
        // A flat field still sits inside a range, not on its edge.
        const double half = low == 0 ? 1 : std::abs(low) * 0.1;
        low -= half;
        high += half;
    }
    const double margin = (high - low) * 0.05;
    low -= margin;
    high += margin;
    ValueScale scale;
    scale.step = NiceStep((high - low) / 5);
    scale.first = std::floor(low / scale.step);
    scale.steps = static_cast<int>(std::ceil(high / scale.step) - scale.first);
    return scale;
}

// Enough decimals to tell the labels of `step` apart.
int DecimalsFor(double step)
{
    return std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
}

}  // namespace

FieldChart::FieldChart(char decimalPoint, QWidget* parent) : QChartView(new QChart, parent), decimalPoint_(decimalPoint)
{
    // A redraw moves axes and labels; repainting the whole view leaves no piece of the old ones.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Outside the plot the group box shows through, its border included.
    viewport()->setAutoFillBackground(false);
    setStyleSheet("background: transparent");

    QChart* chart = this->chart();
    chart->legend()->hide();
    // The top margin keeps the highest value label below the group box's border,
    // the bottom one the record numbers clear of the "B" box over the corner.
    chart->setMargins(QMargins(2, 10, 2, 10));
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setFont(ChartFont());

    line_ = new QLineSeries;
    QPen pen(kSeriesColour);
    pen.setWidthF(1.5);
    line_->setPen(pen);
    bars_ = new QBarSeries;
    bars_->setBarWidth(0.8);
    chart->addSeries(line_);
    chart->addSeries(bars_);

    recordAxis_ = new QValueAxis;
    recordAxis_->setObjectName("RecordAxis");
    recordAxis_->setLabelFormat("%.0f");
    recordAxis_->setTickType(QValueAxis::TicksDynamic);
    recordAxis_->setTickAnchor(0);
    recordAxis_->setMinorTickCount(0);
    valueAxis_ = new QCategoryAxis;
    valueAxis_->setObjectName("ValueAxis");
    valueAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (QValueAxis* axis : {recordAxis_, static_cast<QValueAxis*>(valueAxis_)}) {
        axis->setLabelsFont(ChartFont());
        axis->setGridLineColor(QColor(225, 225, 225));
    }
    chart->addAxis(recordAxis_, Qt::AlignBottom);
    chart->addAxis(valueAxis_, Qt::AlignLeft);
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{line_, bars_}) {
        series->attachAxis(recordAxis_);
        series->attachAxis(valueAxis_);
    }
}

void FieldChart::Draw(const RecordStore& store, int field, bool bars)
{
    const int count = (field >= 1 && field <= kFieldCount) ? store.RecordCount() : 0;
    const Extent extent = bars ? FillBars(store, field, count) : FillLine(store, field, count);
    drawnField_ = field;
    drawnBars_ = bars;
    drawnExtent_ = extent;
    line_->setVisible(!bars);
    bars_->setVisible(bars);
    SetValueRange(extent);
    SetRecordRange(count);
}

void FieldChart::AppendRecords(const RecordStore& store, int firstNewRecord)
{
    const int count = store.RecordCount();
    if (drawnField_ < 1 || drawnField_ > kFieldCount || firstNewRecord < 1 || firstNewRecord > count)
        return;
    // A short line shows its points as dots, which only a whole drawing sets up.
    if ((!drawnBars_ && count <= kMostDottedPoints) || (drawnBars_ && bars_->count() == 0)) {
        Draw(store, drawnField_, drawnBars_);
        return;
    }
    const Extent before = drawnExtent_;
    QList<QPointF> points;
    QList<qreal> heights;
    for (int r = firstNewRecord; r <= count; ++r) {
        const std::optional<double>& value = store.Record(r).Value(drawnField_);
        if (value)
            drawnExtent_ = {std::min(drawnExtent_.low, *value), std::max(drawnExtent_.high, *value)};
        points.append(QPointF(r, value.value_or(qQNaN())));
        heights.append(value.value_or(0));
    }
    if (drawnBars_) {
        drawnExtent_ = {std::min(drawnExtent_.low, 0.0), std::max(drawnExtent_.high, 0.0)};
        bars_->barSets().at(0)->append(heights);
    } else {
        // One replacement lays the line out once; each appended point would lay it out anew.
        line_->setPointsVisible(false);
        line_->replace(line_->points() + points);
    }
    if (drawnExtent_.low != before.low || drawnExtent_.high != before.high)
        SetValueRange(drawnExtent_);
    SetRecordRange(count);
}

FieldChart::Extent FieldChart::FillLine(const RecordStore& store, int field, int count)
{
    Extent extent;
    QList<QPointF> points;
    points.reserve(count);
    QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> hidden;
    for (int r = 1; r <= count; ++r) {
        if (const std::optional<double>& value = store.Record(r).Value(field)) {
            extent = {std::min(extent.low, *value), std::max(extent.high, *value)};
            points.append(QPointF(r, *value));
        } else {
            points.append(QPointF(r, qQNaN()));  // breaks the line
            // A dot at no place would be drawn from NaN coordinates.
            hidden[r - 1][QXYSeries::PointConfiguration::Visibility] = false;
        }
    }
    bars_->clear();
    line_->clearPointsConfiguration();
    line_->replace(points);
    line_->setPointsVisible(count <= kMostDottedPoints);
    if (count <= kMostDottedPoints)
        line_->setPointsConfiguration(hidden);
    return extent;
}

FieldChart::Extent FieldChart::FillBars(const RecordStore& store, int field, int count)
{
    Extent extent;
    // Bar n stands at x = n on the record axis, so slot 0 is a filler left of
    // the axis range and the labels read as record numbers.
    QList<qreal> heights;
    heights.reserve(count + 1);
    heights.append(0);
    for (int r = 1; r <= count; ++r) {
        const std::optional<double>& value = store.Record(r).Value(field);
        if (value)
            extent = {std::min(extent.low, *value), std::max(extent.high, *value)};
        heights.append(value.value_or(0));  // no value: no bar
    }
    if (count > 0)
        extent = {std::min(extent.low, 0.0), std::max(extent.high, 0.0)};  // bars stand on zero
    line_->clear();
    bars_->clear();
    auto* set = new QBarSet(QString());
    set->setColor(kSeriesColour);
    set->setBorderColor(kSeriesColour);
    set->append(heights);
    bars_->append(set);
    return extent;
}

void FieldChart::SetValueRange(Extent extent)
{
    const ValueScale scale = NiceScale(extent.low, extent.high);
    const int decimals = DecimalsFor(scale.step);
    for (const QString& label : valueAxis_->categoriesLabels())
        valueAxis_->remove(label);
    // Each label stands at the upper end of its category; the first category
    // lies below the range, so its label marks the range's lowest value.
    valueAxis_->setStartValue((scale.first - 1) * scale.step);
    for (int k = 0; k <= scale.steps; ++k) {
        const double value = (scale.first + k) * scale.step + 0.0;  // no "-0"
        valueAxis_->append(QString::fromStdString(PatternText(value, decimals, decimalPoint_)), value);
    }
    valueAxis_->setRange(scale.first * scale.step, (scale.first + scale.steps) * scale.step);
}

void FieldChart::SetRecordRange(int count)
{
    // With no record, no tick falls inside the range: there is no record number to show.
    recordAxis_->setTickInterval(count > 0 ? NiceStep(std::max(count / 10.0, 1.0)) : 2);
    recordAxis_->setRange(0.5, std::max(count, 1) + 0.5);
}

}  // namespace qalix
