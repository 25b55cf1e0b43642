/*
 * Base for buttons the kit draws itself: it adds unmodified Return and Enter as a press, repaints
 * on hover and offers a focus frame that subclasses call from their own paint code. hoverChanged
 * is the hook for hover state and only schedules a repaint here.
 */
#include "OrlinUI/PlainButton.h"

#include "OrlinUI/Environment.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace vimble {

PlainButton::PlainButton(QWidget* parent)
    : QAbstractButton(parent) {
    // Tab focus only, so a mouse click does not move focus to the button.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void PlainButton::keyPressEvent(QKeyEvent* event) {
    // Only unmodified Return and Enter are handled here; Space and all other keys go on to
    // QAbstractButton.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (isEnabled()) {
            click();
        }
        // The key is accepted even while disabled, so it does not travel on to a parent widget.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PlainButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hoverChanged(true);
}

void PlainButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hoverChanged(false);
}

void PlainButton::hoverChanged(bool) {
    update();
}

void PlainButton::paintFocusFrame(QPainter& painter, const QRect& rect) const {
    // Skipped when kitFocusOnly is set on this widget, as the preferences chrome does, so only the
    // kit's own ring appears.
    if (!hasFocus() || Environment::kitFocusOnly(this)) {
        return;
    }
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect;
    option.backgroundColor = palette().color(QPalette::Window);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace vimble
