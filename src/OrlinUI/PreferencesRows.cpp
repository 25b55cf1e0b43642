/*
 * Lays out and paints the rows of a preferences page. Groups stack a title above a rounded card
 * that holds rows: a titled control, a toggle, a login toggle, a read-only value, a status with an
 * icon, a note and a gap. Each row class computes all its rectangles in one layOut(width).
 * heightForWidth, sizeHint, layoutParts, the resize and event handlers and paintEvent all share
 * that result, so the measured height matches where things are painted. Rows are width-filling
 * with height-for-width, so the enclosing layout asks for the height at the real width. Controls
 * and actions are reparented into their row and placed by hand rather than by a layout.
 */
#include "OrlinUI/PreferencesRows.h"

#include "OrlinUI/BrandFocus.h"
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Decorative.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/LoginItem.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/Symbols.h"
#include "OrlinUI/TextBlock.h"
#include "OrlinUI/ToggleSwitch.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vimble {
namespace {

constexpr int preferencesRowsGroupSpacing = 8;
constexpr int cardPaddingY = 8;
constexpr int cardPaddingX = 16;
constexpr qreal cardRadius = 16;
constexpr int preferencesRowsLabelSpacing = 4;
constexpr int sideSpacing = 12;
constexpr int stackedSpacing = 8;
// The floor on a value row's height.
constexpr int valueRowHeight = 32;
constexpr int statusSpacing = 12;
constexpr int statusIcon = 20;
constexpr int statusPadding = 12;
constexpr int actionPadding = 8;
constexpr int noteBottom = 8;

// Rounds up so fractional text heights never clip the last line.
int ceilInt(qreal value) {
    return static_cast<int>(std::ceil(value));
}

// The width is clamped to at least 1, so measuring before layout, at zero or negative width, still
// gives a height.
qreal wrappedHeight(const QString& text, const QFont& font, qreal width) {
    return TextBlock(text, font, TextBlock::Lines::wrap).heightForWidth(std::max<qreal>(width, 1));
}

// Width follows the layout and height comes from heightForWidth.
QSizePolicy widthFilling() {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    return policy;
}

// The card under a group's title.
class GroupCard : public QWidget {
public:
    explicit GroupCard(QWidget* parent)
        : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cardRadius, cardRadius);
        painter.fillPath(path, BrandPalette::fill().in(Environment::colorScheme(this)));
    }
};

} // namespace

