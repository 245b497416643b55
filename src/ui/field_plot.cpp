// SPDX-License-Identifier: MIT
// FieldPlot: its series, and the gathering and drawing of the points in view.
#include "ui/field_plot.h"

#include <algorithm>
#include <tuple>

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFontDatabase>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QValueAxis>

#include "ui/chart_scales.h"

namespace qalix {

namespace {

// The first colour is the one of the window's single chart.
const std::array<QColor, FieldPlot::kMostFields> kTraceColours = {
    QColor(0, 90, 190), QColor(200, 60, 20), QColor(20, 140, 60), QColor(140, 60, 170)};
const QColor kGridColour(225, 225, 225);
constexpr double kLineWidth = 1.5;
// Lines with no more points than this show each point as a dot.
constexpr int kMostDottedPoints = 60;

QFont ChartFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(8.25);
    return font;
}

void SetDots(QLineSeries* series, const QList<QPointF>& points)
{
    // Each change of a series lays out all its points again: only what changes is set.
    if (!series->pointsConfiguration().isEmpty())
        series->clearPointsConfiguration();
    series->replace(points);
    const bool dotted = points.size() <= kMostDottedPoints;
    if (series->pointsVisible() != dotted)
        series->setPointsVisible(dotted);
    if (!dotted)
        return;
    // A dot at no place would be drawn from NaN coordinates.
    QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> hidden;
    for (qsizetype i = 0; i < points.size(); ++i)
        if (qIsNaN(points[i].y()))
            hidden[static_cast<int>(i)][QXYSeries::PointConfiguration::Visibility] = false;
    series->setPointsConfiguration(hidden);
}

QLineSeries* NewLine(const QColor& colour)
{
    auto* line = new QLineSeries;
    QPen pen(colour);
    pen.setWidthF(kLineWidth);
    line->setPen(pen);
    return line;
}

}  // namespace

QColor FieldPlot::TraceColour(int index)
{
    return kTraceColours[static_cast<std::size_t>(std::clamp(index, 0, kMostFields - 1))];
}

FieldPlot::FieldPlot(QChart* chart, char decimalPoint) : chart_(chart), decimalPoint_(decimalPoint)
{
    chart->legend()->hide();
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setFont(ChartFont());
    // The top margin keeps the highest value label below the group box's border,
    // the bottom one the record numbers clear of the "B" box over the corner.
    chart->setMargins(QMargins(2, 10, 2, 10));
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setFont(ChartFont());

    for (int i = 0; i < kMostFields; ++i)
        lines_[static_cast<std::size_t>(i)] = NewLine(TraceColour(i));
    bars_ = new QBarSeries;
    bars_->setBarWidth(0.8);
    barStrokes_ = new QLineSeries;
    barStrokes_->setVisible(false);
    chart->addSeries(lines_[0]);
    chart->addSeries(bars_);
    for (int i = 1; i < kMostFields; ++i) {
        chart->addSeries(lines_[static_cast<std::size_t>(i)]);
        lines_[static_cast<std::size_t>(i)]->setVisible(false);
    }
    chart->addSeries(barStrokes_);

    recordAxis_ = new QValueAxis;
    recordAxis_->setObjectName("RecordAxis");
    recordAxis_->setLabelFormat("%.0f");
    recordAxis_->setTickType(QValueAxis::TicksDynamic);
    recordAxis_->setTickAnchor(0);
    recordAxis_->setMinorTickCount(0);
    timeAxis_ = new QCategoryAxis;
    timeAxis_->setObjectName("TimeAxis");
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    timeAxis_->setTitleText("UTC");
    QFont titleFont = ChartFont();
    titleFont.setBold(false);
    timeAxis_->setTitleFont(titleFont);
    for (int k = 0; k < kMostFields; ++k) {
        auto* axis = new QCategoryAxis;  // labels of its own, with the boxes' decimal separator
        axis->setObjectName(k == 0 ? QStringLiteral("ValueAxis") : QStringLiteral("ValueAxis%1").arg(k + 1));
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        if (k > 0) {
            axis->setGridLineVisible(false);
            axis->setLinePenColor(TraceColour(k));
        }
        valueAxes_[static_cast<std::size_t>(k)] = axis;
    }
    for (QValueAxis* axis : {recordAxis_, static_cast<QValueAxis*>(timeAxis_), static_cast<QValueAxis*>(valueAxes_[0]),
                             static_cast<QValueAxis*>(valueAxes_[1]), static_cast<QValueAxis*>(valueAxes_[2]),
                             static_cast<QValueAxis*>(valueAxes_[3])}) {
        axis->setLabelsFont(ChartFont());
        axis->setGridLineColor(kGridColour);
    }
    chart->addAxis(recordAxis_, Qt::AlignBottom);
    chart->addAxis(valueAxes_[0], Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(recordAxis_);
        series->attachAxis(valueAxes_[0]);
    }
    plotAreaWatch_ = QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { FitStrokeWidth(); });
}

