/*
 * Draws the selection's pixel size as text centred in a translucent capsule. The size hint is the
 * text's measured extent plus fixed padding. setText() updates the layout and repaints only when
 * the text actually changes, and the font is set once, in the constructor.
 */
#include "VimbleCapture/SelectionSizeBadge.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"
#include "VimbleCapture/AdornmentFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vimble {
namespace {

constexpr int selectionSizeBadgeHorizontalPadding = 12;
constexpr int selectionSizeBadgeVerticalPadding = 4;

QFont badgeFont() {
    QFont font = AdornmentFonts::font(OrlinFont::detail, std::nullopt, true);
    // Medium weight on top of the detail font that AdornmentFonts returns.
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

SelectionSizeBadge::SelectionSizeBadge(QWidget* parent)
    : SelectionAdornment(parent) {
    setFont(badgeFont());
}

void SelectionSizeBadge::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize SelectionSizeBadge::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Worked example: text 70.3 wide and 16 high gives a hint of 71 + 24 = 95 by 16 + 8 = 24.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) +
                2 * selectionSizeBadgeHorizontalPadding,
            static_cast<int>(std::ceil(metrics.height())) + 2 * selectionSizeBadgeVerticalPadding};
}

void SelectionSizeBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    // Glass as the kit draws it: the window colour, translucent, with a hairline inside.
    QColor glass = PlatformColors::window().in(scheme);
    glass.setAlphaF(0.72f);
    QColor hairline = PlatformColors::primary().in(scheme);
    hairline.setAlphaF(0.14f);
    // The half-point inset keeps the 1-point hairline, which is centred on the path, inside the
    // widget's rectangle.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, glass);
    painter.setPen(QPen(hairline, 1));
    painter.drawPath(path);
    painter.setPen(PlatformColors::primary().in(scheme));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace vimble
