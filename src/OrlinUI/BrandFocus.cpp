#include "OrlinUI/BrandFocus.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

namespace vimble {
namespace {

// Where a ring is drawn: every widget clips its children, so a ring in the control's parent
// would lose whatever of it lies outside that parent (a field in a tight row kept only corner
// arcs). The window clips nothing the user can see, and a scroll area's viewport is where
// content is meant to be cut off.
bool holdsRings(const QWidget& widget) {
    if (widget.isWindow()) {
        return true;
    }
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area != nullptr && area->viewport() == &widget;
}

} // namespace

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
    connect(control, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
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

void BrandFocusRing::follow() {
    QList<QPointer<QWidget>> chain;
    QWidget* host = nullptr;
    for (QWidget* widget = m_control; widget != nullptr; widget = widget->parentWidget()) {
        chain.append(widget);
        if (widget != m_control && holdsRings(*widget)) {
            host = widget;
            break;
        }
    }
    // Widgets that stay in the chain keep their filter: this runs from inside their events.
    for (const QPointer<QWidget>& widget : std::as_const(m_chain)) {
        if (widget != nullptr && !chain.contains(widget)) {
            widget->removeEventFilter(this);
        }
    }
    for (const QPointer<QWidget>& widget : std::as_const(chain)) {
        if (!m_chain.contains(widget)) {
            widget->installEventFilter(this);
        }
    }
    m_chain = chain;
    if (host != nullptr && host != parentWidget()) {
        setParent(host);
    }
}

bool BrandFocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
        follow();
        refresh();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        refresh();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (watched == m_control) {
            refresh();
        }
        break;
    default:
        if (watched == m_control && event->type() == Environment::changeEventType()) {
            refresh();
        }
        break;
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
    QWidget* host = parentWidget();
    const bool focused =
        m_control != nullptr && m_control->hasFocus() && Environment::keyboardUsed(m_control);
    const bool on = m_control != nullptr && host != nullptr && host->isAncestorOf(m_control) &&
                    m_control->isVisibleTo(host) && m_forced.value_or(focused);
    m_on = on;
    if (!on) {
        hide();
        return;
    }
    setGeometry(QRect(m_control->mapTo(host, QPoint(0, 0)), m_control->size())
                    .adjusted(-outset, -outset, outset, outset));
    raise();
    show();
    update();
}

void BrandFocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_control == nullptr) {
        return;
    }
    // The control's scheme: a subtree may set its own, and the ring stands outside it.
    QPen pen(BrandPalette::ring().in(Environment::colorScheme(m_control)), 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on the outline: keep it inside the ring's frame.
    painter.drawPath(m_shape.path(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace vimble
