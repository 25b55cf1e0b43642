/*
 * Draws a capsule button sized by its title. sizeHint measures the title in the detail font, and
 * paintEvent fills a faint primary capsule and centres the title over it. changeEvent keeps the
 * pointing-hand cursor in step with the enabled state.
 */
#include "OrlinUI/BorderedButton.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vimble {
namespace {

constexpr int borderedButtonPadding = 10;
constexpr int borderedButtonHeight = 24;

} // namespace

BorderedButton::BorderedButton(const QString& title, QWidget* parent)
    : PlainButton(parent) {
    setText(title);
    setAccessibleName(title);
    setFont(OrlinFonts::font(OrlinFont::detail));
    // Sets the cursor for the starting state; later changes come through changeEvent.
    followEnabled();
}

QSize BorderedButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The width is the title's advance rounded up plus padding on both sides, so a 50.3-point
    // title gives 51 + 20 = 71. The height is 24, or the line height plus 6 when that is taller.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) +
                2 * borderedButtonPadding,
            std::max(borderedButtonHeight, static_cast<int>(std::ceil(metrics.height())) + 6)};
}

void BorderedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    QPainterPath shape;
    const QRectF area(rect());
    // A radius of half the height turns the short ends into semicircles.
    shape.addRoundedRect(area, area.height() / 2, area.height() / 2);
    QColor fill = PlatformColors::primary().in(scheme);
    // The fill alpha is 0.07 in light and 0.12 in dark, doubled while pressed: 0.24 pressed in
    // dark.
    fill.setAlphaF((scheme == ColorScheme::dark ? 0.12f : 0.07f) * (isDown() ? 2.0f : 1.0f));
    painter.fillPath(shape, fill);
    QColor label = PlatformColors::primary().in(scheme);
    if (!isEnabled()) {
        label.setAlphaF(0.4f);
    }
    painter.setPen(label);
    painter.drawText(rect(), Qt::AlignCenter, text());
    paintFocusFrame(painter, rect());
}

void BorderedButton::changeEvent(QEvent* event) {
    // The base class handles the event first; only an enabled change touches the cursor.
    PlainButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        followEnabled();
    }
}

void BorderedButton::followEnabled() {
    // A hand over a button that does nothing would promise a click.
    if (isEnabled()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

} // namespace vimble
