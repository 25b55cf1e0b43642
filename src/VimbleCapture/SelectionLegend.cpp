/*
 * Draws the key legend as a dark capsule that holds the coordinates and a divider (when the mode
 * shows them), then one key cap and one title per hint. rebuild() remakes the fonts and the
 * KeyCaps child widgets. layOut() computes every rectangle from scratch each time it is called,
 * and sizeHint(), resizeEvent() and paintEvent() all read from it. The caps are placed as child
 * widgets, while the coordinates, the divider and the titles are painted directly. setContent()
 * does nothing when no input has changed, and it rebuilds only when the mode or the text scale
 * changes.
 */
#include "VimbleCapture/SelectionLegend.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/KeyCaps.h"
#include "VimbleCapture/AdornmentFonts.h"
#include "VimbleCore/SelectionLegendInk.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vimble {
namespace {

// Gaps and paddings in logical points: itemSpacing separates items from each other, and capSpacing
// separates a cap from its own title.
constexpr double itemSpacing = 12;
constexpr double capSpacing = 4;
constexpr double selectionLegendHorizontalPadding = 12;
constexpr double selectionLegendVerticalPadding = 4;
constexpr double dividerHeight = 12;
constexpr double borderWidth = 0.5;

// Plain white with the given alpha, from 0 to 1.
QColor white(double opacity) {
    QColor colour(Qt::white);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QString keyLabel(SelectionLegendHint hint) {
    // "esc" is what the key says on most keyboards: never translated.
    return hint == SelectionLegendHint::cancel ? QStringLiteral("esc")
                                               : SelectionLegend::tr("Space");
}

// The switch covers every hint; the empty return is reached only for a value outside the
// enumeration.
QString title(SelectionLegendHint hint) {
    switch (hint) {
    case SelectionLegendHint::switchToWindow:
        return SelectionLegend::tr("Window");
    case SelectionLegendHint::switchToArea:
        return SelectionLegend::tr("Area");
    case SelectionLegendHint::cancel:
        return SelectionLegend::tr("Cancel");
    }
    return {};
}

// Both dimensions are rounded up so that text drawn in the rectangle is not clipped; for example,
// an advance of 37.2 gives a width of 38.
QSizeF textSize(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    return {std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height())};
}

} // namespace

SelectionLegend::SelectionLegend(QWidget* parent)
    : SelectionAdornment(parent) {
    // Light text on the dark capsule, also the key caps, whatever the desktop shows.
    Environment::setColorScheme(this, ColorScheme::dark);
    // Creates the fonts and the caps for the default area mode at the normal text size, before the
    // accessible name reads the same hints.
    rebuild();
    updateAccessibleName();
}

// Read as one element: the coordinates, then each key with its title.
void SelectionLegend::updateAccessibleName() {
    // Labels and titles both come from hints(m_mode), so index i refers to the same hint in both
    // lists. For example, coordinates "120, 45" followed by a cancel hint read as "120, 45, esc
    // Cancel".
    QStringList spoken;
    if (showsCoordinates(m_mode)) {
        spoken << m_coordinates;
    }
    const QStringList labels = keys();
    const QStringList names = titles();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        spoken << labels[i] + QLatin1Char(' ') + names[i];
    }
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

void SelectionLegend::setContent(SelectionLegendMode mode, const QString& coordinates,
                                 std::optional<double> textScale) {
    if (mode == m_mode && coordinates == m_coordinates && textScale == m_textScale) {
        return;
    }
    // Only the mode or the text scale changes the fonts or the set of caps. A new coordinates
    // string alone needs only a fresh layout, a new name and a repaint.
    const bool structural = mode != m_mode || textScale != m_textScale;
    m_mode = mode;
    m_coordinates = coordinates;
    m_textScale = textScale;
    if (structural) {
        rebuild();
    }
    updateAccessibleName();
    // The width of the coordinates text changes the capsule's width, so the parent is told to read
    // sizeHint() again.
    updateGeometry();
    update();
}

QStringList SelectionLegend::keys() const {
    QStringList keys;
    for (SelectionLegendHint hint : hints(m_mode)) {
        keys << keyLabel(hint);
    }
    return keys;
}

QStringList SelectionLegend::titles() const {
    QStringList titles;
    for (SelectionLegendHint hint : hints(m_mode)) {
        titles << title(hint);
    }
    return titles;
}

