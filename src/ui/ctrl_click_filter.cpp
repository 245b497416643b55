// SPDX-License-Identifier: MIT
#include "ui/ctrl_click_filter.h"

#include <QMouseEvent>
#include <QWidget>

namespace qalix {

bool CtrlClickFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Events other than these pass through untouched.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The click counts where it ends, as a button's does.
    if (type == QEvent::MouseButtonRelease && widget && widget->rect().contains(mouse->position().toPoint()))
        emit ctrlClicked(widget);
    // Press and double-click are kept from the widget too, so it never sees half a click; a
    // release outside the widget is kept but reports nothing.
    return true;
}

}  // namespace qalix
