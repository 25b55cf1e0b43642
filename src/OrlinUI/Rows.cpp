/*
 * Lays out one-line rows: a symbol centred in a 20-point column, a title, and an optional trailing
 * widget at its preferred size against the right edge, all centred vertically. layOut computes
 * every rectangle from the current size and font. layoutParts, resizeEvent and paintEvent all use
 * layOut, so the placed trailing widget and the painted parts agree. SettingRow and ActionRow only
 * choose the symbol colour; OpenAtLoginRow adds a small tinted switch tied both ways to a
 * LoginItem.
 */
#include "OrlinUI/Rows.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/LoginItem.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/Symbols.h"
#include "OrlinUI/TextBlock.h"
#include "OrlinUI/ToggleSwitch.h"

#include <QPainter>

#include <cmath>

namespace vimble {
namespace {

// A row is never shorter than 32, nor than the title's line or the trailing widget.
constexpr int rowsLeastHeight = 32;
constexpr int symbolColumn = 20;
constexpr int rowsSpacing = 8;
constexpr int minimumGap = 8;

} // namespace

CompactRow::CompactRow(QString title, QString symbol, AdaptiveColor symbolColor, QWidget* trailing,
                       QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_symbol(std::move(symbol))
    , m_symbolColor(std::move(symbolColor))
    , m_trailing(trailing) {
    // The height stays fixed at rowHeight while the width grows with the layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_title);
    if (m_trailing != nullptr) {
        // Reparenting makes the row own the trailing widget and place it.
        m_trailing->setParent(this);
    }
}

int CompactRow::rowHeight() const {
    const TextBlock title(m_title, font(), TextBlock::Lines::one);
    int height = std::max(rowsLeastHeight, static_cast<int>(title.lineHeight()));
    if (m_trailing != nullptr) {
        height = std::max(height, preferredSize(*m_trailing).height());
    }
    return height;
}

QSize CompactRow::sizeHint() const {
    const TextBlock title(m_title, font(), TextBlock::Lines::one);
    // Example: a title 100 wide and a trailing widget 40 wide give 20 + 8 + 100 + 8 + 40 = 176.
    int width = symbolColumn + rowsSpacing + static_cast<int>(title.naturalWidth()) + minimumGap;
    if (m_trailing != nullptr) {
        width += preferredSize(*m_trailing).width();
    }
    return {width, rowHeight()};
}

QSize CompactRow::minimumSizeHint() const {
    // The title may shrink to nothing, so the minimum keeps only the symbol column, the spacing,
    // the gap and the trailing widget.
    int width = symbolColumn + rowsSpacing + minimumGap;
    if (m_trailing != nullptr) {
        width += preferredSize(*m_trailing).width();
    }
    return {width, rowHeight()};
}

CompactRow::Geometry CompactRow::layOut(QSize size) const {
    Geometry geometry;
    const TextBlock title(m_title, font(), TextBlock::Lines::one);
    const qreal middle = size.height() / 2.0;
    const int side = Symbols::sideFor(font());
    // The symbol is centred in its column: a side of 16 gives x = (20 − 16) / 2 = 2.
    geometry.symbol = QRectF((symbolColumn - side) / 2.0, middle - side / 2.0, side, side);
    qreal titleEnd = size.width();
    if (m_trailing != nullptr) {
        const QSize trailing = preferredSize(*m_trailing);
        geometry.trailing =
            QRectF(size.width() - trailing.width(), middle - trailing.height() / 2.0,
                   trailing.width(), trailing.height());
        // The title must end minimumGap before the trailing widget.
        titleEnd = geometry.trailing.left() - minimumGap;
    }
    const qreal titleLeft = symbolColumn + rowsSpacing;
    // The title width is the room that is left, clamped between 0 and its natural width, so a
    // short title keeps its own width and a long one is limited to the room.
    const qreal titleWidth =
        std::clamp(titleEnd - titleLeft, qreal(0), std::max(title.naturalWidth(), qreal(0)));
    geometry.title =
        QRectF(titleLeft, middle - title.lineHeight() / 2.0, titleWidth, title.lineHeight());
    return geometry;
}

QList<LayoutPart> CompactRow::layoutParts() const {
    const Geometry geometry = layOut(size());
    QList<LayoutPart> parts{{QStringLiteral("symbol"), geometry.symbol},
                            {QStringLiteral("title"), geometry.title}};
    if (m_trailing != nullptr) {
        parts.append({QStringLiteral("trailing"), geometry.trailing});
    }
    return parts;
}

void CompactRow::resizeEvent(QResizeEvent*) {
    if (m_trailing != nullptr) {
        // On each resize the trailing child moves to its laid-out rectangle, rounded to whole
        // pixels.
        m_trailing->setGeometry(layOut(size()).trailing.toAlignedRect());
    }
}

void CompactRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    const Geometry geometry = layOut(size());
    Symbols::paint(painter, geometry.symbol, m_symbol, m_symbolColor.in(scheme));
    TextBlock(m_title, font(), TextBlock::Lines::one)
        .paint(painter, geometry.title, PlatformColors::primary().in(scheme));
}

SettingRow::SettingRow(QString title, QString symbol, QWidget* control, QWidget* parent)
    : CompactRow(std::move(title), std::move(symbol), BrandPalette::secondary(), control, parent) {}

ActionRow::ActionRow(QString title, QString symbol, AdaptiveColor color, QWidget* trailing,
                     QWidget* parent)
    : CompactRow(std::move(title), std::move(symbol), std::move(color), trailing, parent) {}

namespace {

ToggleSwitch* loginSwitch(const AdaptiveColor& color) {
    auto* toggle = new ToggleSwitch(ToggleSwitch::Size::small);
    toggle->setTint(color);
    toggle->setAccessibleName(OpenAtLoginRow::tr("Open at Login"));
    return toggle;
}

} // namespace

OpenAtLoginRow::OpenAtLoginRow(AdaptiveColor color, LoginItem& login, QWidget* parent)
    : SettingRow(tr("Open at Login"), QStringLiteral("arrow.up.forward.app"), loginSwitch(color),
                 parent)
    , m_switch(findChild<ToggleSwitch*>()) {
    m_switch->setChecked(login.enabled());
    // Each change of the item's flag updates the switch.
    connect(&login, &LoginItem::enabledChanged, m_switch, &ToggleSwitch::setChecked);
    // A click writes through the item, and the switch then shows what the desktop holds.
    connect(m_switch, &ToggleSwitch::clicked, this, [this, &login](bool on) {
        login.setEnabled(on);
        m_switch->setChecked(login.enabled());
    });
}

} // namespace vimble
