/*
 * Measures and paints plain text through QTextLayout, either wrapped to a width with an optional
 * cap on lines or cut to one elided line. The shared layOut() helper breaks lines and reports
 * total height and whether text remained. heightForWidth() and paint() run it on the same text and
 * font, so painted text fills the height that was measured.
 */
#include "OrlinUI/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace vimble {
namespace {

// Lays the text out at the width, on at most maxLines lines when that is above 0; returns its
// height and whether text was left over.
std::pair<qreal, bool> layOut(QTextLayout& layout, qreal width, int maxLines = 0) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    bool cut = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A further line after the cap means text is left over; it is flagged and not given a
        // width or position.
        if (maxLines > 0 && lines == maxLines) {
            cut = true;
            break;
        }
        // At least 1, so a zero or negative width still gives each line a usable width.
        line.setLineWidth(std::max(width, qreal(1)));
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    return {y, cut};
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

TextBlock::TextBlock(QString text, QFont font, int maxLines)
    : TextBlock(std::move(text), std::move(font), Lines::wrap) {
    // Negative counts become 0, which layOut takes as no limit.
    m_maxLines = std::max(maxLines, 0);
}

qreal TextBlock::lineHeight() const {
    // Rounded up: a font height of 15.2 gives 16.
    return std::ceil(QFontMetricsF(m_font).height());
}

qreal TextBlock::firstBaseline() const {
    return QFontMetricsF(m_font).ascent();
}

qreal TextBlock::firstLineMiddle() const {
    // With ascent 12 and cap height 9 this is 12 - 4.5 = 7.5 from the top.
    return firstBaseline() - QFontMetricsF(m_font).capHeight() / 2;
}

qreal TextBlock::naturalWidth() const {
    qreal widest = 0;
    // Each hard line is measured on its own; the widest sets the width.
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
    return std::ceil(layOut(layout, width, m_maxLines).first);
}

void TextBlock::paint(QPainter& painter, const QRectF& rect, const QColor& color) const {
    painter.save();
    painter.setPen(color);
    painter.setFont(m_font);
    if (m_lines == Lines::one) {
        const QString shown =
            QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, rect.width());
        QTextLayout layout(shown, m_font);
        // Already elided to the width, so a huge width keeps it on one line.
        layOut(layout, 1e6);
        layout.draw(&painter, rect.topLeft());
    } else {
        QTextLayout layout(m_text, m_font);
        const auto [height, cut] = layOut(layout, rect.width(), m_maxLines);
        if (!cut) {
            layout.draw(&painter, rect.topLeft());
        } else {
            // Every line but the last as laid out; the last one takes the rest, elided.
            for (int i = 0; i + 1 < layout.lineCount(); ++i) {
                layout.lineAt(i).draw(&painter, rect.topLeft());
            }
            const QTextLine last = layout.lineAt(layout.lineCount() - 1);
            // From the last line's start to the end, with line breaks flattened, so one elided
            // line shows that the text goes on.
            QString rest = m_text.mid(last.textStart());
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QString shown =
                QFontMetricsF(m_font).elidedText(rest, Qt::ElideRight, rect.width());
            QTextLayout tail(shown, m_font);
            layOut(tail, 1e6);
            tail.draw(&painter, rect.topLeft() + QPointF(0, last.y()));
        }
    }
    painter.restore();
}

} // namespace vimble
