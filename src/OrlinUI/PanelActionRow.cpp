/*
 * Lays out a panel row with an icon, a title of up to two lines, an optional count badge and an
 * optional trailing widget on the right. Every rectangle comes from layOut(width), which both
 * sizes the row through heightForWidth and places its children. A PanelActionLabel child covers
 * the action rectangle and paints the fill, icon, title and badge; it behaves as a button only
 * when a perform callback is set. OnLayout receives each part's rectangle, but only when it
 * changed since the last report. Hover is stored on the row so that fill() can tint the label.
 */
#include "OrlinUI/PanelActionRow.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlainButton.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/Symbols.h"
#include "OrlinUI/TextBlock.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vimble {
namespace {

// Fixed metrics in pixels: gaps, padding, a 36-pixel minimum action height, a 20-pixel icon frame
// and the fill's corner radius.
constexpr int panelActionRowRowSpacing = 12;
constexpr int panelActionRowPadding = 8;
constexpr int panelActionRowLeastHeight = 36;
constexpr int iconFrame = 20;
constexpr int iconSpacing = 12;
constexpr int badgeSpacing = 4;
constexpr int titleLines = 2;
constexpr qreal panelActionRowCornerRadius = 8;

// Digits of a badge share one advance, so a changing count does not shift.
qreal badgeWidth(const QString& badge, const QFont& font) {
    const QFontMetricsF metrics(font);
    qreal digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    }
    qreal width = 0;
    for (QChar c : badge) {
        width += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    }
    return std::ceil(width);
}

// Draws each digit centred in a cell of the widest digit's width, so the painted badge fills
// exactly the width badgeWidth reserved.
void paintBadge(QPainter& painter, const QRectF& rect, const QString& badge, const QFont& font,
                const QColor& color) {
    const QFontMetricsF metrics(font);
    qreal digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    qreal x = rect.left();
    // Centres one text line vertically in the rectangle, then offsets by the ascent to reach the
    // baseline.
    const qreal baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    for (QChar c : badge) {
        const qreal advance = metrics.horizontalAdvance(c);
        const qreal cell = c.isDigit() ? digit : advance;
        painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
        x += cell;
    }
    painter.restore();
}

} // namespace

QString rawValue(PanelActionRowPart part) {
    switch (part) {
    case PanelActionRowPart::action:
        return QStringLiteral("action");
    case PanelActionRowPart::icon:
        return QStringLiteral("icon");
    case PanelActionRowPart::text:
        return QStringLiteral("text");
    case PanelActionRowPart::shortcut:
        return QStringLiteral("shortcut");
    }
    // Reached only for a value outside the enumerators, which yields empty text.
    return {};
}

// The action area: the row's button when it has an action, else a label that takes no input.
// It paints the fill, the icon and the text; the row places it.
class PanelActionLabel : public PlainButton {
public:
    // Without a perform callback the label takes no focus, mouse input or hover, so it acts only
    // as a painted surface.
    explicit PanelActionLabel(PanelActionRow& row)
        : PlainButton(&row)
        , m_row(row) {
        if (!row.hasPerform()) {
            setFocusPolicy(Qt::NoFocus);
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_Hover, false);
        }
    }

protected:
    // Hover is stored on the row, whose setHovered repaints this label.
    void hoverChanged(bool hovered) override {
        if (m_row.hasPerform()) {
            m_row.setHovered(hovered);
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Environment::colorScheme(this);
        // The layout is computed in row coordinates, so shifting by minus the action's top-left
        // converts every rectangle into this label's own coordinates.
        const PanelActionRow::Geometry geometry = m_row.layOut(m_row.width());
        const QPointF origin = -geometry.action.topLeft();
        // Only an actionable row paints a fill, whether for hover or suggestion.
        if (m_row.hasPerform()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), panelActionRowCornerRadius,
                                 panelActionRowCornerRadius);
            painter.fillPath(shape, m_row.fill());
        }
        Symbols::paint(painter, geometry.icon.translated(origin), m_row.m_symbol,
                       m_row.m_brand.accent(scheme));
        const QColor text = PlatformColors::primary().in(scheme);
        // Uses the label's font, which it inherits from the row's detail role. This means layOut
        // and painting measure with the same metrics.
        TextBlock(m_row.m_title, font(), titleLines)
            .paint(painter, geometry.title.translated(origin), text);
        if (m_row.m_options.badge) {
            paintBadge(painter, geometry.badge.translated(origin), *m_row.m_options.badge, font(),
                       text);
        }
        paintFocusFrame(painter, rect());
    }

private:
    PanelActionRow& m_row;
};

