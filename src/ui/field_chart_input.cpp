// SPDX-License-Identifier: MIT
// FieldChart and the pointer: reading a point, choosing a record, zooming.
#include "ui/field_chart.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QRubberBand>
#include <QToolTip>
#include <QWheelEvent>

#include "decoder/field_catalogue.h"
#include "decoder/field_text.h"
#include "decoder/reception_time.h"

namespace qalix {

namespace {

// A press that moves less than this is a click, not a drag.
constexpr int kLeastDrag = 4;
// Each wheel notch shows this share of the range before it.
constexpr double kWheelZoom = 0.8;

}  // namespace

// A viewport pixel goes to scene coordinates and then to the chart's own, the ones plotArea()
// uses.
QPointF FieldChart::ChartPosition(QPoint position) const
{
    return chart()->mapFromScene(mapToScene(position));
}

double FieldChart::XAt(double pixel) const
{
    const QRectF plot = chart()->plotArea();
    const XRange view = VisibleRange();
    // With zero width the division below would be undefined, so the left end of the view stands
    // in.
    if (plot.width() <= 0)  // not laid out yet
        return view.first;
    const double x = ChartPosition(QPoint(static_cast<int>(pixel), 0)).x();
    // Pixels left or right of the plot give the ends of the view. For example, with plot left 40
    // and width 400, x 240 gives share 0.5, so a view of (0, 100) yields 50.
    const double share = std::clamp((x - plot.left()) / plot.width(), 0.0, 1.0);
    return view.first + share * (view.second - view.first);
}

std::optional<PlotHit> FieldChart::HitAt(QPoint position) const
{
    // A load refills the store before the chart is drawn again: until then
    // its points name no record of the store.
    if (!store_ || store_->RecordCount() != plot_->Places().Seen())
        return std::nullopt;
    return plot_->HitAt(ChartPosition(position));
}

// An empty result means no point is under `position`; the hover and tool tip code rely on that.
QString FieldChart::PointText(QPoint position) const
{
    const std::optional<PlotHit> hit = HitAt(position);
    if (!hit)
        return {};
    const BeaconRecord& record = store_->Record(hit->record);
    QString text = QStringLiteral("Record %1").arg(hit->record);
    if (record.receptionTime)
        text += "\nreceived " + QString::fromStdString(ReceptionTimeText(*record.receptionTime));
    const FieldSpec& field = Field(hit->field);
    text += QStringLiteral("\n%1: %2").arg(QString::fromLatin1(field.caption).trimmed(),
                                          QString::fromStdString(FieldText(hit->field, record.Value(hit->field), decimalPoint_)));
    // The unit is added only when it is not empty.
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
            // Returning true keeps the base class from showing its own tool tip over this one.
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
    // A press only marks where it began; whether it was a click or a drag is decided on release.
    pressedAt_ = event->position().toPoint();
    dragging_ = false;
    event->accept();
}

void FieldChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // With no left press under way, a move only updates the hover text.
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) {
        ShowHover(at);
        return;
    }
    // Only horizontal travel counts. Once a drag has started, the band keeps following even if the
    // pointer comes back within 4 pixels.
    if (!dragging_ && std::abs(at.x() - pressedAt_->x()) < kLeastDrag)
        return;
    dragging_ = true;
    if (hoverShown_) {
        QToolTip::hideText();
        hoverShown_ = false;
    }
    // The band spans the plot's height: a drag picks an x range only.
    const QRect plot = mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
    // For example, a press at x 100 and the pointer at 30, with the plot's left edge at 50, give a
    // band from 50 to 100, 51 pixels wide.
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
    // It is cleared first, so later moves count as hover again.
    pressedAt_.reset();
    event->accept();
    if (dragging_) {
        dragging_ = false;
        rubberBand_->hide();
        const double a = XAt(from.x());
        const double b = XAt(to.x());
        // Both ends clamped to the same plot edge give a == b, which would be an empty range, so
        // no zoom follows.
        if (std::abs(to.x() - from.x()) >= kLeastDrag && a != b)
            ZoomTo({std::min(a, b), std::max(a, b)});
        return;
    }
    // A click chooses the record under the point where the press began.
    if (const std::optional<PlotHit> hit = HitAt(from))
        emit recordChosen(hit->record);
}

void FieldChart::wheelEvent(QWheelEvent* event)
{
    // angleDelta counts eighths of a degree, so a common wheel notch is 120.
    const int notches = event->angleDelta().y();
    if (notches == 0 || !store_) {
        // An ignored event goes on to the parent.
        event->ignore();
        return;
    }
    event->accept();
    // The x value under the pointer stays where it is.
    const double anchor = XAt(event->position().x());
    const XRange view = VisibleRange();
    // For example, one notch forward gives 0.8 and one back gives 1.25. With the anchor at 50 in a
    // view of (0, 100), one notch forward gives (10, 90).
    const double factor = std::pow(kWheelZoom, notches / 120.0);
    ZoomTo({anchor - (anchor - view.first) * factor, anchor + (view.second - anchor) * factor});
}

void FieldChart::keyPressEvent(QKeyEvent* event)
{
    // Escape goes to the base class when there is no zoom to undo.
    if (event->key() == Qt::Key_Escape && Zoomed()) {
        ResetZoom();
        event->accept();
        return;
    }
    QChartView::keyPressEvent(event);
}

void FieldChart::leaveEvent(QEvent* event)
{
    // Leaving the view hides a tool tip that was shown from hovering.
    if (hoverShown_) {
        QToolTip::hideText();
        hoverShown_ = false;
    }
    QChartView::leaveEvent(event);
}

}  // namespace qalix
