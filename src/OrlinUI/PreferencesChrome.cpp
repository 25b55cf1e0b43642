/*
 * Implements the preferences frame, its title row and a single-column page built from both. The
 * chrome puts its content in a vertical layout with fixed insets, paints the brand gradient, and
 * keeps its focus session in step with a key monitor. Window activation resets keyboard-used to
 * false and starts the monitor, whose callback sets it to true; deactivation, hiding and
 * destruction stop it. The header computes the icon and wrapped-title rectangles in one layOut
 * pass, shared by its size hints, its painting and the placing of the icon. PreferencesLayout
 * passes a new column as content and adds the header first, so later items appear below it.
 */
#include "OrlinUI/PreferencesChrome.h"

#include "OrlinUI/AppIcon.h"
#include "OrlinUI/BrandBackground.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/KeyboardUseMonitor.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/TextBlock.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vimble {
namespace {

constexpr int preferencesChromeIconSide = 48;
constexpr int preferencesChromeHeaderSpacing = 12;
constexpr int preferencesChromeColumnSpacing = 32;

} // namespace

PreferencesChrome::PreferencesChrome(OrlinBrand brand, int width, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_brand(std::move(brand))
    , m_content(content)
    , m_keys(new KeyboardUseMonitor(this)) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(inset, topInset, inset, inset);
    frame->setSpacing(0);
    // Adding the content reparents it to the chrome; m_content is a QPointer, so it becomes null
    // if the content is deleted elsewhere, which layoutParts checks.
    frame->addWidget(content);
    // A fixed width sets both the minimum and the maximum, which is why sizeHint reads
    // minimumWidth.
    setFixedWidth(width);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // With kitFocusOnly set, PlainButton skips the style's frame; keyboard-used starts false, so
    // no ring appears before a key press.
    Environment::setKitFocusOnly(this, true);
    Environment::setKeyboardUsed(this, false);
    applyTint();
}

PreferencesChrome::~PreferencesChrome() {
    // Stopped here because the monitor's callback captures `this`.
    m_keys->stop();
}

int PreferencesChrome::heightForWidth(int width) const {
    const QLayout* frame = layout();
    // The total includes the layout's margins; without a height-for-width item it falls back to
    // the size hint's height.
    return frame->hasHeightForWidth() ? frame->totalHeightForWidth(width)
                                      : frame->totalSizeHint().height();
}

QSize PreferencesChrome::sizeHint() const {
    return {minimumWidth(), heightForWidth(minimumWidth())};
}

QList<LayoutPart> PreferencesChrome::layoutParts() const {
    // The background covers the whole widget; the content rectangle is its geometry in the
    // chrome's coordinates.
    QList<LayoutPart> parts{{QStringLiteral("background"), QRectF(rect())}};
    if (m_content != nullptr) {
        parts.append({QStringLiteral("content"), QRectF(m_content->geometry())});
    }
    return parts;
}

void PreferencesChrome::applyTint() {
    Environment::setTint(
        this, AdaptiveColor(m_brand.accent(ColorScheme::light), m_brand.accent(ColorScheme::dark)));
}

void PreferencesChrome::setKeyboardUsed(bool used) {
    m_session.keyboardUsed = used;
    Environment::setKeyboardUsed(this, used);
}

void PreferencesChrome::startWatching() {
    // The callback only ever sets keyboard-used to true; resetting it happens on window
    // activation.
    m_keys->start([this] { setKeyboardUsed(true); });
}

bool PreferencesChrome::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        // Coming back to the window starts over: rings wait for the next key press.
        setKeyboardUsed(false);
        startWatching();
        break;
    case QEvent::WindowDeactivate:
        // Watching stops while the window is inactive; the next activation resets and restarts it.
        m_keys->stop();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PreferencesChrome::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Covers being shown in a window that is already active; otherwise a later WindowActivate
    // starts the monitor.
    if (isActiveWindow()) {
        startWatching();
    }
}

void PreferencesChrome::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden page stops watching even if its window stays active.
    m_keys->stop();
}

void PreferencesChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    BrandBackground::paintGradient(painter, QRectF(rect()), m_brand.color(),
                                   Environment::colorScheme(this));
}

