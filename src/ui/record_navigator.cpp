// SPDX-License-Identifier: MIT
#include "ui/record_navigator.h"

#include <optional>

#include <QKeyEvent>

namespace qalix {

namespace {

// Qt's horizontal scroll bars send Up and Page Up towards the maximum, or,
// with inverted controls, Left and Right the wrong way: each key is set here.
std::optional<QAbstractSlider::SliderAction> ActionFor(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Right:
    case Qt::Key_Down:
        return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp:
        return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown:
        return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home:
        return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
        return QAbstractSlider::SliderToMaximum;
    default:
        return std::nullopt;
    }
}

}  // namespace

RecordNavigator::RecordNavigator(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    // Inverted, a wheel turned up lowers the position; the keys are mapped below.
    setInvertedControls(true);
}

void RecordNavigator::keyPressEvent(QKeyEvent* event)
{
    const std::optional<SliderAction> action = ActionFor(event->key());
    if (!action || event->modifiers() != Qt::NoModifier) {
        QScrollBar::keyPressEvent(event);
        return;
    }
    triggerAction(*action);
    event->accept();
}

}  // namespace qalix
