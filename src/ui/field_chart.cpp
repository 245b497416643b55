// SPDX-License-Identifier: MIT
#include "ui/field_chart.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QToolTip>
#include <QWheelEvent>

#include "commands/save_file.h"
#include "decoder/field_catalogue.h"
#include "decoder/field_text.h"
#include "decoder/reception_time.h"
#include "ui/chart_image.h"

namespace qalix {

namespace {

// A press that moves less than this is a click, not a drag.
constexpr int kLeastDrag = 4;
// Each wheel notch shows this share of the range before it.
constexpr double kWheelZoom = 0.8;
// The narrowest range a zoom shows: a few records, or a minute.
constexpr double kNarrowestRecords = 4;
constexpr double kNarrowestTime = 60 * 1000;

QString ChooseImageWithDialog(QWidget* parent)
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(parent, "Save Chart As", QString(),
                                                "PNG Image (*.png);;SVG Image (*.svg)", &filter);
    if (path.isEmpty())
        return {};
    if (!path.endsWith(".png", Qt::CaseInsensitive) && !path.endsWith(".svg", Qt::CaseInsensitive))
        path += filter.startsWith("SVG") ? ".svg" : ".png";
    return path;
}

bool AnyReceptionTime(const RecordStore* store)
{
    for (int r = 1; store && r <= store->RecordCount(); ++r)
        if (store->Record(r).receptionTime)
            return true;
    return false;
}

}  // namespace

FieldChart::FieldChart(char decimalPoint, QWidget* parent)
    : QChartView(new QChart, parent),
      plot_(std::make_unique<FieldPlot>(chart(), decimalPoint)),
      decimalPoint_(decimalPoint),
      chooseImage_(ChooseImageWithDialog)
{
    // A redraw moves axes and labels; repainting the whole view leaves no piece of the old ones.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Outside the plot the group box shows through, its border included. The
    // rule names the view alone: tool tips and menus keep their own backgrounds.
    viewport()->setAutoFillBackground(false);
    setStyleSheet("QGraphicsView { background: transparent }");
    viewport()->setMouseTracking(true);

    timeAxisAction_ = new QAction("Time Axis", this);
    timeAxisAction_->setObjectName("TimeAxis");
    timeAxisAction_->setCheckable(true);
    connect(timeAxisAction_, &QAction::toggled, this, &FieldChart::SetTimeAxis);
    resetZoomAction_ = new QAction("Reset Zoom", this);
    resetZoomAction_->setObjectName("ResetZoom");
    connect(resetZoomAction_, &QAction::triggered, this, &FieldChart::ResetZoom);
    saveAction_ = new QAction("Save Chart As...", this);
    saveAction_->setObjectName("SaveChartAs");
    connect(saveAction_, &QAction::triggered, this, &FieldChart::SaveChartAs);
    rubberBand_ = new QRubberBand(QRubberBand::Rectangle, viewport());
    rubberBand_->hide();
}

FieldChart::~FieldChart() = default;

void FieldChart::Draw(const RecordStore& store, int field, bool bars)
{
    PlotSetup setup = plot_->Setup();
    setup.fields.clear();
    if (field >= 1 && field <= kFieldCount)
        setup.fields.push_back(field);
    setup.bars = bars;
    Redraw(store, std::move(setup), std::nullopt);
}

bool FieldChart::ToggleField(const RecordStore& store, int field)
{
    if (field < 1 || field > kFieldCount)
        return false;
    PlotSetup setup = plot_->Setup();
    auto found = std::find(setup.fields.begin(), setup.fields.end(), field);
    if (found != setup.fields.end()) {
        if (setup.fields.size() == 1)
            return false;
        setup.fields.erase(found);
    } else {
        if (setup.fields.size() >= static_cast<std::size_t>(FieldPlot::kMostFields))
            return false;
        setup.fields.push_back(field);
    }
    Redraw(store, std::move(setup), std::nullopt);
    return true;
}

void FieldChart::SetBars(const RecordStore& store, bool bars)
{
    PlotSetup setup = plot_->Setup();
    const bool byTime = setup.ByTime();
    setup.bars = bars;
    const bool sameAxis = setup.ByTime() == byTime && store_ == &store;
    Redraw(store, std::move(setup), sameAxis && Zoomed() ? std::optional(VisibleRange()) : std::nullopt);
}

