// SPDX-License-Identifier: MIT
// FieldChart: what it draws, its context menu and its images.
#include "ui/field_chart.h"

#include <algorithm>

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QRubberBand>
#include <QToolTip>

#include "commands/save_file.h"
#include "ui/chart_image.h"

namespace qalix {

namespace {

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
