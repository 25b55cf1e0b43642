#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace vimble {

// Plain text laid out for a width: wrapped onto as many lines as it needs (breaking inside a word
// only when the word alone is too wide), or cut to one line with an ellipsis. Markup-like text
// is shown as it is.
class TextBlock {
public:
    enum class Lines { wrap, one };

    TextBlock(QString text, QFont font, Lines lines);
    // Wrapped onto at most maxLines lines, the last one cut with an ellipsis when text is left.
    TextBlock(QString text, QFont font, int maxLines);

    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] const QFont& font() const { return m_font; }

    // Height of the laid-out text at this width (one line's height for empty text).
    [[nodiscard]] qreal heightForWidth(qreal width) const;
    // The width the text takes without wrapping.
    [[nodiscard]] qreal naturalWidth() const;
    [[nodiscard]] qreal lineHeight() const;
    // Distance from the top to the first line's baseline.
    [[nodiscard]] qreal firstBaseline() const;
    // Where the first line's capitals are centred, from the top: symbols beside text sit here.
    [[nodiscard]] qreal firstLineMiddle() const;

    void paint(QPainter& painter, const QRectF& rect, const QColor& color) const;

private:
    QString m_text;
    QFont m_font;
    Lines m_lines;
    int m_maxLines = 0;
};

} // namespace vimble
