// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QChartView>

#include "store/record_store.h"
#include "ui/field_plot.h"

class QAction;
class QRubberBand;

namespace qalix {

/// The chart of the stored records: one field as a line or as bars over the
/// record numbers, as the window draws it by default; up to four fields as
/// lines, over record numbers or reception times ("Time Axis" in its context
/// menu). The operator reads a record's value by hovering near its point,
/// shows that record with a click, zooms the x range by dragging over it or
/// turning the wheel, goes back to the whole range with Escape or "Reset
/// Zoom", and saves the chart as a PNG or SVG image ("Save Chart As...").
class FieldChart : public QChartView {
    Q_OBJECT
public:
    /// `decimalPoint` is the separator of the value labels, the one of the value boxes.
    explicit FieldChart(char decimalPoint, QWidget* parent = nullptr);
    ~FieldChart() override;

    /// Refills the chart with `field` (1 to 33) alone over every record of
    /// `store`, as bars or as a line, and shows the whole range. Field 0
    /// (nothing selected yet) draws an empty chart. `store` must outlive the
    /// chart or its next Draw.
    void Draw(const RecordStore& store, int field, bool bars);
    /// Adds `field` as a further line, or takes it away when it is on show.
    /// Returns false and changes nothing when that would leave no field or
    /// make more than FieldPlot::kMostFields. Shows the whole range.
    bool ToggleField(const RecordStore& store, int field);
    /// Draws the fields on show again, as bars (the one chosen last) or as
    /// lines. The zoom stays while the x axis stays the same.
    void SetBars(const RecordStore& store, bool bars);
    /// Adds records `firstNewRecord` to RecordCount() of `store`, the store
    /// drawn last, to the chart without drawing the others again. Its cost
    /// per call does not grow with the number of records: the records are
    /// gathered into at most two points per pixel column, and only the
    /// column a new record falls into changes. All is drawn again, which costs
    /// one pass over the records, only when the records do not follow on
    /// (another store, a store started anew, a reception time before the
    /// latest one), when the columns fill up (each doubling of the records in
    /// view at most) or when a new record falls into a zoomed range.
    void AppendRecords(const RecordStore& store, int firstNewRecord);

    /// The fields on show, the one chosen last at the end.
    const std::vector<int>& Fields() const { return plot_->Setup().fields; }
    /// The colour of the line of `field`, or an invalid colour when it is not on show.
    QColor FieldColour(int field) const;
    /// The chart's title: see FieldPlot::Caption.
    QString Caption() const { return plot_->Caption(); }

    /// Lines over reception times instead of record numbers (off at start).
    void SetTimeAxis(bool on);
    bool TimeAxis() const;
    /// Shows the x range from `range.first` to `range.second`, within the whole range.
    void ZoomTo(XRange range);
    void ResetZoom();
    bool Zoomed() const { return plot_->Zoomed(); }
    XRange VisibleRange() const { return plot_->Range(); }
    /// The text of the tool tip at `position` (viewport coordinates): record
    /// number, reception time and value as its box shows it; "" off the points.
    QString PointText(QPoint position) const;
    /// The record under `position` (viewport coordinates), if any; none while
    /// the store holds other records than those drawn.
    std::optional<PlotHit> HitAt(QPoint position) const;

    /// Asks the operator where to save the chart; "" means Cancel.
    using ImageChooser = std::function<QString(QWidget* parent)>;
    /// Replaces the file dialog of "Save Chart As..." (tests hand over their own paths).
    void SetImageChooser(ImageChooser chooser) { chooseImage_ = std::move(chooser); }
    /// Writes the chart to `path` as an SVG image when its name ends in
    /// ".svg", else as a PNG image, at twice the size shown.
    void SaveImage(const QString& path);

signals:
    /// The operator clicked the point of `record`.
    void recordChosen(int record);
    /// The chart's title changed, or was drawn anew.
    void captionChanged(const QString& caption);
    /// Saving failed; the message names the path and the reason.
    void errorOccurred(const QString& message);
    /// The chart was saved to `path`.
    void imageSaved(const QString& path);

protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Redraw(const RecordStore& store, PlotSetup setup, std::optional<XRange> range);
    QPointF ChartPosition(QPoint position) const;
    /// The x value at viewport x `pixel`, within the whole range.
    double XAt(double pixel) const;
    void ShowHover(QPoint position);
    void SaveChartAs();

    std::unique_ptr<FieldPlot> plot_;
    char decimalPoint_;
    const RecordStore* store_ = nullptr;
    QAction* timeAxisAction_ = nullptr;
    QAction* resetZoomAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QRubberBand* rubberBand_ = nullptr;
    std::optional<QPoint> pressedAt_;  // left button down here, in the viewport
    bool dragging_ = false;
    bool hoverShown_ = false;
    ImageChooser chooseImage_;
};

}  // namespace qalix
