// SPDX-License-Identifier: MIT
#include "ui/field_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontDatabase>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QValueAxis>

namespace qalix {

namespace {

const QColor kSeriesColour(0, 90, 190);

QFont ChartFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(8.25);
    return font;
}

// 1, 2 or 5 times a power of ten, at least `rough`.
double NiceStep(double rough)
{
    if (rough <= 1)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10 * power;
}

}  // namespace

FieldChart::FieldChart(QWidget* parent) : QChartView(new QChart, parent)
{
    QChart* chart = this->chart();
    chart->legend()->hide();
    // The bottom margin keeps the record numbers clear of the "B" box over the corner.
    chart->setMargins(QMargins(2, 2, 2, 10));
    chart->setBackgroundRoundness(0);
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
    valueAxis_ = new QValueAxis;
    valueAxis_->setObjectName("ValueAxis");
    valueAxis_->setLabelFormat("%g");
    for (QValueAxis* axis : {recordAxis_, valueAxis_}) {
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

    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    QList<QPointF> points;
    QList<qreal> heights;
    if (bars) {
        // Bar n stands at x = n on the record axis, so slot 0 is a filler
        // left of the axis range and the labels read as record numbers.
        heights.reserve(count + 1);
        heights.append(0);
        low = high = 0;
    } else {
        points.reserve(count);
    }
    for (int r = 1; r <= count; ++r) {
        const std::optional<double>& value = store.Record(r).Value(field);
        if (value) {
            low = std::min(low, *value);
            high = std::max(high, *value);
        }
        if (bars)
            heights.append(value.value_or(0));  // no value: no bar
        else if (value)
            points.append(QPointF(r, *value));
        else
            points.append(QPointF(r, qQNaN()));  // breaks the line
    }

    line_->setPointsVisible(count <= 60);
    line_->replace(points);
    bars_->clear();
    if (bars) {
        auto* set = new QBarSet(QString());
        set->setColor(kSeriesColour);
        set->setBorderColor(kSeriesColour);
        set->append(heights);
        bars_->append(set);
    }
    line_->setVisible(!bars);
    bars_->setVisible(bars);

    if (!(low <= high)) {
        low = 0;
        high = 1;
    } else if (low == high) {
        low -= 1;
        high += 1;
    }
    valueAxis_->setRange(low, high);
    valueAxis_->applyNiceNumbers();
    recordAxis_->setTickInterval(NiceStep(count / 10.0));
    recordAxis_->setRange(0.5, std::max(count, 1) + 0.5);
}

}  // namespace qalix
