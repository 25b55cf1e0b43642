/*
 * Lays out and paints a warning-tinted card with a symbol and title line, a wrapping message and a
 * row of action widgets that it takes as children. layOut computes every rectangle from a width,
 * top to bottom. heightForWidth, the hints, layoutParts, resizeEvent (which places the actions)
 * and paintEvent all call it, so nothing is cached. Action rectangles line up by index with
 * m_actions.
 */
#include "OrlinUI/NoticeCard.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/LabelLayout.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vimble {
namespace {

constexpr int noticeCardPadding = 12;
constexpr int noticeCardSpacing = 8;
constexpr qreal noticeCardCornerRadius = 16;
constexpr qreal titleSymbolGap = 6;

} // namespace

NoticeCard::NoticeCard(QString symbol, QString title, QString message, QList<QWidget*> actions,
                       QWidget* parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_title(std::move(title))
    , m_message(std::move(message)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_title);
    setAccessibleDescription(m_message);
    for (QWidget* action : actions) {
        action->setParent(this);
        // Small controls: the callout text.
        action->setFont(OrlinFonts::font(OrlinFont::detail));
        m_actions.append(action);
    }
}

NoticeCard::Geometry NoticeCard::layOut(int width) const {
    Geometry geometry;
    // The floor of 1 keeps text measurement positive at very narrow widths.
    const qreal inner = std::max(width - 2 * noticeCardPadding, 1);
    const QFont titleFont = OrlinFonts::font(OrlinFont::detailSemibold);
    const TextBlock title(m_title, titleFont, TextBlock::Lines::wrap);
    const int side = Symbols::sideFor(titleFont);
    // The symbol frame equals the symbol side, so the symbol fills its frame, with a 6-point gap
    // before the title.
    const LabelGeometry label = layOutLabel(title, QPointF(noticeCardPadding, noticeCardPadding),
                                            inner, side, side, titleSymbolGap);
    geometry.symbol = label.symbol;
    geometry.title = label.text;
    // The message runs the full inner width below the title label, one spacing lower.
    qreal y = noticeCardPadding + label.height + noticeCardSpacing;
    const TextBlock message(m_message, OrlinFonts::font(OrlinFont::detail), TextBlock::Lines::wrap);
    geometry.message = QRectF(noticeCardPadding, y, inner, message.heightForWidth(inner));
    y = geometry.message.bottom();
    if (!m_actions.isEmpty()) {
        y += noticeCardSpacing;
        // Actions sit in one row, left to right with no wrapping, each centred on the tallest. For
        // example, a 22-tall button in a 28-tall row starts 3 points lower.
        int rowHeight = 0;
        for (const auto& action : m_actions) {
            rowHeight = std::max(rowHeight, preferredSize(*action).height());
        }
        qreal x = noticeCardPadding;
        for (const auto& action : m_actions) {
            const QSize size = preferredSize(*action);
            geometry.actions.append(
                QRectF(x, y + (rowHeight - size.height()) / 2.0, size.width(), size.height()));
            x += size.width() + noticeCardSpacing;
        }
        y += rowHeight;
    }
    geometry.height = static_cast<int>(std::ceil(y + noticeCardPadding));
    return geometry;
}

int NoticeCard::heightForWidth(int width) const {
    return layOut(width).height;
}

QSize NoticeCard::sizeHint() const {
    // The preferred width is fixed and the height follows from it.
    const int width = 336;
    return {width, heightForWidth(width)};
}

QSize NoticeCard::minimumSizeHint() const {
    // The minimum leaves 40 points for content inside the padding.
    const int width = 2 * noticeCardPadding + 40;
    return {width, heightForWidth(width)};
}

QList<LayoutPart> NoticeCard::layoutParts() const {
    const Geometry geometry = layOut(width());
    QList<LayoutPart> parts{{QStringLiteral("symbol"), geometry.symbol},
                            {QStringLiteral("title"), geometry.title},
                            {QStringLiteral("message"), geometry.message}};
    for (qsizetype i = 0; i < geometry.actions.size(); ++i) {
        parts.append({QStringLiteral("action%1").arg(i), geometry.actions[i]});
    }
    return parts;
}

// Only the actions are child widgets. Indexes match because layOut appends one rectangle for each
// entry of m_actions.
void NoticeCard::resizeEvent(QResizeEvent*) {
    const Geometry geometry = layOut(width());
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i] != nullptr) {
            m_actions[i]->setGeometry(geometry.actions[i].toAlignedRect());
        }
    }
}

void NoticeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    const QColor tint = BrandPalette::warning(scheme);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), noticeCardCornerRadius, noticeCardCornerRadius);
    // The warning tint at 12% opacity goes down first, then the shared fill is painted over the
    // same rounded path.
    QColor wash = tint;
    wash.setAlphaF(0.12f);
    painter.fillPath(card, wash);
    painter.fillPath(card, BrandPalette::fill().in(scheme));
    const Geometry geometry = layOut(width());
    // The symbol takes the warning tint; the title is drawn in the primary colour and the message
    // in the secondary colour.
    Symbols::paint(painter, geometry.symbol, m_symbol, tint);
    TextBlock(m_title, OrlinFonts::font(OrlinFont::detailSemibold), TextBlock::Lines::wrap)
        .paint(painter, geometry.title, PlatformColors::primary().in(scheme));
    TextBlock(m_message, OrlinFonts::font(OrlinFont::detail), TextBlock::Lines::wrap)
        .paint(painter, geometry.message, BrandPalette::secondary().in(scheme));
}

} // namespace vimble