FieldPlot::~FieldPlot()
{
    QObject::disconnect(plotAreaWatch_);
    // Axes taken off the chart are ours.
    const QList<QAbstractAxis*> onChart = chart_->axes();
    if (!onChart.contains(recordAxis_))
        delete recordAxis_;
    if (!onChart.contains(timeAxis_))
        delete timeAxis_;
    for (QCategoryAxis* axis : valueAxes_)
        if (!onChart.contains(axis))
            delete axis;
}

void FieldPlot::Draw(const RecordStore& store, const PlotSetup& setup, std::optional<XRange> range, int columns)
{
    store_ = &store;
    setup_ = setup;
    setup_.fields.erase(std::remove_if(setup_.fields.begin(), setup_.fields.end(),
                                       [](int f) { return f < 1 || f > kFieldCount; }),
                        setup_.fields.end());
    if (setup_.fields.size() > static_cast<std::size_t>(kMostFields))
        setup_.fields.erase(setup_.fields.begin(), setup_.fields.end() - kMostFields);
    columns_ = std::max(columns, 1);
    range_ = range;
    if (setup_.fields.empty())
        places_.Build(RecordStore(0), setup_.ByTime());
    else
        places_.Build(store, setup_.ByTime());
    TakeValues(0);
    PlaceXAxis();
    AssignValueAxes();
    Fill();
    UpdateLegend();
}

void FieldPlot::ShowRange(std::optional<XRange> range)
{
    range_ = range;
    Fill();
}

void FieldPlot::SetColumns(int columns)
{
    columns = std::max(columns, 1);
    const XRange view = Range();
    const auto buckets = [&] {
        return std::tuple(ClassicBars(), LineBucketWidth(view), BucketWidth(view.second - view.first, columns_, 1));
    };
    const auto before = buckets();
    columns_ = columns;
    if (store_ && buckets() != before)
        Fill();
}

bool FieldPlot::ClassicBars() const
{
    return setup_.bars && BucketWidth(static_cast<double>(places_.Seen()), columns_, 1) == 1;
}

double FieldPlot::LineBucketWidth(XRange range) const
{
    const double span = range.second - range.first;
    if (places_.ByTime())
        return BucketWidth(span, columns_, 1);
    // Over record numbers a bucket of one record is every point, as on the first chart.
    const double width = BucketWidth(span, columns_, 1);
    return width == 1 ? 0 : width;
}

void FieldPlot::TakeValues(int firstPlace)
{
    // One pass over the store's records, which are large and scattered; the
    // zooms that follow read these instead.
    for (std::size_t i = 0; i < values_.size(); ++i) {
        std::vector<double>& values = values_[i];
        values.resize(static_cast<std::size_t>(firstPlace));
        if (i >= setup_.fields.size())
            continue;
        if (firstPlace == 0)
            values.reserve(static_cast<std::size_t>(places_.Size()));
        for (int p = firstPlace; p < places_.Size(); ++p)
            values.push_back(store_->Record(places_.Record(p)).Value(setup_.fields[i]).value_or(qQNaN()));
    }
}