void FieldChart::SetTimeAxis(bool on)
{
    if (timeAxisAction_->isChecked() != on) {
        timeAxisAction_->setChecked(on);  // comes back here through toggled
        return;
    }
    PlotSetup setup = plot_->Setup();
    setup.timeAxis = on;
    if (store_)
        Redraw(*store_, std::move(setup), std::nullopt);
}

bool FieldChart::TimeAxis() const
{
    return timeAxisAction_->isChecked();
}

void FieldChart::Redraw(const RecordStore& store, PlotSetup setup, std::optional<XRange> range)
{
    store_ = &store;
    setup.timeAxis = TimeAxis();
    plot_->Draw(store, setup, range, width());
    if (hoverShown_) {
        QToolTip::hideText();
        hoverShown_ = false;
    }
    emit captionChanged(plot_->Caption());
}

void FieldChart::AppendRecords(const RecordStore& store, int firstNewRecord)
{
    if (store_ != &store) {
        Redraw(store, plot_->Setup(), std::nullopt);
        return;
    }
    const QString caption = plot_->Caption();
    plot_->Append(firstNewRecord);
    if (plot_->Caption() != caption)
        emit captionChanged(plot_->Caption());
}

QColor FieldChart::FieldColour(int field) const
{
    const std::vector<int>& fields = Fields();
    const auto found = std::find(fields.begin(), fields.end(), field);
    return found == fields.end() ? QColor() : FieldPlot::TraceColour(static_cast<int>(found - fields.begin()));
}

void FieldChart::ZoomTo(XRange range)
{
    const XRange whole = plot_->FullRange();
    const double narrowest = plot_->Places().ByTime() ? kNarrowestTime : kNarrowestRecords;
    if (range.first > range.second)
        std::swap(range.first, range.second);
    if (range.second - range.first < narrowest) {
        const double middle = (range.first + range.second) / 2;
        range = {middle - narrowest / 2, middle + narrowest / 2};
    }
    range = {std::max(range.first, whole.first), std::min(range.second, whole.second)};
    if (range.second - range.first >= whole.second - whole.first || range.first >= range.second) {
        ResetZoom();
        return;
    }
    plot_->ShowRange(range);
}

void FieldChart::ResetZoom()
{
    if (Zoomed())
        plot_->ShowRange(std::nullopt);
}

QPointF FieldChart::ChartPosition(QPoint position) const
{
    return chart()->mapFromScene(mapToScene(position));
}

double FieldChart::XAt(double pixel) const
{
    const QRectF plot = chart()->plotArea();
    const XRange view = VisibleRange();
    const double share = std::clamp((ChartPosition(QPoint(static_cast<int>(pixel), 0)).x() - plot.left()) / plot.width(), 0.0, 1.0);
    return view.first + share * (view.second - view.first);
}

std::optional<PlotHit> FieldChart::HitAt(QPoint position) const
{
    return plot_->HitAt(ChartPosition(position));
}

QString FieldChart::PointText(QPoint position) const
{
    const std::optional<PlotHit> hit = HitAt(position);
    if (!hit || !store_)
        return {};
    const BeaconRecord& record = store_->Record(hit->record);
    QString text = QStringLiteral("Record %1").arg(hit->record);
    if (record.receptionTime)
        text += "\nreceived " + QString::fromStdString(ReceptionTimeText(*record.receptionTime));
    const FieldSpec& field = Field(hit->field);
    text += QStringLiteral("\n%1: %2").arg(QString::fromLatin1(field.caption).trimmed(),
                                          QString::fromStdString(FieldText(hit->field, record.Value(hit->field), decimalPoint_)));
    if (field.unit[0] != '\0')
        text += ' ' + QString::fromLatin1(field.unit);
    return text;
}

void FieldChart::ShowHover(QPoint position)
{
    const QString text = PointText(position);
    if (!text.isEmpty()) {
        QToolTip::showText(viewport()->mapToGlobal(position), text, viewport());
        hoverShown_ = true;
    } else if (hoverShown_) {
        QToolTip::hideText();
        hoverShown_ = false;
    }
}