PanelActionRow::PanelActionRow(QString title, QString symbol, OrlinBrand brand, Options options,
                               Perform perform, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_symbol(std::move(symbol))
    , m_brand(std::move(brand))
    , m_options(std::move(options))
    , m_perform(std::move(perform))
    , m_trailing(trailing) {
    // Set before the label exists, so the row's event() must tolerate a null m_label.
    roleFont(this, OrlinFont::detail);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width lets a parent layout ask how tall the row is at its actual width, because
    // the title can wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* label = new PanelActionLabel(*this);
    m_label = label;
    // The badge is appended to the accessible name, so a title "Updates" with badge "3" reads
    // "Updates 3".
    QString name = m_title;
    if (m_options.badge) {
        name += QLatin1Char(' ') + *m_options.badge;
    }
    label->setAccessibleName(name);
    // The click handler checks isDisabled again even though the label's enabled state already
    // follows it.
    if (m_perform) {
        label->setEnabled(!m_options.isDisabled);
        label->setAccessibleDescription(m_options.hint.value_or(QString()));
        connect(label, &QAbstractButton::clicked, this, [this] {
            if (m_perform && !m_options.isDisabled) {
                m_perform();
            }
        });
    }
    if (m_trailing != nullptr) {
        // The row takes over the trailing widget as its child.
        m_trailing->setParent(this);
    }
    // Focus goes from the action to its keys.
    if (m_trailing != nullptr && m_perform) {
        setTabOrder(m_label, m_trailing);
    }
}

// A row without an action exposes no button.
QWidget* PanelActionRow::actionButton() const {
    return m_perform ? m_label : nullptr;
}

// Clearing the record makes the new callback receive every part. It is reported at once only if
// the row has already been sized; otherwise the first resize reports it.
void PanelActionRow::setOnLayout(OnLayout onLayout) {
    m_onLayout = std::move(onLayout);
    m_reported.clear();
    if (m_onLayout && testAttribute(Qt::WA_Resized)) {
        report();
    }
}

// Hover takes precedence over suggestion, and a disabled row gets neither. An explicit hovered
// option overrides the tracked hover. The hover tint is the primary colour at 8% of its alpha.
QColor PanelActionRow::fill() const {
    const ColorScheme scheme = Environment::colorScheme(this);
    const bool hovered = m_options.hovered.value_or(m_isHovered);
    if (hovered && !m_options.isDisabled) {
        QColor color = PlatformColors::primary().in(scheme);
        color.setAlphaF(color.alphaF() * 0.08f);
        return color;
    }
    if (m_options.isSuggested && !m_options.isDisabled) {
        QColor color = m_brand.color();
        color.setAlphaF(static_cast<float>(suggestedOpacity));
        return color;
    }
    return Qt::transparent;
}

void PanelActionRow::setHovered(bool hovered) {
    if (hovered == m_isHovered) {
        return;
    }
    m_isHovered = hovered;
    m_label->update();
}

// With width 336 and a 120-pixel trailing widget, the title has 336 − 120 − 12 = 204 pixels. That
// is enough when 16 + 20 + 12 plus the longest word fits; a 60-pixel word needs 108.
QSize PanelActionRow::trailingSize(int width) const {
    if (m_trailing == nullptr) {
        return {0, 0};
    }
    // The trailing content keeps its width, unless the title would then not have room for its
    // longest word: then it takes its smaller minimum form, where it has one.
    const QSize preferred = preferredSize(*m_trailing);
    const QFontMetricsF metrics(font());
    qreal longestWord = 0;
    for (const QString& word : m_title.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    }
    const qreal least =
        2 * panelActionRowPadding + iconFrame + iconSpacing + std::ceil(longestWord);
    if (width - preferred.width() - panelActionRowRowSpacing >= least) {
        return preferred;
    }
    const QSize smaller = m_trailing->minimumSizeHint();
    // The smaller form is used only when it is valid and actually narrower, and it never goes
    // below the widget's minimum width.
    if (!smaller.isValid() || smaller.width() >= preferred.width()) {
        return preferred;
    }
    return {std::max(smaller.width(), m_trailing->minimumWidth()), preferred.height()};
}

PanelActionRow::Geometry PanelActionRow::layOut(int width) const {
    Geometry geometry;
    const QSize trailing = trailingSize(width);
    // The action keeps at least padding, icon frame and gap (48 px) even when the trailing widget
    // takes the rest. The text width never drops below 1.
    const qreal actionWidth = std::max(
        qreal(width) - (m_trailing != nullptr ? trailing.width() + panelActionRowRowSpacing : 0),
        qreal(2 * panelActionRowPadding + iconFrame + iconSpacing));
    const qreal textLeft = panelActionRowPadding + iconFrame + iconSpacing;
    const qreal textWidth = std::max(actionWidth - textLeft - panelActionRowPadding, qreal(1));
    const qreal badge =
        m_options.badge ? badgeWidth(*m_options.badge, font()) + badgeSpacing : qreal(0);
    const TextBlock title(m_title, font(), titleLines);
    // The badge's width is taken from the title's room, so the title wraps before the badge is
    // pushed out.
    const qreal titleWidth = std::max(textWidth - badge, qreal(1));
    const qreal titleHeight = title.heightForWidth(titleWidth);
    const qreal textHeight = std::max(titleHeight, title.lineHeight());
    const int side = Symbols::sideFor(font());
    // One 16-pixel line beside a 16-pixel icon gives 32 + 16 = 48 px, more than the 36 px floor.
    // The row height is then the larger of this and the trailing widget's height.
    const qreal labelHeight =
        std::max(qreal(panelActionRowLeastHeight),
                 std::max(textHeight, qreal(side)) + 2 * panelActionRowPadding);
    const qreal height = std::max(labelHeight, qreal(trailing.height()));
    geometry.height = static_cast<int>(std::ceil(height));

    // A trailing widget taller than the label leaves the label centred vertically.
    const qreal top = (geometry.height - labelHeight) / 2;
    geometry.action = QRectF(0, top, actionWidth, labelHeight);
    const qreal middle = top + labelHeight / 2;
    // The icon is centred inside its 20-pixel frame and on the label's middle.
    geometry.icon =
        QRectF(panelActionRowPadding + (iconFrame - side) / 2.0, middle - side / 2.0, side, side);
    geometry.text = QRectF(textLeft, middle - textHeight / 2, textWidth, textHeight);
    // The title rectangle is only as wide as the text, so the badge sits right after the title
    // rather than at the far edge.
    const qreal titleShown = std::min(titleWidth, title.naturalWidth());
    geometry.title = QRectF(textLeft, middle - titleHeight / 2, titleShown, titleHeight);
    if (m_options.badge) {
        geometry.badge =
            QRectF(textLeft + titleShown + badgeSpacing, middle - title.lineHeight() / 2,
                   badge - badgeSpacing, title.lineHeight());
    }
    if (m_trailing != nullptr) {
        // The trailing widget sits flush against the row's right edge, centred vertically.
        geometry.shortcut =
            QRectF(width - trailing.width(), (geometry.height - trailing.height()) / 2.0,
                   trailing.width(), trailing.height());
    }
    return geometry;
}

int PanelActionRow::heightForWidth(int width) const {
    return layOut(width).height;
}

QSize PanelActionRow::sizeHint() const {
    return {336, heightForWidth(336)};
}

// Uses the trailing widget's preferred width, not its smaller form, plus one pixel of text.
QSize PanelActionRow::minimumSizeHint() const {
    const int trailing =
        m_trailing != nullptr ? preferredSize(*m_trailing).width() + panelActionRowRowSpacing : 0;
    const int width = trailing + 2 * panelActionRowPadding + iconFrame + iconSpacing + 1;
    return {width, heightForWidth(width)};
}

// The part names match rawValue for each PanelActionRowPart.
QList<LayoutPart> PanelActionRow::layoutParts() const {
    const Geometry geometry = layOut(width());
    QList<LayoutPart> parts{{QStringLiteral("action"), geometry.action},
                            {QStringLiteral("icon"), geometry.icon},
                            {QStringLiteral("text"), geometry.text}};
    if (m_trailing != nullptr) {
        parts.append({QStringLiteral("shortcut"), geometry.shortcut});
    }
    return parts;
}

void PanelActionRow::placeChildren() {
    const Geometry geometry = layOut(width());
    // toAlignedRect rounds outward, so the label covers its fractional rectangle fully.
    m_label->setGeometry(geometry.action.toAlignedRect());
    if (m_trailing != nullptr) {
        m_trailing->setGeometry(geometry.shortcut.toAlignedRect());
    }
}

void PanelActionRow::resizeEvent(QResizeEvent*) {
    placeChildren();
    report();
}

bool PanelActionRow::event(QEvent* event) {
    // A trailing piece that changes size moves the action's edge.
    if (m_label != nullptr &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange)) {
        // A trailing size or font change can change the row's height, so the parent layout is told
        // to ask again.
        updateGeometry();
        placeChildren();
        report();
    }
    return QWidget::event(event);
}

void PanelActionRow::report() {
    if (!m_onLayout) {
        return;
    }
    const Geometry geometry = layOut(width());
    // The map visits parts in enumerator order: action, icon, text, then shortcut.
    std::map<PanelActionRowPart, QRectF> parts{{PanelActionRowPart::action, geometry.action},
                                               {PanelActionRowPart::icon, geometry.icon},
                                               {PanelActionRowPart::text, geometry.text}};
    if (m_trailing != nullptr) {
        parts.emplace(PanelActionRowPart::shortcut, geometry.shortcut);
    }
    // The callback may replace itself: call a copy.
    const OnLayout onLayout = m_onLayout;
    for (const auto& [part, rect] : parts) {
        const auto before = m_reported.find(part);
        // A part whose rectangle is unchanged since the last report is skipped, so repeated
        // layouts without movement call nothing.
        if (before != m_reported.end() && before->second == rect) {
            continue;
        }
        m_reported[part] = rect;
        onLayout(part, rect);
    }
}

} // namespace vimble
