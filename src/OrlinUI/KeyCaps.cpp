/*
 * Draws a row of rounded key caps, one per label in m_keys. capSize sizes one cap, capRects places
 * the caps left to right in a normal or compact form, and extent turns those rectangles into a
 * size. layoutParts picks a form by comparing the widget's width with sizeHint and centres the
 * row. paintEvent draws from layoutParts, so what is drawn and what is reported agree.
 */
#include "OrlinUI/KeyCaps.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>

namespace vimble {
namespace {

constexpr int keyCapsSpacing = 4;
constexpr int minimumSide = 20;
constexpr int keyCapsPadding = 8;
// Where the caps get less room than they ask for (the long Linux modifier words of a shortcut
// with four modifiers), they close up rather than crowd out what stands beside them.
constexpr int compactSpacing = 2;
constexpr int keyCapsCompactPadding = 3;
constexpr qreal keyCapsCornerRadius = 4;

// Counts user-perceived characters, so a single glyph made of several code units still counts as
// one and gets no padding.
int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

} // namespace

KeyCaps::KeyCaps(QStringList keys, QWidget* parent)
    : QWidget(parent) {
    roleFont(this, OrlinFont::keyCap);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setKeys(keys);
}

void KeyCaps::setKeys(const QStringList& keys) {
    m_keys = keys;
    setAccessibleName(keys.join(QLatin1Char(' ')));
    updateGeometry();
    update();
}

QSize KeyCaps::capSize(const QString& label, const QFont& font, bool compact) {
    const QFontMetricsF metrics(font);
    // Single-grapheme labels get no inset and rely on the 20-point minimum. For example, a label
    // of two or more graphemes with advance 25.3 becomes 26 + 2 × 8 = 42 wide, or 26 + 2 × 3 = 32
    // when compact.
    const int inset =
        graphemeCount(label) < 2 ? 0 : (compact ? keyCapsCompactPadding : keyCapsPadding);
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(label))) + 2 * inset;
    const int height = static_cast<int>(std::ceil(metrics.height()));
    return {std::max(width, minimumSide), std::max(height, minimumSide)};
}

QList<QRect> KeyCaps::capRects(bool compact) const {
    QList<QRect> rects;
    int x = 0;
    int height = 0;
    for (const QString& key : m_keys) {
        const QSize size = capSize(key, font(), compact);
        rects << QRect(QPoint(x, 0), size);
        x += size.width() + (compact ? compactSpacing : keyCapsSpacing);
        height = std::max(height, size.height());
    }
    // Caps of one row share the tallest cap's centre line.
    for (QRect& rect : rects) {
        // Integer centring: in a 24-tall row, a 20-tall cap gets top 2.
        rect.moveTop((height - rect.height()) / 2);
    }
    return rects;
}

QSize KeyCaps::sizeHint() const {
    return extent(capRects(false));
}

QSize KeyCaps::minimumSizeHint() const {
    return extent(capRects(true));
}

bool KeyCaps::isCompact() const {
    return width() < sizeHint().width();
}

QSize KeyCaps::extent(const QList<QRect>& rects) {
    if (rects.isEmpty()) {
        return {0, 0};
    }
    int height = 0;
    for (const QRect& rect : rects) {
        height = std::max(height, rect.height());
    }
    // QRect::right() is left + width − 1, hence the + 1; no spacing is counted after the last cap.
    // Two 20-wide caps 4 apart give 20 + 4 + 20 = 44.
    return {rects.last().right() + 1, height};
}

QList<LayoutPart> KeyCaps::layoutParts() const {
    QList<LayoutPart> parts;
    const bool compact = isCompact();
    const QList<QRect> rects = capRects(compact);
    const QSize size = compact ? minimumSizeHint() : sizeHint();
    // Centres the chosen form in the widget; if the widget is smaller than that form, the offset
    // is negative and the caps reach past its edges.
    const QPoint offset((width() - size.width()) / 2, (height() - size.height()) / 2);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        parts.append({QStringLiteral("cap%1").arg(i), QRectF(rects[i].translated(offset))});
    }
    return parts;
}

void KeyCaps::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    const QList<LayoutPart> parts = layoutParts();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QPainterPath cap;
        cap.addRoundedRect(parts[i].rect, keyCapsCornerRadius, keyCapsCornerRadius);
        painter.fillPath(cap, PlatformColors::quaternaryFill().in(scheme));
        painter.setPen(PlatformColors::primary().in(scheme));
        // Labels are shown verbatim.
        painter.drawText(parts[i].rect, Qt::AlignCenter | Qt::TextSingleLine, m_keys[i]);
    }
}

} // namespace vimble