std::optional<double> FieldPlot::ValueAt(int place, int trace) const
{
    const double value = values_[static_cast<std::size_t>(trace)][static_cast<std::size_t>(place)];
    return qIsNaN(value) ? std::nullopt : std::optional(value);
}

int FieldPlot::BarTrace() const
{
    return static_cast<int>(setup_.fields.size()) - 1;
}

void FieldPlot::Fill()
{
    const XRange view = Range();
    placesInView_ = places_.FirstAfter(view.second) - places_.FirstFrom(view.first);
    const int shown = setup_.bars ? 0 : static_cast<int>(setup_.fields.size());
    for (int i = 0; i < kMostFields; ++i) {
        if (i < shown)
            GatherLine(i, view);
        else
            traces_[static_cast<std::size_t>(i)].Start(0);
    }
    const bool classic = ClassicBars() || (setup_.bars && setup_.fields.empty());
    if (setup_.bars && classic)
        GatherBars(view);
    strokes_.Start(1);
    if (setup_.bars && !classic)
        GatherStrokes(view);
    Present(view);
    for (int i = 0; i < kMostFields; ++i)
        lines_[static_cast<std::size_t>(i)]->setVisible(i == 0 ? !setup_.bars : i < shown);
    bars_->setVisible(setup_.bars && classic);
    barStrokes_->setVisible(setup_.bars && !classic);
}

void FieldPlot::Present(XRange view)
{
    // Every change of a series or an axis lays out the series' points anew:
    // the series are emptied, the axes set, and only then the points put in.
    for (QLineSeries* series : {lines_[0], lines_[1], lines_[2], lines_[3], barStrokes_})
        if (series->count() > 0)
            series->clear();
    if (!setup_.bars || !ClassicBars())
        bars_->clear();
    SetValueRanges();
    SetXRange(view);
    for (int i = 0; i < kMostFields; ++i)
        ShowLine(i);
    ShowStrokes();
    if (setup_.bars && (ClassicBars() || setup_.fields.empty()))
        ShowBars();
}

void FieldPlot::GatherLine(int trace, XRange view)
{
    LinePoints& points = traces_[static_cast<std::size_t>(trace)];
    points.Start(LineBucketWidth(view));
    const int firstInView = places_.FirstFrom(view.first);
    const int endOfView = places_.FirstAfter(view.second);
    // One place on each side beyond the view, so the line runs to its edges.
    const int from = std::max(firstInView - 1, 0);
    const int to = std::min(endOfView + 1, places_.Size());
    for (int p = from; p < to; ++p)
        points.Add(places_.X(p), ValueAt(p, trace), p > from && places_.GapBefore(p), p >= firstInView && p < endOfView);
    points.Finish();
}

void FieldPlot::ShowLine(int trace)
{
    QLineSeries* line = lines_[static_cast<std::size_t>(trace)];
    // A line of more records than the chart has pixel columns is drawn one
    // pixel wide: as dense it looks the same, and is drawn many times faster.
    const bool shown = !setup_.bars && trace < static_cast<int>(setup_.fields.size());
    QPen pen = line->pen();
    pen.setWidthF(shown && placesInView_ > 2 * columns_ ? 1.0 : kLineWidth);
    if (pen != line->pen())
        line->setPen(pen);
    SetDots(line, traces_[static_cast<std::size_t>(trace)].Points());
}

void FieldPlot::GatherBars(XRange view)
{
    barValues_ = {};
    const int count = setup_.fields.empty() ? 0 : places_.Size();
    // Bar n stands at x = n on the record axis, so slot 0 is a filler left of
    // the axis range and the labels read as record numbers.
    barHeights_.clear();
    barHeights_.reserve(count + 1);
    barHeights_.append(0);
    for (int p = 0; p < count; ++p) {
        const std::optional<double> value = ValueAt(p, BarTrace());
        if (value && places_.X(p) >= view.first && places_.X(p) <= view.second) {
            barValues_.Take(*value);
            barValues_.Take(0);  // bars stand on zero
        }
        barHeights_.append(value.value_or(0));  // no value: no bar
    }
}