PreferencesGroup::PreferencesGroup(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(new RoleText(title, OrlinFont::textSemibold, PlatformColors::primary(), this))
    , m_card(new GroupCard(this)) {
    m_title->setAccessibleDescription(tr("Heading"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The title sits 8 above the card. Rows inside the card touch each other and are inset 16
    // horizontally and 8 vertically.
    stack->setSpacing(preferencesRowsGroupSpacing);
    stack->addWidget(m_title);
    stack->addWidget(m_card);
    m_rows = new QVBoxLayout(m_card);
    m_rows->setContentsMargins(cardPaddingX, cardPaddingY, cardPaddingX, cardPaddingY);
    m_rows->setSpacing(0);
    setSizePolicy(widthFilling());
}

void PreferencesGroup::addRow(QWidget* row) {
    m_rows->addWidget(row);
}

QList<LayoutPart> PreferencesGroup::layoutParts() const {
    // The title and card are in group coordinates. Rows are shifted by the card's position into
    // the same frame, and hidden rows and non-widget items are left out.
    QList<LayoutPart> parts{{QStringLiteral("title"), QRectF(m_title->geometry())},
                            {QStringLiteral("card"), QRectF(m_card->geometry())}};
    for (int i = 0; i < m_rows->count(); ++i) {
        if (QWidget* row = m_rows->itemAt(i)->widget(); row != nullptr && !row->isHidden()) {
            parts.append(
                {QStringLiteral("row"), QRectF(row->geometry().translated(m_card->pos()))});
        }
    }
    return parts;
}

PreferencesRow::PreferencesRow(QString title, std::optional<QString> note, bool controlIsNamed,
                               QWidget* control, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_note(std::move(note))
    , m_controlIsNamed(controlIsNamed)
    , m_control(control) {
    setSizePolicy(widthFilling());
    if (m_control != nullptr) {
        // The control becomes a child of the row and is positioned manually from layOut.
        m_control->setParent(this);
    }
    // A named control speaks for itself: it takes the title as its name only if it has none, and
    // the note as its description. Otherwise the row carries both.
    if (m_controlIsNamed && m_control != nullptr) {
        if (m_control->accessibleName().isEmpty()) {
            m_control->setAccessibleName(m_title);
        }
        if (m_note) {
            m_control->setAccessibleDescription(*m_note);
        }
    } else {
        setAccessibleName(m_title);
        if (m_note) {
            setAccessibleDescription(*m_note);
        }
    }
}

bool PreferencesRow::isStacked() const {
    return isAccessibilitySize(Environment::textSize(this));
}

QSize PreferencesRow::controlSize() const {
    return m_control != nullptr ? preferredSize(*m_control) : QSize();
}

PreferencesRow::Geometry PreferencesRow::layOut(int width) const {
    Geometry geometry;
    const QFont font = OrlinFonts::font(OrlinFont::support, this);
    // Vertical padding is 8 with a note and 4 without.
    const int padding = m_note ? 8 : 4;
    const QSize control = controlSize();
    const bool stacked = isStacked();
    // Side by side, the label gets what the control and a 12 gap leave, at least 1: width 400 with
    // a 40-wide control gives 348. Stacked, the label takes the full width.
    const qreal labelWidth = stacked ? width : std::max(width - control.width() - sideSpacing, 1);
    const qreal titleHeight = wrappedHeight(m_title, font, labelWidth);
    const qreal noteHeight = m_note ? wrappedHeight(*m_note, font, labelWidth) : 0;
    const qreal labelHeight = titleHeight + (m_note ? preferencesRowsLabelSpacing + noteHeight : 0);
    qreal top = 0;
    if (stacked) {
        const qreal inner = labelHeight + stackedSpacing + control.height();
        // Stacked: the label, an 8 gap and the control form one block centred vertically. The
        // control is right-aligned below the label.
        geometry.height = std::max(minimumHeight, ceilInt(inner + 2 * padding));
        top = (geometry.height - inner) / 2;
        geometry.control =
            QRect(width - control.width(), ceilInt(top + labelHeight + stackedSpacing),
                  control.width(), control.height());
    } else {
        const qreal inner = std::max<qreal>(labelHeight, control.height());
        // Side by side, the taller of label and control sets the height. A 16-high title with a
        // 24-high control gives max(minimumHeight, 24 + 8). Label and control are each centred in
        // it: with height 32, the title top is 8 and the control top is 4.
        geometry.height = std::max(minimumHeight, ceilInt(inner + 2 * padding));
        top = (geometry.height - labelHeight) / 2;
        geometry.control = QRect(width - control.width(), (geometry.height - control.height()) / 2,
                                 control.width(), control.height());
    }
    geometry.title = QRectF(0, top, labelWidth, titleHeight);
    if (m_note) {
        geometry.note =
            QRectF(0, top + titleHeight + preferencesRowsLabelSpacing, labelWidth, noteHeight);
    }
    return geometry;
}

int PreferencesRow::heightForWidth(int width) const {
    return layOut(width).height;
}

QSize PreferencesRow::sizeHint() const {
    const QFont font = OrlinFonts::font(OrlinFont::support, this);
    // Preferred width is the one-line title, a 12 gap and the control side by side; stacked, it is
    // the wider of title and control.
    const int text =
        static_cast<int>(TextBlock(m_title, font, TextBlock::Lines::one).naturalWidth());
    const int width = isStacked() ? std::max(text, controlSize().width())
                                  : text + sideSpacing + controlSize().width();
    return {width, heightForWidth(width)};
}

QSize PreferencesRow::minimumSizeHint() const {
    // Only the control's width is required; the label can wrap into any remaining width.
    return {controlSize().width(), minimumHeight};
}

QList<LayoutPart> PreferencesRow::layoutParts() const {
    const Geometry geometry = layOut(width());
    QList<LayoutPart> parts{{QStringLiteral("title"), geometry.title}};
    if (m_note) {
        parts.append({QStringLiteral("note"), geometry.note});
    }
    if (m_control != nullptr) {
        parts.append({QStringLiteral("control"), QRectF(geometry.control)});
    }
    return parts;
}

bool PreferencesRow::event(QEvent* event) {
    // A child's updateGeometry posts LayoutRequest to its parent, so a control that changes size
    // lands here. The row passes the change upward and repositions the control.
    if (event->type() == Environment::changeEventType() || event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        if (m_control != nullptr) {
            m_control->setGeometry(layOut(width()).control);
        }
    }
    return QWidget::event(event);
}

void PreferencesRow::resizeEvent(QResizeEvent*) {
    if (m_control != nullptr) {
        m_control->setGeometry(layOut(width()).control);
    }
}

void PreferencesRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Disabled rows draw the title and note at half opacity.
        painter.setOpacity(0.5);
    }
    const ColorScheme scheme = Environment::colorScheme(this);
    const QFont font = OrlinFonts::font(OrlinFont::support, this);
    const Geometry geometry = layOut(width());
    TextBlock(m_title, font, TextBlock::Lines::wrap)
        .paint(painter, geometry.title, PlatformColors::primary().in(scheme));
    if (m_note) {
        TextBlock(*m_note, font, TextBlock::Lines::wrap)
            .paint(painter, geometry.note, BrandPalette::secondary().in(scheme));
    }
}

namespace {

ToggleSwitch* rowSwitch(bool isOn) {
    // Created without a parent; the PreferencesRow constructor reparents it into the row.
    auto* toggle = new ToggleSwitch(ToggleSwitch::Size::regular);
    toggle->setChecked(isOn);
    return toggle;
}

} // namespace

PreferencesToggleRow::PreferencesToggleRow(QString title, std::optional<QString> note, bool isOn,
                                           QWidget* parent)
    : PreferencesRow(std::move(title), std::move(note), true, rowSwitch(isOn), parent)
    , m_switch(static_cast<ToggleSwitch*>(control())) {
    new BrandFocusRing(m_switch, FocusRingShape::capsule());
    // Forwards the switch's clicked signal as toggled.
    connect(m_switch, &ToggleSwitch::clicked, this, &PreferencesToggleRow::toggled);
}

void PreferencesToggleRow::setOn(bool on) {
    m_switch->setChecked(on);
}

PreferencesLoginRow::PreferencesLoginRow(LoginItem& login, QWidget* parent)
    : PreferencesToggleRow(tr("Open at Login"), std::nullopt, false, parent) {
    // Shows the login item's current state and follows later changes from it.
    setOn(login.enabled());
    connect(&login, &LoginItem::enabledChanged, this, &PreferencesToggleRow::setOn);
    // The switch never keeps a value of its own: it shows what the desktop holds afterwards.
    connect(this, &PreferencesToggleRow::toggled, this, [this, &login](bool on) {
        login.setEnabled(on);
        // After a request, the switch reads back the login item's state, so a refused change snaps
        // the switch back.
        setOn(login.enabled());
    });
}

PreferencesValueRow::PreferencesValueRow(QString title, QString value, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_value(std::move(value)) {
    setSizePolicy(widthFilling());
    // One accessible name reads the title and value together.
    setAccessibleName(m_title + QLatin1Char(' ') + m_value);
}

PreferencesValueRow::Geometry PreferencesValueRow::layOut(int width) const {
    const QFont font = OrlinFonts::font(OrlinFont::support, this);
    const TextBlock title(m_title, font, TextBlock::Lines::wrap);
    const TextBlock value(m_value, font, TextBlock::Lines::wrap);
    // Title and value share the row; a value longer than its half wraps.
    const qreal titleWidth = std::min(title.naturalWidth(), (width - sideSpacing) / 2.0);
    const qreal valueWidth =
        std::min(value.naturalWidth(), std::max<qreal>(width - titleWidth - sideSpacing, 1));
    const qreal titleHeight = title.heightForWidth(std::max<qreal>(titleWidth, 1));
    const qreal valueHeight = value.heightForWidth(std::max<qreal>(valueWidth, 1));
    Geometry geometry;
    // The height is at least 32. The two texts share one top, centred as a block, with the value
    // right-aligned.
    geometry.height = std::max(valueRowHeight, ceilInt(std::max(titleHeight, valueHeight)));
    const qreal top = (geometry.height - std::max(titleHeight, valueHeight)) / 2;
    geometry.title = QRectF(0, top, titleWidth, titleHeight);
    geometry.value = QRectF(width - valueWidth, top, valueWidth, valueHeight);
    return geometry;
}

int PreferencesValueRow::heightForWidth(int width) const {
    return layOut(width).height;
}

QSize PreferencesValueRow::sizeHint() const {
    const QFont font = OrlinFonts::font(OrlinFont::support, this);
    const int width =
        static_cast<int>(TextBlock(m_title, font, TextBlock::Lines::one).naturalWidth() +
                         TextBlock(m_value, font, TextBlock::Lines::one).naturalWidth()) +
        sideSpacing;
    return {width, heightForWidth(width)};
}

QList<LayoutPart> PreferencesValueRow::layoutParts() const {
    const Geometry geometry = layOut(width());
    return {{QStringLiteral("title"), geometry.title}, {QStringLiteral("value"), geometry.value}};
}

void PreferencesValueRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    const QFont font = OrlinFonts::font(OrlinFont::support, this);
    const Geometry geometry = layOut(width());
    TextBlock(m_title, font, TextBlock::Lines::wrap)
        .paint(painter, geometry.title, BrandPalette::secondary().in(scheme));
    TextBlock(m_value, font, TextBlock::Lines::wrap)
        .paint(painter, geometry.value, PlatformColors::primary().in(scheme));
}

PreferencesStatusRow::PreferencesStatusRow(PreferencesStatus status, QString title,
                                           std::optional<QString> detail, QWidget* action,
                                           QWidget* parent)
    : QWidget(parent)
    , m_status(status)
    , m_title(std::move(title))
    , m_detail(std::move(detail))
    , m_action(action) {
    setSizePolicy(widthFilling());
    // The detail, when present, joins the title in the accessible name, separated by a comma.
    setAccessibleName(m_detail ? m_title + QStringLiteral(", ") + *m_detail : m_title);
    if (m_action != nullptr) {
        m_action->setParent(this);
    }
}

QString PreferencesStatusRow::symbolOf(PreferencesStatus status) {
    // An enum value outside these cases yields an empty symbol name.
    switch (status) {
    case PreferencesStatus::good:
        return QStringLiteral("checkmark.circle");
    case PreferencesStatus::info:
        return QStringLiteral("info.circle");
    case PreferencesStatus::warning:
        return QStringLiteral("exclamationmark.triangle");
    case PreferencesStatus::waiting:
        return QStringLiteral("clock");
    }
    return {};
}

QColor PreferencesStatusRow::symbolColor(ColorScheme scheme) const {
    // Good uses the environment's tint, falling back to the platform accent. Warning uses orange
    // in dark mode and a fixed darker orange in light mode. Info and waiting use the secondary
    // colour.
    switch (m_status) {
    case PreferencesStatus::good:
        return Environment::tint(this).value_or(PlatformColors::accent()).in(scheme);
    case PreferencesStatus::warning:
        return scheme == ColorScheme::dark ? PlatformColors::orange().in(scheme)
                                           : QColor(184, 80, 0);
    case PreferencesStatus::info:
    case PreferencesStatus::waiting:
        break;
    }
    return BrandPalette::secondary().in(scheme);
}

QFont PreferencesStatusRow::titleFont() const {
    // The title becomes semibold only when a detail follows it.
    return OrlinFonts::font(m_detail ? OrlinFont::supportSemibold : OrlinFont::support, this);
}

PreferencesStatusRow::Geometry PreferencesStatusRow::layOut(int width) const {
    Geometry geometry;
    const qreal left = statusIcon + statusSpacing;
    const qreal textWidth = std::max<qreal>(width - left, 1);
    const QFont title = titleFont();
    const qreal titleHeight = wrappedHeight(m_title, title, textWidth);
    // Everything stacks from y = 12: the title, then 4 + detail, then 4 + 8 + action. Text and
    // action start after the 20-point icon and a 12 gap.
    qreal y = statusPadding;
    geometry.title = QRectF(left, y, textWidth, titleHeight);
    y += titleHeight;
    if (m_detail) {
        const QFont detail = OrlinFonts::font(OrlinFont::support, this);
        y += preferencesRowsLabelSpacing;
        const qreal detailHeight = wrappedHeight(*m_detail, detail, textWidth);
        geometry.detail = QRectF(left, y, textWidth, detailHeight);
        y += detailHeight;
    }
    if (m_action != nullptr) {
        const QSize action = preferredSize(*m_action);
        y += preferencesRowsLabelSpacing + actionPadding;
        geometry.action =
            QRect(static_cast<int>(left), ceilInt(y), action.width(), action.height());
        y += action.height();
    }
    const TextBlock firstLine(m_title, title, TextBlock::Lines::one);
    // The icon is centred on the title's first line: with line height 16 its top is 12 + 8 − 10 =
    // 10, so it spans 10 to 30.
    geometry.icon = QRectF(0, statusPadding + firstLine.lineHeight() / 2 - statusIcon / 2.0,
                           statusIcon, statusIcon);
    // The bottom padding goes below whichever ends lower, the text or the icon. A lone 16-high
    // title ends at 28, the icon at 30, so the height is ceil(30 + 12) = 42.
    geometry.height = ceilInt(std::max(y, geometry.icon.bottom()) + statusPadding);
    return geometry;
}

int PreferencesStatusRow::heightForWidth(int width) const {
    return layOut(width).height;
}

QSize PreferencesStatusRow::sizeHint() const {
    // Preferred width fits the title on one line beside the icon column.
    const int width =
        statusIcon + statusSpacing +
        static_cast<int>(TextBlock(m_title, titleFont(), TextBlock::Lines::one).naturalWidth());
    return {width, heightForWidth(width)};
}

QList<LayoutPart> PreferencesStatusRow::layoutParts() const {
    const Geometry geometry = layOut(width());
    QList<LayoutPart> parts{{QStringLiteral("icon"), geometry.icon},
                            {QStringLiteral("title"), geometry.title}};
    if (m_detail) {
        parts.append({QStringLiteral("detail"), geometry.detail});
    }
    if (m_action != nullptr) {
        parts.append({QStringLiteral("action"), QRectF(geometry.action)});
    }
    return parts;
}

void PreferencesStatusRow::resizeEvent(QResizeEvent*) {
    if (m_action != nullptr) {
        // The action follows the row's width, since its position comes from the wrapped text above
        // it.
        m_action->setGeometry(layOut(width()).action);
    }
}

void PreferencesStatusRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    const Geometry geometry = layOut(width());
    Symbols::paint(painter, geometry.icon, symbolOf(m_status), symbolColor(scheme));
    TextBlock(m_title, titleFont(), TextBlock::Lines::wrap)
        .paint(painter, geometry.title, PlatformColors::primary().in(scheme));
    if (m_detail) {
        TextBlock(*m_detail, OrlinFonts::font(OrlinFont::support, this), TextBlock::Lines::wrap)
            .paint(painter, geometry.detail, BrandPalette::secondary().in(scheme));
    }
}

PreferencesNote::PreferencesNote(QString text, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text)) {
    setSizePolicy(widthFilling());
    setAccessibleName(m_text);
}

void PreferencesNote::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

int PreferencesNote::heightForWidth(int width) const {
    // Wrapped text height plus an 8-point bottom gap.
    return ceilInt(wrappedHeight(m_text, OrlinFonts::font(OrlinFont::support, this), width)) +
           noteBottom;
}

QSize PreferencesNote::sizeHint() const {
    const int width = static_cast<int>(
        TextBlock(m_text, OrlinFonts::font(OrlinFont::support, this), TextBlock::Lines::one)
            .naturalWidth());
    // An empty text measures as width 0, so the height is asked for at width 1.
    return {width, heightForWidth(std::max(width, 1))};
}

void PreferencesNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    TextBlock(m_text, OrlinFonts::font(OrlinFont::support, this), TextBlock::Lines::wrap)
        .paint(painter, QRectF(0, 0, width(), height() - noteBottom),
               BrandPalette::secondary().in(Environment::colorScheme(this)));
}

PreferencesGap::PreferencesGap(QWidget* parent)
    : QWidget(parent) {
    // Width follows the layout; the height stays fixed.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    markDecorative(this);
}

} // namespace vimble
