/*
 * Lays out and paints the panel header: app icon on the left, brand name over a dot and status
 * text in a middle column, toggle switch flush right. layOut(width) is the single source of
 * geometry; heightForWidth, layoutParts, resizeEvent and paintEvent all call it, so sizes,
 * reported frames, child positions and painted text agree. resizeEvent places only the icon and
 * switch child widgets; the name, dot and status are painted directly. The switch's tooltip
 * follows its checked state through updateHelp, and its clicked signal is re-emitted as toggled.
 */
#include "OrlinUI/PanelHeader.h"

#include "OrlinUI/AppIcon.h"
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/TextBlock.h"
#include "OrlinUI/ToggleSwitch.h"

#include <QPainter>

#include <cmath>

namespace vimble {
namespace {

constexpr int panelHeaderIconSide = 40;
constexpr int panelHeaderSpacing = 12;
constexpr int leastSpacer = 8;
constexpr int switchFrame = 44;
constexpr int panelHeaderColumnSpacing = 4;
constexpr int panelHeaderDotSide = 8;
constexpr int panelHeaderDotSpacing = 4;
constexpr int statusLines = 2;

} // namespace

PanelHeader::PanelHeader(OrlinBrand brand, QString status, AdaptiveColor dotColor, bool isOn,
                         bool isSwitchEnabled, QWidget* parent)
    : QWidget(parent)
    , m_brand(std::move(brand))
    , m_status(std::move(status))
    , m_dotColor(std::move(dotColor))
    , m_icon(new AppIcon(panelHeaderIconSide, this))
    , m_switch(new ToggleSwitch(ToggleSwitch::Size::regular, this)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width lets layouts ask heightForWidth, since the status can wrap to two lines and
    // change the height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_switch->setMinimumFrame(QSize(switchFrame, switchFrame));
    m_switch->setTint(
        AdaptiveColor(m_brand.accent(ColorScheme::light), m_brand.accent(ColorScheme::dark)));
    // The brand names the switch for assistive technology; the name shows beside it already.
    m_switch->setAccessibleName(m_brand.name());
    m_switch->setChecked(isOn);
    m_switch->setEnabled(isSwitchEnabled);
    updateHelp();
    // setOn changes the switch without going through this connection, so toggled comes only from
    // the switch's clicked signal; the tooltip is updated before emitting.
    connect(m_switch, &ToggleSwitch::clicked, this, [this](bool on) {
        updateHelp();
        emit toggled(on);
    });
}

void PanelHeader::updateHelp() {
    m_switch->setToolTip(m_switch->isChecked() ? tr("Turn off") : tr("Turn on"));
}

void PanelHeader::setStatus(const QString& status) {
    // An unchanged status returns early; otherwise updateGeometry is needed because the status may
    // change between one and two lines.
    if (status == m_status) {
        return;
    }
    m_status = status;
    updateGeometry();
    update();
}

void PanelHeader::setDotColor(const AdaptiveColor& dotColor) {
    // The dot colour does not affect size, so only a repaint is requested.
    m_dotColor = dotColor;
    update();
}

void PanelHeader::setOn(bool on) {
    m_switch->setChecked(on);
    updateHelp();
}

bool PanelHeader::isOn() const {
    return m_switch->isChecked();
}

QColor PanelHeader::dotColor() const {
    return m_dotColor.in(Environment::colorScheme(this));
}

PanelHeader::Geometry PanelHeader::layOut(int width) const {
    Geometry geometry;
    const QFont nameFont = OrlinFonts::font(OrlinFont::heading);
    const QFont statusFont = OrlinFonts::font(OrlinFont::detail);
    const TextBlock name(m_brand.name(), nameFont, TextBlock::Lines::one);
    const TextBlock status(m_status, statusFont, statusLines);
    const qreal columnLeft = panelHeaderIconSide + panelHeaderSpacing;
    // What is left for the column after icon, spacings, spacer and switch; at width 336 that is
    // 336 − 52 − 12 − 8 − 12 − 44 = 208. The floor of 1 keeps TextBlock from getting a zero or
    // negative width.
    const qreal columnWidth = std::max(qreal(width) - columnLeft - panelHeaderSpacing -
                                           leastSpacer - panelHeaderSpacing - switchFrame,
                                       qreal(1));
    const qreal statusLeft = panelHeaderDotSide + panelHeaderDotSpacing;
    // The status sits right of the dot and its spacing, 12 points; at width 336 it gets 196.
    const qreal statusWidth = std::max(columnWidth - statusLeft, qreal(1));
    const qreal statusHeight = status.heightForWidth(statusWidth);
    const qreal columnHeight = name.lineHeight() + panelHeaderColumnSpacing + statusHeight;
    // The tallest of icon, switch frame and column wins; a column of 17 + 4 + 15 = 36 gives 44.
    const qreal height =
        std::max({qreal(panelHeaderIconSide), qreal(switchFrame), std::ceil(columnHeight)});
    geometry.height = static_cast<int>(height);
    // Icon, column and switch are all centred on this line; with height 44 and column 36, the
    // column top is 4.
    const qreal middle = height / 2;
    geometry.icon =
        QRectF(0, middle - panelHeaderIconSide / 2.0, panelHeaderIconSide, panelHeaderIconSide);
    const qreal top = middle - columnHeight / 2;
    geometry.name =
        QRectF(columnLeft, top, std::min(name.naturalWidth(), columnWidth), name.lineHeight());
    const qreal statusTop = top + name.lineHeight() + panelHeaderColumnSpacing;
    geometry.status = QRectF(columnLeft + statusLeft, statusTop,
                             std::min(status.naturalWidth(), statusWidth), statusHeight);
    // The dot is centred on the status's first line.
    geometry.dot =
        QRectF(columnLeft, statusTop + status.lineHeight() / 2 - panelHeaderDotSide / 2.0,
               panelHeaderDotSide, panelHeaderDotSide);
    // The switch frame is flush with the right edge whatever the width.
    geometry.toggle =
        QRectF(width - switchFrame, middle - switchFrame / 2.0, switchFrame, switchFrame);
    return geometry;
}

int PanelHeader::heightForWidth(int width) const {
    return layOut(width).height;
}

QSize PanelHeader::sizeHint() const {
    return {336, heightForWidth(336)};
}

QSize PanelHeader::minimumSizeHint() const {
    // 40 + 36 + 8 + 44 + 40 = 168, which leaves the column 40 points and the status 28.
    const int width = panelHeaderIconSide + 3 * panelHeaderSpacing + leastSpacer + switchFrame + 40;
    return {width, heightForWidth(width)};
}

QList<LayoutPart> PanelHeader::layoutParts() const {
    // Frames are in the header's coordinates, for its current width.
    const Geometry geometry = layOut(width());
    return {{QStringLiteral("icon"), geometry.icon},
            {QStringLiteral("name"), geometry.name},
            {QStringLiteral("dot"), geometry.dot},
            {QStringLiteral("status"), geometry.status},
            {QStringLiteral("switch"), geometry.toggle}};
}

void PanelHeader::resizeEvent(QResizeEvent*) {
    const Geometry geometry = layOut(width());
    // toAlignedRect rounds outward to whole pixels, so the child covers its fractional frame.
    m_icon->setGeometry(geometry.icon.toAlignedRect());
    m_switch->setGeometry(geometry.toggle.toAlignedRect());
}

void PanelHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    const Geometry geometry = layOut(width());
    // The text blocks are built with the same text, fonts and line limits as in layOut, so painted
    // text matches the measured frames.
    TextBlock(m_brand.name(), OrlinFonts::font(OrlinFont::heading), TextBlock::Lines::one)
        .paint(painter, geometry.name, PlatformColors::primary().in(scheme));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_dotColor.in(scheme));
    painter.drawEllipse(geometry.dot);
    TextBlock(m_status, OrlinFonts::font(OrlinFont::detail), statusLines)
        .paint(painter, geometry.status, BrandPalette::secondary().in(scheme));
}

} // namespace vimble
