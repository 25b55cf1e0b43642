/*
 * Shows plain text in a font taken from its role and the environment, coloured for the current
 * scheme. Every measurement and every paint builds a fresh wrapping TextBlock from the text, with
 * newlines turned into line separators, so sizes follow the font at the moment it is read. Setters
 * and environment change events make the layout ask again for sizes.
 */
#include "OrlinUI/RoleText.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/TextBlock.h"

#include <QPainter>

#include <cmath>

namespace {

// A line break in the text breaks the line when laid out.
QString laidOut(QString text) {
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

} // namespace

namespace vimble {

RoleText::RoleText(QString text, OrlinFont role, AdaptiveColor color, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_role(role)
    , m_color(std::move(color)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_text);
}

void RoleText::setText(const QString& text) {
    // Unchanged text skips relayout and repaint.
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void RoleText::setRole(OrlinFont role) {
    m_role = role;
    updateGeometry();
    update();
}

void RoleText::setColor(const AdaptiveColor& color) {
    m_color = color;
    update();
}

QFont RoleText::roleFontNow() const {
    return OrlinFonts::font(m_role, this);
}

int RoleText::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(
        TextBlock(laidOut(m_text), roleFontNow(), TextBlock::Lines::wrap).heightForWidth(width)));
}

QSize RoleText::sizeHint() const {
    const TextBlock block(laidOut(m_text), roleFontNow(), TextBlock::Lines::wrap);
    const int width = static_cast<int>(block.naturalWidth());
    // The width is at least 1, so empty text still asks heightForWidth about a positive width.
    return {width, heightForWidth(std::max(width, 1))};
}

QSize RoleText::minimumSizeHint() const {
    // The minimum is zero wide and one line high, since the text can wrap down to any width.
    return {0, static_cast<int>(
                   TextBlock(laidOut(m_text), roleFontNow(), TextBlock::Lines::wrap).lineHeight())};
}

bool RoleText::event(QEvent* event) {
    if (event->type() == Environment::changeEventType()) {
        updateGeometry();
    }
    return QWidget::event(event);
}

void RoleText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled text is drawn at half opacity.
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    TextBlock(laidOut(m_text), roleFontNow(), TextBlock::Lines::wrap)
        .paint(painter, rect(), m_color.in(Environment::colorScheme(this)));
}

} // namespace vimble