void FieldPlot::ShowBars()
{
    bars_->clear();
    auto* set = new QBarSet(QString());
    set->setColor(BarColour());
    set->setBorderColor(BarColour());
    set->append(barHeights_);
    bars_->append(set);
}

void FieldPlot::GatherStrokes(XRange view)
{
    strokes_.Start(BucketWidth(view.second - view.first, columns_, 1));
    const int firstInView = places_.FirstFrom(view.first);
    const int endOfView = places_.FirstAfter(view.second);
    for (int p = std::max(firstInView - 1, 0); p < std::min(endOfView + 1, places_.Size()); ++p)
        strokes_.Add(places_.X(p), ValueAt(p, BarTrace()), p >= firstInView && p < endOfView);
}

void FieldPlot::ShowStrokes()
{
    FitStrokeWidth();
    barStrokes_->replace(strokes_.Points());
}

void FieldPlot::FitStrokeWidth()
{
    if (strokes_.Points().isEmpty())
        return;
    const XRange view = Range();
    const double width = chart_->plotArea().width() > 0 ? chart_->plotArea().width() : columns_;
    QPen pen(BarColour());
    pen.setCapStyle(Qt::FlatCap);
    pen.setWidthF(std::max(1.0, strokes_.StrokeWidth() * width / (view.second - view.first)));
    if (pen != barStrokes_->pen())
        barStrokes_->setPen(pen);
}

QColor FieldPlot::BarColour() const
{
    // The bars are the last field's, in its line's colour.
    return TraceColour(std::max(BarTrace(), 0));
}

void FieldPlot::Append(int firstNew)
{
    if (!store_ || setup_.fields.empty())
        return;
    const int firstPlace = places_.Size();
    const bool classic = ClassicBars();
    if (!places_.Extend(*store_, firstNew)) {
        Draw(*store_, setup_, range_, columns_);
        return;
    }
    TakeValues(firstPlace);
    if (firstPlace == places_.Size() && !range_) {
        SetXRange(Range());  // the record axis counts the records also without a place
        return;
    }
    if (range_) {
        if (firstPlace < places_.Size() && places_.X(firstPlace) <= range_->second)
            Fill();
        return;
    }
    const XRange view = Range();
    const bool sameBuckets = setup_.bars ? classic == ClassicBars() &&
                                               (classic || BucketWidth(view.second - view.first, columns_, 1) == strokes_.BucketWidth())
                                         : LineBucketWidth(view) == traces_[0].BucketWidth();
    if (!sameBuckets) {
        Fill();
        return;
    }
    AppendInView(firstPlace, view);
}

void FieldPlot::AppendInView(int firstPlace, XRange view)
{
    placesInView_ = places_.Size();
    if (!setup_.bars) {
        for (std::size_t i = 0; i < setup_.fields.size(); ++i) {
            for (int p = firstPlace; p < places_.Size(); ++p)
                traces_[i].Add(places_.X(p), ValueAt(p, static_cast<int>(i)), places_.GapBefore(p), true);
            traces_[i].Finish();
        }
        Present(view);
        return;
    }
    if (!ClassicBars()) {
        for (int p = firstPlace; p < places_.Size(); ++p)
            strokes_.Add(places_.X(p), ValueAt(p, BarTrace()), true);
        Present(view);
        return;
    }
    // A few hundred bars at most: the new ones are added to the set.
    QList<qreal> heights;
    for (int p = firstPlace; p < places_.Size(); ++p) {
        const std::optional<double> value = ValueAt(p, BarTrace());
        if (value) {
            barValues_.Take(*value);
            barValues_.Take(0);
        }
        heights.append(value.value_or(0));
        barHeights_.append(value.value_or(0));
    }
    SetValueRanges();
    SetXRange(view);
    bars_->barSets().at(0)->append(heights);
}

}  // namespace qalix
