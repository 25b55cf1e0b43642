#include "OrlinUI/BrandFocus.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"

#include <QEvent>
#include <QPainter>

namespace vimble {

QPainterPath FocusRingShape::path(const QRectF& rect) const {
    QPainterPath path;
    const qreal radius = m_capsule ? std::min(rect.width(), rect.height()) / 2 : m_radius;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

BrandFocusRing::BrandFocusRing(QWidget* control, FocusRingShape shape)
    : QFocusFrame(control->parentWidget())
    , m_control(control)
    , m_shape(shape) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    control->installEventFilter(this);
    refresh();
}

void BrandFocusRing::setOn(bool on) {
    m_forced = on;
    refresh();
}

void BrandFocusRing::followFocus() {
    m_forced.reset();
    refresh();
}

bool BrandFocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_control) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            refresh();
            break;
        default:
            if (event->type() == Environment::changeEventType()) {
                refresh();
            }
            break;
        }
    }
    return false;
}

bool BrandFocusRing::event(QEvent* event) {
    if (event->type() == Environment::changeEventType()) {
        refresh();
    }
    return QFocusFrame::event(event);
}

void BrandFocusRing::refresh() {
    const bool focused =
        m_control != nullptr && m_control->hasFocus() && Environment::keyboardUsed(m_control);
    const bool on = m_control != nullptr && m_control->isVisibleTo(parentWidget()) &&
                    m_forced.value_or(focused);
    m_on = on;
    if (!on) {
        hide();
        return;
    }
    setGeometry(m_control->geometry().adjusted(-outset, -outset, outset, outset));
    raise();
    show();
    update();
}

void BrandFocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(BrandPalette::ring().in(Environment::colorScheme(this)), 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on the outline: keep it inside the ring's frame.
    painter.drawPath(m_shape.path(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace vimble