PreferencesHeader::PreferencesHeader(QString title, bool showsIcon, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title)) {
    if (showsIcon) {
        // The icon is a child without a layout; resizeEvent places it.
        m_icon = new AppIcon(preferencesChromeIconSide, this);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_title);
    setAccessibleDescription(tr("Heading"));
}

void PreferencesHeader::setTitle(const QString& title) {
    // An unchanged title skips the relayout and repaint.
    if (title == m_title) {
        return;
    }
    m_title = title;
    setAccessibleName(m_title);
    // A new title can wrap to a different height, so the layout must ask again.
    updateGeometry();
    update();
}

QFont PreferencesHeader::titleFont() const {
    return OrlinFonts::font(OrlinFont::title, this);
}

PreferencesHeader::Geometry PreferencesHeader::layOut(int width) const {
    Geometry geometry;
    // With the icon, the title starts 48 + 12 = 60 points from the left edge.
    const qreal left =
        m_icon != nullptr ? preferencesChromeIconSide + preferencesChromeHeaderSpacing : 0;
    // At least one point wide, so a zero or very narrow width still gives the text block a usable
    // width.
    const qreal textWidth = std::max<qreal>(width - left, 1);
    const qreal textHeight =
        TextBlock(m_title, titleFont(), TextBlock::Lines::wrap).heightForWidth(textWidth);
    // At least 48 high, with the title centred vertically: a 30-point title gives height 48 and a
    // title top of 9, while a 70-point title gives height 70 and puts the icon's top at 11.
    geometry.height = std::max(minimumHeight, static_cast<int>(std::ceil(textHeight)));
    geometry.title = QRectF(left, (geometry.height - textHeight) / 2, textWidth, textHeight);
    if (m_icon != nullptr) {
        geometry.icon = QRect(0, (geometry.height - preferencesChromeIconSide) / 2,
                              preferencesChromeIconSide, preferencesChromeIconSide);
    }
    return geometry;
}

int PreferencesHeader::heightForWidth(int width) const {
    return layOut(width).height;
}

QSize PreferencesHeader::sizeHint() const {
    // The preferred width fits the title on one line; the height is then taken at that width.
    const int width =
        (m_icon != nullptr ? preferencesChromeIconSide + preferencesChromeHeaderSpacing : 0) +
        static_cast<int>(TextBlock(m_title, titleFont(), TextBlock::Lines::one).naturalWidth());
    return {width, heightForWidth(width)};
}

QList<LayoutPart> PreferencesHeader::layoutParts() const {
    const Geometry geometry = layOut(width());
    QList<LayoutPart> parts;
    if (m_icon != nullptr) {
        parts.append({QStringLiteral("icon"), QRectF(geometry.icon)});
    }
    parts.append({QStringLiteral("title"), geometry.title});
    return parts;
}

bool PreferencesHeader::event(QEvent* event) {
    // titleFont depends on the widget's environment, so an environment change may alter the
    // wrapped height.
    if (event->type() == Environment::changeEventType()) {
        updateGeometry();
    }
    return QWidget::event(event);
}

void PreferencesHeader::resizeEvent(QResizeEvent*) {
    if (m_icon != nullptr) {
        // Only the icon is placed here; the title is painted straight from layOut.
        m_icon->setGeometry(layOut(width()).icon);
    }
}

void PreferencesHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Uses the same layOut as the size hints, so the painted text matches the reported geometry.
    TextBlock(m_title, titleFont(), TextBlock::Lines::wrap)
        .paint(painter, layOut(width()).title,
               PlatformColors::primary().in(Environment::colorScheme(this)));
}

namespace {

// Top-aligned so the items gather at the top when the column is given extra height.
QWidget* column() {
    auto* widget = new QWidget;
    auto* stack = new QVBoxLayout(widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(preferencesChromeColumnSpacing);
    stack->setAlignment(Qt::AlignTop);
    return widget;
}

} // namespace

PreferencesLayout::PreferencesLayout(OrlinBrand brand, const QString& title, QWidget* parent)
    : PreferencesChrome(std::move(brand), pageWidth, column(), parent)
    , m_header(new PreferencesHeader(title, true)) {
    // The header goes in first, so every item from addContent comes after it.
    content()->layout()->addWidget(m_header);
}

void PreferencesLayout::addContent(QWidget* item) {
    // The item is reparented to the column and appended in call order.
    content()->layout()->addWidget(item);
}

} // namespace vimble
