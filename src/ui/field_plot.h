// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QString>

#include "store/record_store.h"
#include "ui/chart_decimation.h"
#include "ui/record_places.h"

class QBarSeries;
class QCategoryAxis;
class QChart;
class QLineSeries;
class QValueAxis;

namespace qalix {

/// What a chart shows.
struct PlotSetup {
    std::vector<int> fields;  ///< 0 to FieldPlot::kMostFields fields (1 to 33), the one chosen last at the end
    bool bars = false;        ///< the last field alone, as bars over record numbers
    bool timeAxis = false;    ///< lines over reception times instead of record numbers

    bool ByTime() const { return timeAxis && !bars; }
    bool operator==(const PlotSetup&) const = default;
};

/// A range of the x axis: record numbers, or milliseconds since 1970 UTC.
using XRange = std::pair<double, double>;

/// A record of a charted field under the pointer.
struct PlotHit {
    int record;
    int field;
    bool operator==(const PlotHit&) const = default;
};

/// The series and axes of a field chart on a QChart, and their drawing: one
/// line per field, or bars; over record numbers or reception times; value
/// axes shared by the fields of one unit. More records than the chart has
/// pixel columns for are gathered per column (see LinePoints), so a drawing
/// costs the same for any number of records beyond that, apart from one pass
/// over the records in view.
class FieldPlot {
public:
    static constexpr int kMostFields = 4;

    /// Sets up `chart` (not owned; it owns the series and axes put on it).
    FieldPlot(QChart* chart, char decimalPoint);
    ~FieldPlot();
    FieldPlot(const FieldPlot&) = delete;
    FieldPlot& operator=(const FieldPlot&) = delete;

    /// Draws `setup` over the records of `store`, which must outlive the plot
    /// or the next Draw, showing `range` of the x axis (all with none), for a
    /// chart `columns` pixels wide.
    void Draw(const RecordStore& store, const PlotSetup& setup, std::optional<XRange> range, int columns);
    /// Adds the store's records from `firstNew` on. A record in view costs a
    /// bucket update; out of view nothing but its place. All is drawn again
    /// when the records do not follow on, when the buckets outgrow the chart
    /// (at each doubling of the record count at most) and when records arrive
    /// inside a zoomed range.
    void Append(int firstNew);
    /// Shows `range` of the x axis, or all of it.
    void ShowRange(std::optional<XRange> range);
    /// Draws again for a chart `columns` pixels wide, when that changes the buckets.
    void SetColumns(int columns);

    const PlotSetup& Setup() const { return setup_; }
    const RecordPlaces& Places() const { return places_; }
    bool Zoomed() const { return range_.has_value(); }
    XRange Range() const { return range_ ? *range_ : places_.FullRange(); }
    XRange FullRange() const { return places_.FullRange(); }
    /// The record of a charted field drawn nearest `position` (chart
    /// coordinates), if one lies close enough to be meant.
    std::optional<PlotHit> HitAt(QPointF position) const;
    /// The title of the chart: the field's caption as it stands, or the
    /// captions of several fields; on a time axis also how many records it
    /// leaves out for want of a time.
    QString Caption() const;
    /// Always shows the legend, also for one field (for images of the chart).
    void ShowLegendAlways();

    /// The colour of the trace of the `index`th field of the setup.
    static QColor TraceColour(int index);

private:
    bool ClassicBars() const;
    double LineBucketWidth(XRange range) const;
    /// Reads the values of the charted fields for places `firstPlace` on.
    void TakeValues(int firstPlace);
    /// Gathers the points in view and puts them on the chart.
    void Fill();
    void GatherLine(int trace, XRange view);
    void GatherBars(XRange view);
    void GatherStrokes(XRange view);
    /// Puts the gathered points and the axis ranges on the chart.
    void Present(XRange view);
    void ShowBars();
    void ShowStrokes();
    /// Strokes as wide as their buckets on the plot, so they stand side by side.
    void FitStrokeWidth();
    QColor BarColour() const;
    void AppendInView(int firstPlace, XRange view);
    void ShowLine(int trace);
    void PlaceXAxis();
    void AssignValueAxes();
    void SetValueRanges();
    void SetValueRange(QCategoryAxis* axis, Extent extent);
    void SetXRange(XRange view);
    void UpdateLegend();
    std::optional<double> ValueAt(int place, int trace) const;
    int BarTrace() const;

    QChart* chart_;
    char decimalPoint_;
    const RecordStore* store_ = nullptr;
    PlotSetup setup_;
    std::optional<XRange> range_;
    int columns_ = 1;
    bool alwaysLegend_ = false;
    RecordPlaces places_;

    std::array<LinePoints, kMostFields> traces_;
    int placesInView_ = 0;
    std::array<std::vector<double>, kMostFields> values_;  // of each field at each place; NaN: none
    std::array<int, kMostFields> axisOf_{};  // the value axis of each trace
    int axesInUse_ = 1;
    Extent barValues_;                        // of the classic bars in view
    QList<qreal> barHeights_;
    BarStrokes strokes_;

    std::array<QLineSeries*, kMostFields> lines_{};  // lines_[0] is series 0, as the window's first chart had it
    QBarSeries* bars_ = nullptr;                      // series 1
    QLineSeries* barStrokes_ = nullptr;  // the bars of many records
    QMetaObject::Connection plotAreaWatch_;
    QValueAxis* recordAxis_ = nullptr;
    QCategoryAxis* timeAxis_ = nullptr;
    std::array<QCategoryAxis*, kMostFields> valueAxes_{};  // left, then right
};

}  // namespace qalix
