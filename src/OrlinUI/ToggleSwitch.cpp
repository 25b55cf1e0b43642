/*
 * Paints a checkable button as a capsule track with a white knob at the left when off and at the
 * right when on. Its size comes from a regular or small track and an optional minimum frame. Paint
 * resolves colours against the widget's colour scheme each time.
 */
#include "OrlinUI/ToggleSwitch.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"

#include <QPainter>
#include <QPainterPath>

namespace vimble {

ToggleSwitch::ToggleSwitch(Size size, QWidget* parent)
    : PlainButton(parent)
    , m_size(size) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setTint(std::optional<AdaptiveColor> tint) {
    m_tint = std::move(tint);
    update();
}

void ToggleSwitch::setMinimumFrame(QSize frame) {
    m_frame = frame;
    updateGeometry();
}

QSize ToggleSwitch::trackSize() const {
    return m_size == Size::regular ? QSize(38, 22) : QSize(30, 18);
}

QRect ToggleSwitch::trackRect() const {
    const QSize track = trackSize();
    return {(width() - track.width()) / 2, (height() - track.height()) / 2, track.width(),
            track.height()};
}

QSize ToggleSwitch::sizeHint() const {
    // Room for the focus frame around the track.
    return (trackSize() + QSize(4, 4)).expandedTo(m_frame);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    const QRectF track = trackRect();
    const qreal radius = track.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);
    // The switch's own tint first, then the environment's, then the desktop accent.
    const QColor on =
        m_tint.value_or(Environment::tint(this).value_or(PlatformColors::accent())).in(scheme);
    QColor off = PlatformColors::primary().in(scheme);
    off.setAlphaF(scheme == ColorScheme::dark ? 0.25f : 0.18f);
    painter.fillPath(capsule, isChecked() ? on : off);
    const qreal inset = 2;
    // Regular track 22 high: an 18-point knob, 2 points from the track's edge.
    const qreal knob = track.height() - 2 * inset;
    const qreal x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    QColor shadow(0, 0, 0, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(QRectF(x, track.top() + inset + 0.5, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));
    // Full opacity again, so the focus frame is not dimmed with a disabled switch.
    painter.setOpacity(1);
    paintFocusFrame(painter, trackRect().adjusted(-2, -2, 2, 2));
}

} // namespace vimble
