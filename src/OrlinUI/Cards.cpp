/*
 * Lays content out in a padded vertical column and leaves the surface to subclasses. KitCard owns
 * the layout and paints by passing its whole rectangle to paintSurface. PanelCard fills a rounded
 * shape with the kit's faint fill. GlassCard fills the same shape with translucent window colour
 * and strokes a hairline around it.
 */
#include "OrlinUI/Cards.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vimble {
namespace {

constexpr int cardsPadding = 12;
constexpr qreal cardsCornerRadius = 16;

QPainterPath surface(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, cardsCornerRadius, cardsCornerRadius);
    return path;
}

} // namespace

KitCard::KitCard(int spacing, QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(cardsPadding, cardsPadding, cardsPadding, cardsPadding);
    m_column->setSpacing(spacing);
    // Expanding horizontally lets the card take the container's width; the height follows the
    // content.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void KitCard::addWidget(QWidget* child) {
    m_column->addWidget(child);
}

// Reports each widget item's geometry, named by its index in the column. Items without a widget
// are skipped but still counted, so the names can skip numbers.
QList<LayoutPart> KitCard::layoutParts() const {
    QList<LayoutPart> parts;
    for (int i = 0; i < m_column->count(); ++i) {
        if (const QWidget* child = m_column->itemAt(i)->widget()) {
            parts.append({QStringLiteral("child%1").arg(i), QRectF(child->geometry())});
        }
    }
    return parts;
}

void KitCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSurface(painter, QRectF(rect()));
}

PanelCard::PanelCard(int spacing, QWidget* parent)
    : KitCard(spacing, parent) {}

void PanelCard::paintSurface(QPainter& painter, const QRectF& rect) {
    painter.fillPath(surface(rect), BrandPalette::fill().in(Environment::colorScheme(this)));
}

GlassCard::GlassCard(int spacing, QWidget* parent)
    : KitCard(spacing, parent) {}

void GlassCard::paintSurface(QPainter& painter, const QRectF& rect) {
    const ColorScheme scheme = Environment::colorScheme(this);
    QColor glass = PlatformColors::window().in(scheme);
    // The window colour at 0.72 lets what lies behind the card show through.
    glass.setAlphaF(0.72f);
    QColor hairline = PlatformColors::primary().in(scheme);
    // The hairline is the primary colour at 0.14, faint enough to read as an edge rather than a
    // border.
    hairline.setAlphaF(0.14f);
    // The hairline lies inside the card's frame, centred half a point in.
    const QPainterPath outline = surface(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillPath(outline, glass);
    painter.setPen(QPen(hairline, 1));
    painter.drawPath(outline);
}

} // namespace vimble
