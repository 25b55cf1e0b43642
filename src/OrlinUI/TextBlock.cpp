#include "OrlinUI/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vimble {
namespace {

// Lays the text out at the width; returns its height.
qreal layOut(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, qreal(1)));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

TextBlock::TextBlock(QString text, QFont font, Lines lines)
    : m_text(std::move(text))
    , m_font(std::move(font))
    , m_lines(lines) {
    // Line breaks in outside text would defeat the one-line rule.
    if (m_lines == Lines::one) {
        m_text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
}

qreal TextBlock::lineHeight() const {
    return std::ceil(QFontMetricsF(m_font).height());
}

qreal TextBlock::firstBaseline() const {
    return QFontMetricsF(m_font).ascent();
}

qreal TextBlock::firstLineMiddle() const {
    return firstBaseline() - QFontMetricsF(m_font).capHeight() / 2;
}

qreal TextBlock::naturalWidth() const {
    qreal widest = 0;
    for (const QString& line : m_text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, QFontMetricsF(m_font).horizontalAdvance(line));
    }
    return std::ceil(widest);
}

qreal TextBlock::heightForWidth(qreal width) const {
    if (m_lines == Lines::one || m_text.isEmpty()) {
        return lineHeight();
    }
    QTextLayout layout(m_text, m_font);
    return std::ceil(layOut(layout, width));
}

void TextBlock::paint(QPainter& painter, const QRectF& rect, const QColor& color) const {
    painter.save();
    painter.setPen(color);
    painter.setFont(m_font);
    if (m_lines == Lines::one) {
        const QString shown =
            QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, rect.width());
        QTextLayout layout(shown, m_font);
        layOut(layout, 1e6);
        layout.draw(&painter, rect.topLeft());
    } else {
        QTextLayout layout(m_text, m_font);
        layOut(layout, rect.width());
        layout.draw(&painter, rect.topLeft());
    }
    painter.restore();
}

} // namespace vimble