bool FieldChart::viewportEvent(QEvent* event)
{
    // Near a point the tool tip reads it; elsewhere the chart's own tool tip shows.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const QString text = PointText(help->pos()); !text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, viewport());
            hoverShown_ = true;
            return true;
        }
    }
    return QChartView::viewportEvent(event);
}

void FieldChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    pressedAt_ = event->position().toPoint();
    dragging_ = false;
    event->accept();
}

void FieldChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) {
        ShowHover(at);
        return;
    }
    if (!dragging_ && std::abs(at.x() - pressedAt_->x()) < kLeastDrag)
        return;
    dragging_ = true;
    if (hoverShown_) {
        QToolTip::hideText();
        hoverShown_ = false;
    }
    // The band spans the plot's height: a drag picks an x range only.
    const QRect plot = mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
    const int left = std::clamp(std::min(at.x(), pressedAt_->x()), plot.left(), plot.right());
    const int right = std::clamp(std::max(at.x(), pressedAt_->x()), plot.left(), plot.right());
    rubberBand_->setGeometry(QRect(left, plot.top(), right - left + 1, plot.height()));
    rubberBand_->show();
    event->accept();
}

void FieldChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedAt_) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    const QPoint from = *pressedAt_;
    const QPoint to = event->position().toPoint();
    pressedAt_.reset();
    event->accept();
    if (dragging_) {
        dragging_ = false;
        rubberBand_->hide();
        const double a = XAt(from.x());
        const double b = XAt(to.x());
        if (std::abs(to.x() - from.x()) >= kLeastDrag && a != b)
            ZoomTo({std::min(a, b), std::max(a, b)});
        return;
    }
    if (const std::optional<PlotHit> hit = HitAt(from))
        emit recordChosen(hit->record);
}

void FieldChart::wheelEvent(QWheelEvent* event)
{
    const int notches = event->angleDelta().y();
    if (notches == 0 || !store_) {
        event->ignore();
        return;
    }
    event->accept();
    // The x value under the pointer stays where it is.
    const double anchor = XAt(event->position().x());
    const XRange view = VisibleRange();
    const double factor = std::pow(kWheelZoom, notches / 120.0);
    ZoomTo({anchor - (anchor - view.first) * factor, anchor + (view.second - anchor) * factor});
}

void FieldChart::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && Zoomed()) {
        ResetZoom();
        event->accept();
        return;
    }
    QChartView::keyPressEvent(event);
}

void FieldChart::contextMenuEvent(QContextMenuEvent* event)
{
    timeAxisAction_->setEnabled(!plot_->Setup().bars && (TimeAxis() || AnyReceptionTime(store_)));
    resetZoomAction_->setEnabled(Zoomed());
    QMenu menu(this);
    menu.addAction(timeAxisAction_);
    menu.addAction(resetZoomAction_);
    menu.addSeparator();
    menu.addAction(saveAction_);
    menu.exec(event->globalPos());
}

void FieldChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    plot_->SetColumns(width());
}

void FieldChart::leaveEvent(QEvent* event)
{
    if (hoverShown_) {
        QToolTip::hideText();
        hoverShown_ = false;
    }
    QChartView::leaveEvent(event);
}

void FieldChart::SaveChartAs()
{
    const QString path = chooseImage_(this);
    if (!path.isEmpty())  // Cancel writes nothing
        SaveImage(path);
}

void FieldChart::SaveImage(const QString& path)
{
    const RecordStore noRecords(0);
    const ImageFormat format = path.endsWith(".svg", Qt::CaseInsensitive) ? ImageFormat::Svg : ImageFormat::Png;
    const QByteArray bytes = ChartImage(store_ ? *store_ : noRecords, plot_->Setup(),
                                        Zoomed() ? std::optional(VisibleRange()) : std::nullopt, size(), decimalPoint_,
                                        format);
    // Paths go to the operating system as its own 8-bit names.
    const std::string error = SaveFile(QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), bytes.size()));
    if (!error.empty()) {
        emit errorOccurred(QFile::decodeName(QByteArray::fromStdString(error)));
        return;
    }
    emit imageSaved(path);
}

}  // namespace qalix
