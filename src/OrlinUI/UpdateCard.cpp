/*
 * A card widget that lays out a symbol-led title, a wrapped message and two push buttons in one
 * pass, layOut(), which every size query, resize and paint calls again with the current width.
 * Only the buttons are child widgets: resizeEvent places them from the layout, and paintEvent
 * draws the rounded fill, symbol and texts into the same rectangles. Download hands the update's
 * link to an injectable opener, and Not now runs the caller's setAside callback.
 */
#include "OrlinUI/UpdateCard.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/LabelLayout.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/Symbols.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace vimble {
namespace {

constexpr int updateCardPadding = 12;
constexpr int updateCardSpacing = 8;
constexpr qreal updateCardCornerRadius = 16;
constexpr qreal symbolSpacing = 6;

QPushButton* smallButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    roleFont(button, OrlinFont::detail);
    // Not auto-default, so focusing it in a dialog does not make it the default button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

UpdateCard::UpdateCard(OrlinBrand brand, AvailableUpdate update, std::function<void()> setAside,
                       QWidget* parent, OpenURL openURL)
    : QWidget(parent)
    , m_brand(std::move(brand))
    , m_update(std::move(update))
    , m_download(smallButton(tr("Download"), this))
    , m_notNow(smallButton(tr("Not now"), this)) {
    roleFont(this, OrlinFont::detail);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With height-for-width set, layouts ask for the height the wrapped text needs at the width
    // they give.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(title());
    if (!openURL) {
        openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
    connect(m_download, &QPushButton::clicked, this,
            [this, openURL] { openURL(m_update.download); });
    connect(m_notNow, &QPushButton::clicked, this, [setAside] {
        // An empty callback makes Not now do nothing.
        if (setAside) {
            setAside();
        }
    });
}

QString UpdateCard::title() const {
    return tr("Version %1 is here").arg(m_update.version);
}

QString UpdateCard::message() {
    return tr("Download it, quit the app and install the new package. Your settings stay.");
}

UpdateCard::Geometry UpdateCard::layOut(int width) const {
    Geometry geometry;
    // At least 1, so a card narrower than its padding still lays out text.
    const qreal inner = std::max(width - 2 * updateCardPadding, 1);
    const QFont titleFont = OrlinFonts::font(OrlinFont::detailSemibold);
    const TextBlock titleText(title(), titleFont, TextBlock::Lines::wrap);
    const int side = Symbols::sideFor(titleFont);
    const LabelGeometry label = layOutLabel(
        titleText, QPointF(updateCardPadding, updateCardPadding), inner, side, side, symbolSpacing);
    geometry.symbol = label.symbol;
    geometry.title = label.text;
    // The message starts below the title block: with a 20-point label it sits at 12 + 20 + 8 = 40.
    qreal y = updateCardPadding + label.height + updateCardSpacing;
    const TextBlock body(message(), font(), TextBlock::Lines::wrap);
    const qreal bodyHeight = body.heightForWidth(inner);
    geometry.message = QRectF(updateCardPadding, y, inner, bodyHeight);
    y += bodyHeight + updateCardSpacing;
    const QSize download = preferredSize(*m_download);
    const QSize notNow = preferredSize(*m_notNow);
    const int rowHeight = std::max(download.height(), notNow.height());
    // Buttons share one row, each centred on the taller: with a 24- and a 22-point button, the
    // shorter sits 1 point lower.
    geometry.download =
        QRectF(QPointF(updateCardPadding, y + (rowHeight - download.height()) / 2.0), download);
    geometry.notNow = QRectF(QPointF(updateCardPadding + download.width() + updateCardSpacing,
                                     y + (rowHeight - notNow.height()) / 2.0),
                             notNow);
    // Rounded up to whole pixels after the bottom padding.
    geometry.height = static_cast<int>(std::ceil(y + rowHeight + updateCardPadding));
    return geometry;
}

int UpdateCard::heightForWidth(int width) const {
    return layOut(width).height;
}

QSize UpdateCard::sizeHint() const {
    const int width = 336;
    return {width, heightForWidth(width)};
}

QSize UpdateCard::minimumSizeHint() const {
    const int width = 2 * updateCardPadding + preferredSize(*m_download).width() +
                      updateCardSpacing + preferredSize(*m_notNow).width();
    return {width, heightForWidth(width)};
}

QList<LayoutPart> UpdateCard::layoutParts() const {
    // Measured at the current width, so the parts match what paintEvent draws.
    const Geometry geometry = layOut(width());
    return {{QStringLiteral("symbol"), geometry.symbol},
            {QStringLiteral("title"), geometry.title},
            {QStringLiteral("message"), geometry.message},
            {QStringLiteral("download"), geometry.download},
            {QStringLiteral("notNow"), geometry.notNow}};
}

void UpdateCard::resizeEvent(QResizeEvent*) {
    const Geometry geometry = layOut(width());
    m_download->setGeometry(geometry.download.toAlignedRect());
    m_notNow->setGeometry(geometry.notNow.toAlignedRect());
}

void UpdateCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    QPainterPath surface;
    surface.addRoundedRect(QRectF(rect()), updateCardCornerRadius, updateCardCornerRadius);
    painter.fillPath(surface, BrandPalette::fill().in(scheme));
    // Same fonts and width as heightForWidth, so the texts fill the measured rectangles.
    const Geometry geometry = layOut(width());
    const QFont titleFont = OrlinFonts::font(OrlinFont::detailSemibold);
    Symbols::paint(painter, geometry.symbol, QStringLiteral("arrow.down.circle"),
                   m_brand.accent(scheme));
    TextBlock(title(), titleFont, TextBlock::Lines::wrap)
        .paint(painter, geometry.title, PlatformColors::primary().in(scheme));
    TextBlock(message(), font(), TextBlock::Lines::wrap)
        .paint(painter, geometry.message, BrandPalette::secondary().in(scheme));
}

} // namespace vimble
