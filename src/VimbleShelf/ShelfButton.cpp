/*
 * Paints a ShelfButton as a filled circle, darker while held down, with a translucent white rim
 * and its symbol centred in white.
 */
#include "VimbleShelf/ShelfButton.h"

#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/Symbols.h"

#include <QPainter>

namespace vimble {

ShelfButton::ShelfButton(QString symbol, const QString& title, QColor color, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_color(std::move(color)) {
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setToolTip(title);
    setAccessibleName(title);
    roleFont(this, OrlinFont::detailSemibold);
}

void ShelfButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased 1-pixel rim inside the 24-pixel widget.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_color;
    if (isDown()) {
        // darker(120) divides the brightness by 1.2 while the button is held.
        fill = fill.darker(120);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    QColor rim(Qt::white);
    rim.setAlphaF(0.45f);
    painter.setPen(QPen(rim, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    // The symbol is capped at 24 − 10 = 14 pixels, leaving at least 5 on each side within the
    // circle.
    const qreal symbolSide = std::min<qreal>(Symbols::sideFor(font()), side - 10);
    const QRectF symbolRect(QPointF(0, 0), QSizeF(symbolSide, symbolSide));
    Symbols::paint(painter,
                   symbolRect.translated(rect().center() - symbolRect.center() + QPointF(0.5, 0.5)),
                   m_symbol, Qt::white);
}

} // namespace vimble
