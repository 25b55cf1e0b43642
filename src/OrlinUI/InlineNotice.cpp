/*
 * Lays out and paints a notice card: a symbol for the kind, wrapping text and an optional trailing
 * child widget. layOut is the one place where positions are computed. heightForWidth, the size
 * hints, layoutParts, resizeEvent (which places the trailing widget) and paintEvent all call it
 * with a width. Nothing is cached, so every query sees the current font and text, and a font
 * change calls updateGeometry so that parent layouts ask again. rawValue and
 * noticeKindFromRawValue map each kind to and from its string name.
 */
#include "OrlinUI/InlineNotice.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/LabelLayout.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/Symbols.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vimble {
namespace {

constexpr int inlineNoticePadding = 12;
constexpr int inlineNoticeSpacing = 12;
constexpr qreal inlineNoticeSymbolFrame = 20;
constexpr qreal inlineNoticeCornerRadius = 12;

} // namespace

QString rawValue(NoticeKind kind) {
    switch (kind) {
    case NoticeKind::warning:
        return QStringLiteral("warning");
    case NoticeKind::waiting:
        return QStringLiteral("waiting");
    case NoticeKind::info:
        return QStringLiteral("info");
    }
    return {};
}

// Each kind is compared exactly and case-sensitively with its rawValue; a string that matches none
// of the three gives nullopt, so the two functions round-trip for every kind.
std::optional<NoticeKind> noticeKindFromRawValue(const QString& raw) {
    for (NoticeKind kind : {NoticeKind::warning, NoticeKind::waiting, NoticeKind::info}) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

InlineNotice::InlineNotice(NoticeKind kind, QString text, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_text(std::move(text))
    , m_trailing(trailing) {
    roleFont(this, OrlinFont::support);
    // Height depends on width because the text wraps, so layouts must call heightForWidth rather
    // than assume a fixed height.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_text);
    if (m_trailing != nullptr) {
        // Reparenting makes the notice show the control. m_trailing is a QPointer, so a control
        // deleted elsewhere reads as null and the notice lays out without it.
        m_trailing->setParent(this);
        // The trailing control takes the notice's font, like everything in it.
        m_trailing->setFont(font());
    }
}

QString InlineNotice::symbolName() const {
    switch (m_kind) {
    case NoticeKind::warning:
        return QStringLiteral("exclamationmark.triangle");
    case NoticeKind::waiting:
        return QStringLiteral("clock");
    case NoticeKind::info:
        return QStringLiteral("info.circle");
    }
    return {};
}

InlineNotice::Geometry InlineNotice::layOut(int width) const {
    Geometry geometry;
    const TextBlock text(m_text, font(), TextBlock::Lines::wrap);
    const QSize trailing = m_trailing != nullptr ? preferredSize(*m_trailing) : QSize();
    // The flexible space between text and trailing control may shrink to nothing.
    const qreal labelWidth = width - 2 * inlineNoticePadding -
                             (m_trailing != nullptr ? trailing.width() + inlineNoticeSpacing : 0);
    // labelWidth leaves padding on both sides and, with a control, the control's width plus one
    // spacing. For example, width 400 with an 80-wide control leaves 400 − 24 − 92 = 284 for the
    // symbol frame, spacing and text.
    LabelGeometry label =
        layOutLabel(text, QPointF(inlineNoticePadding, inlineNoticePadding), labelWidth,
                    inlineNoticeSymbolFrame, Symbols::sideFor(font()), inlineNoticeSpacing);
    qreal bottom = inlineNoticePadding + label.height;
    if (m_trailing != nullptr) {
        // The control is centred on the text's first line; one taller than that line moves the
        // symbol and text down with it.
        const qreal middle = label.text.top() + text.firstLineMiddle();
        // lift is how far the control would stick out above the top padding if it were centred on
        // the first line. For example, text top 12 and first-line middle 8 give a middle of 20; a
        // 28-tall control then gives max(0, 12 + 14 − 20) = 6, so everything moves down 6 and the
        // control's top lands on 12.
        const qreal lift =
            std::max<qreal>(0, inlineNoticePadding + trailing.height() / 2.0 - middle);
        label.symbol.translate(0, lift);
        label.text.translate(0, lift);
        bottom += lift;
        geometry.trailing =
            QRectF(width - inlineNoticePadding - trailing.width(),
                   middle + lift - trailing.height() / 2.0, trailing.width(), trailing.height());
        bottom = std::max(bottom, geometry.trailing.bottom());
    }
    geometry.symbol = label.symbol;
    geometry.text = label.text;
    // Bottom padding is added and the sum rounded up, so the integer height never cuts off a
    // fractional pixel of content.
    geometry.height = static_cast<int>(std::ceil(bottom + inlineNoticePadding));
    return geometry;
}

int InlineNotice::heightForWidth(int width) const {
    return layOut(width).height;
}

// The preferred width puts the whole text on one line (its natural width) beside the symbol frame
// and, if present, the control; the height then comes from layOut at that width.
QSize InlineNotice::sizeHint() const {
    const TextBlock text(m_text, font(), TextBlock::Lines::wrap);
    int width = static_cast<int>(2 * inlineNoticePadding + inlineNoticeSymbolFrame +
                                 inlineNoticeSpacing + text.naturalWidth());
    if (m_trailing != nullptr) {
        width += inlineNoticeSpacing + preferredSize(*m_trailing).width();
    }
    return {width, heightForWidth(width)};
}

// This width leaves exactly one point for the text after padding, symbol frame and spacing,
// matching the one-point floor in layOutLabel; the text then wraps as tall as it must.
QSize InlineNotice::minimumSizeHint() const {
    int width =
        static_cast<int>(2 * inlineNoticePadding + inlineNoticeSymbolFrame + inlineNoticeSpacing) +
        1;
    if (m_trailing != nullptr) {
        width += inlineNoticeSpacing + preferredSize(*m_trailing).width();
    }
    return {width, heightForWidth(width)};
}

QList<LayoutPart> InlineNotice::layoutParts() const {
    const Geometry geometry = layOut(width());
    QList<LayoutPart> parts{{QStringLiteral("symbol"), geometry.symbol},
                            {QStringLiteral("text"), geometry.text}};
    if (m_trailing != nullptr) {
        parts.append({QStringLiteral("trailing"), geometry.trailing});
    }
    return parts;
}

// Only the trailing control is a real child; the symbol and text are painted, so they need no
// placement. toAlignedRect rounds the fractional rectangle outward to whole pixels.
void InlineNotice::resizeEvent(QResizeEvent*) {
    if (m_trailing != nullptr) {
        m_trailing->setGeometry(layOut(width()).trailing.toAlignedRect());
    }
}

void InlineNotice::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void InlineNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), inlineNoticeCornerRadius, inlineNoticeCornerRadius);
    painter.fillPath(card, BrandPalette::fill().in(scheme));
    const Geometry geometry = layOut(width());
    // Only warnings get the warning colour; waiting and info symbols use the secondary colour.
    const QColor symbolColor = m_kind == NoticeKind::warning ? BrandPalette::warning(scheme)
                                                             : BrandPalette::secondary().in(scheme);
    Symbols::paint(painter, geometry.symbol, symbolName(), symbolColor);
    TextBlock(m_text, font(), TextBlock::Lines::wrap)
        .paint(painter, geometry.text, PlatformColors::primary().in(scheme));
}

} // namespace vimble