void SelectionLegend::rebuild() {
    m_coordinatesFont = AdornmentFonts::font(OrlinFont::detailSemibold, m_textScale, true);
    m_titleFont = AdornmentFonts::font(OrlinFont::detail, m_textScale);
    const QFont capFont = AdornmentFonts::font(OrlinFont::keyCap, m_textScale);
    // The old caps are deleted before the new ones are made, so m_caps never mixes caps from
    // different modes.
    qDeleteAll(m_caps);
    m_caps.clear();
    for (const QString& key : keys()) {
        auto* cap = new KeyCaps({key}, this);
        cap->setFont(capFont);
        cap->setAttribute(Qt::WA_TransparentForMouseEvents);
        cap->show();
        m_caps << cap;
    }
    // A legend that already has a size gets its caps placed now; an empty one waits for its first
    // resize. resizeEvent ignores its argument, so passing null is fine here.
    if (!size().isEmpty()) {
        resizeEvent(nullptr);
    }
}

SelectionLegend::Item SelectionLegend::layOut() const {
    Item item;
    // Widths first, on one line; then everything centred on the line's middle.
    struct Piece {
        QSizeF size;
        // The kind decides both which spacing comes before the piece and which Item field receives
        // its rectangle.
        int kind; // 0 coordinates, 1 divider, 2 cap, 3 title
    };
    QList<Piece> pieces;
    if (showsCoordinates(m_mode)) {
        pieces.append({textSize(m_coordinatesFont, m_coordinates), 0});
        pieces.append({QSizeF(1, dividerHeight), 1});
    }
    const QStringList names = titles();
    for (qsizetype i = 0; i < m_caps.size(); ++i) {
        pieces.append({QSizeF(m_caps[i]->sizeHint()), 2});
        pieces.append({textSize(m_titleFont, names.value(i)), 3});
    }
    // The tallest piece sets the line height, and every piece is centred vertically within that
    // height.
    double height = 0;
    for (const Piece& piece : pieces) {
        height = std::max(height, piece.size.height());
    }
    // Worked example, with coordinates 60 points wide: they span x 12 to 72, the divider sits at
    // 84 to 85, and the first cap starts at 97.
    double x = selectionLegendHorizontalPadding;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (i > 0) {
            // A cap sits close to its title; everything else is an item apart.
            x += piece.kind == 3 ? capSpacing : itemSpacing;
        }
        const QRectF rect(x, selectionLegendVerticalPadding + (height - piece.size.height()) / 2,
                          piece.size.width(), piece.size.height());
        switch (piece.kind) {
        case 0:
            item.coordinates = rect;
            break;
        case 1:
            item.divider = rect;
            break;
        case 2:
            item.caps << rect;
            break;
        default:
            item.titles << rect;
            break;
        }
        x += piece.size.width();
    }
    // Adds the padding after the last piece, and padding above and below the tallest piece.
    item.size =
        QSizeF(x + selectionLegendHorizontalPadding, height + 2 * selectionLegendVerticalPadding);
    return item;
}

QSize SelectionLegend::sizeHint() const {
    const QSizeF size = layOut().size;
    // Rounded up so the widget is never narrower or shorter than its laid-out content.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

// The caps are real child widgets, so each resize moves them onto their laid-out rectangles.
void SelectionLegend::resizeEvent(QResizeEvent*) {
    const Item item = layOut();
    for (qsizetype i = 0; i < m_caps.size() && i < item.caps.size(); ++i) {
        m_caps[i]->setGeometry(item.caps[i].toAlignedRect());
    }
}

void SelectionLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    // A corner radius of half the height turns both ends into semicircles.
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    QColor fill = QColor::fromRgbF(static_cast<float>(SelectionLegendInk::gray),
                                   static_cast<float>(SelectionLegendInk::gray),
                                   static_cast<float>(SelectionLegendInk::gray));
    fill.setAlphaF(static_cast<float>(SelectionLegendInk::opacity));
    painter.fillPath(capsule, fill);
    // The border lies inside the capsule.
    const double inset = borderWidth / 2;
    // Inset by half the pen width because the stroke is centred on the path.
    const QRectF inner = bounds.adjusted(inset, inset, -inset, -inset);
    QPainterPath border;
    border.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    painter.setPen(QPen(white(SelectionLegendInk::strokeOpacity), borderWidth));
    painter.drawPath(border);

    const Item item = layOut();
    if (showsCoordinates(m_mode)) {
        painter.setFont(m_coordinatesFont);
        painter.setPen(Qt::white);
        // The coordinates are drawn in full white; the titles below use the dimmer title opacity.
        painter.drawText(item.coordinates, Qt::AlignCenter | Qt::TextSingleLine, m_coordinates);
        painter.fillRect(item.divider, white(SelectionLegendInk::strokeOpacity));
    }
    painter.setFont(m_titleFont);
    painter.setPen(white(SelectionLegendInk::titleOpacity));
    const QStringList names = titles();
    for (qsizetype i = 0; i < item.titles.size(); ++i) {
        // value(i) returns an empty string if there are fewer names than title rectangles.
        painter.drawText(item.titles[i], Qt::AlignCenter | Qt::TextSingleLine, names.value(i));
    }
}

} // namespace vimble
