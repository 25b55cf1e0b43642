/*
 * Turns left-button drags into per-event pointer deltas for whoever moves the options bar, and
 * optionally draws a pill. A press stores the global pointer position. Each move reports the
 * difference from the stored position and stores the new one. A left release clears it.
 */
#include "VimbleCapture/RecordingOptionsDragHandle.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"

#include <QMouseEvent>
#include <QPainter>

namespace vimble {

RecordingOptionsDragHandle::RecordingOptionsDragHandle(bool drawsGrip, Move onMove, QWidget* parent)
    : QWidget(parent)
    , m_drawsGrip(drawsGrip)
    , m_onMove(std::move(onMove)) {
    setAccessibleName(tr("Drag to move"));
    setToolTip(tr("Drag to move"));
    setCursor(Qt::OpenHandCursor);
}

void RecordingOptionsDragHandle::setDrawsGrip(bool drawsGrip) {
    if (drawsGrip != m_drawsGrip) {
        m_drawsGrip = drawsGrip;
        update();
    }
}

QRectF RecordingOptionsDragHandle::gripRect() const {
    if (!m_drawsGrip) {
        return {};
    }
    const QRectF bounds(rect());
    // Centred in the handle: in a 360-wide, 4-tall handle the pill spans x 164 to 196 and y 0 to
    // 4.
    return {bounds.center().x() - gripWidth / 2, bounds.center().y() - gripHeight / 2, gripWidth,
            gripHeight};
}

void RecordingOptionsDragHandle::paintEvent(QPaintEvent*) {
    if (!m_drawsGrip) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BrandPalette::secondary().in(Environment::colorScheme(this)));
    // A radius of half the height rounds the ends fully.
    painter.drawRoundedRect(gripRect(), gripHeight / 2, gripHeight / 2);
}

void RecordingOptionsDragHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Ignored so that the press goes on to the parent.
        event->ignore();
        return;
    }
    m_previous = event->globalPosition();
    setCursor(Qt::ClosedHandCursor);
}

void RecordingOptionsDragHandle::mouseMoveEvent(QMouseEvent* event) {
    // Global points: the handle itself moves with the bar while it is dragged.
    if (!m_previous) {
        return;
    }
    const QPointF now = event->globalPosition();
    const QPointF delta = now - *m_previous;
    m_previous = now;
    if (m_onMove) {
        m_onMove(delta.x(), delta.y());
    }
}

void RecordingOptionsDragHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Releases of other buttons leave a left-button drag under way.
        return;
    }
    m_previous.reset();
    setCursor(Qt::OpenHandCursor);
}

} // namespace vimble
