/*
 * Draws and sizes the compact controls of a preferences page: a pop-up menu button, a choice menu,
 * a symbol button and a single-line field. Each one is painted as a capsule over a translucent
 * fill. The helpers in the anonymous namespace hold the shared capsule path, fill, chevrons and
 * menu measurement, so both menu classes measure and paint their text box the same way. Every
 * constructor routes through preferencesFocusRing, which puts off creating the focus ring until
 * the control has a parent. The controls listen for the environment's change event to recompute
 * their size. The field also reapplies its font and colours when polished, when reparented and on
 * every paint.
 */
#include "OrlinUI/PreferencesControls.h"

#include "OrlinUI/BrandFocus.h"
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/Symbols.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace vimble {
namespace {

// Horizontal inset on each side of menu text; PreferencesField uses it for its text margins too.
constexpr int paddingX = 12;
// menuSize adds these two and paintMenu subtracts them, so the text box each computes stays the
// same width.
constexpr int chevronWidth = 7;
constexpr int chevronGap = 8;

// Creates the ring once the control stands in a parent (a ring lives beside its control).
class RingWhenParented : public QObject {
public:
    // Parented to the control, so the helper dies with the control if a parent never arrives.
    explicit RingWhenParented(QWidget* control)
        : QObject(control) {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = static_cast<QWidget*>(watched);
        // ParentChange also fires when the parent is cleared, so the ring waits for a non-null
        // parent.
        if (event->type() == QEvent::ParentChange && control->parentWidget() != nullptr) {
            new BrandFocusRing(control, FocusRingShape::capsule());
            // Removing the filter first makes the ring get created only once. deleteLater is used
            // because this object is still inside its own eventFilter call.
            control->removeEventFilter(this);
            deleteLater();
        }
        // Returning false lets the control handle ParentChange as usual.
        return false;
    }
};

// The radius is half the shorter side, so the ends are fully round: a 100×28 rect gets radius 14.
QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The bordered look: a faint fill of the primary colour, stronger under the pointer and when
// pressed.
void paintBordered(QPainter& painter, const QWidget& widget, bool down) {
    const ColorScheme scheme = Environment::colorScheme(&widget);
    QColor fill = PlatformColors::primary().in(scheme);
    // Pressed takes precedence over hover, and a disabled control keeps the base alpha. Light:
    // base 0.07, hover 0.112, pressed 0.168. Dark: base 0.12, hover 0.192, pressed 0.288.
    double alpha = scheme == ColorScheme::dark ? 0.12 : 0.07;
    if (widget.isEnabled() && down) {
        alpha *= 2.4;
    } else if (widget.isEnabled() && widget.underMouse()) {
        alpha *= 1.6;
    }
    fill.setAlphaF(static_cast<float>(alpha));
    painter.fillPath(capsule(QRectF(widget.rect())), fill);
}

// Up and down chevrons, as a menu shown as a button has.
void paintChevrons(QPainter& painter, const QRectF& box, const QColor& color) {
    QPen pen(color, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const qreal x = box.left();
    const qreal mid = box.center().y();
    const qreal w = box.width();
    // Each chevron's ends sit 2 from the vertical centre and its apex 5.5 from it, with the up
    // chevron above and the down one below.
    painter.drawPolyline(QPolygonF{{x, mid - 2}, {x + w / 2, mid - 5.5}, {x + w, mid - 2}});
    painter.drawPolyline(QPolygonF{{x, mid + 2}, {x + w / 2, mid + 5.5}, {x + w, mid + 2}});
}

QFont supportFont(const QWidget* widget) {
    return OrlinFonts::font(OrlinFont::support, widget);
}

// Width is the ceiled text width, clamped to maxLabelWidth, plus 24 + 8 + 7. For example, text
// 80.3 with max 60 gives 60 + 39 = 99. Height is at least controlHeight: a 16.4 font height gives
// 17 + 8 = 25, which is raised to 28.
QSize menuSize(const QWidget* widget, const QString& text, std::optional<int> maxLabelWidth) {
    qreal textWidth = QFontMetricsF(supportFont(widget)).horizontalAdvance(text);
    if (maxLabelWidth) {
        textWidth = std::min<qreal>(textWidth, *maxLabelWidth);
    }
    const int height =
        std::max(PreferencesMenuButton::controlHeight,
                 static_cast<int>(std::ceil(QFontMetricsF(supportFont(widget)).height())) + 8);
    return {static_cast<int>(std::ceil(textWidth)) + 2 * paddingX + chevronGap + chevronWidth,
            height};
}

void paintMenu(QPainter& painter, const QWidget& widget, const QString& shown, bool down) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Opacity is set before any painting, so the fill, text and chevrons are all dimmed together.
    if (!widget.isEnabled()) {
        painter.setOpacity(0.4);
    }
    paintBordered(painter, widget, down);
    const ColorScheme scheme = Environment::colorScheme(&widget);
    // The text box runs from paddingX up to the chevron gap. The chevrons sit paddingX in from the
    // right edge, matching the width menuSize reserves.
    const QRectF text(paddingX, 0, widget.width() - 2 * paddingX - chevronGap - chevronWidth,
                      widget.height());
    painter.setFont(supportFont(&widget));
    painter.setPen(PlatformColors::primary().in(scheme));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
    paintChevrons(
        painter, QRectF(widget.width() - paddingX - chevronWidth, 0, chevronWidth, widget.height()),
        BrandPalette::secondary().in(scheme));
}

} // namespace

// With a parent the ring is made at once; otherwise a RingWhenParented helper makes it on the
// first non-null ParentChange.
void preferencesFocusRing(QWidget* control) {
    if (control->parentWidget() != nullptr) {
        new BrandFocusRing(control, FocusRingShape::capsule());
    } else {
        new RingWhenParented(control);
    }
}

QColor preferencesDestructiveColor(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(255, 170, 160) : QColor(152, 34, 27);
}

PreferencesMenuButton::PreferencesMenuButton(std::optional<int> maxLabelWidth, QWidget* parent)
    : QToolButton(parent)
    , m_maxLabelWidth(maxLabelWidth) {
    // InstantPopup opens the menu on any press, so the button has no separate action part.
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // TabFocus: the control takes focus from the keyboard only, not from clicks.
    setFocusPolicy(Qt::TabFocus);
    // WA_Hover makes enter and leave repaint the button, which paintBordered needs for its
    // underMouse tint.
    setAttribute(Qt::WA_Hover);
    preferencesFocusRing(this);
}

void PreferencesMenuButton::setLabel(const QString& label) {
    // An equal label returns early and skips a relayout.
    if (label == m_label) {
        return;
    }
    m_label = label;
    // sizeHint depends on the label, so the layout must ask again.
    updateGeometry();
    update();
}

QString PreferencesMenuButton::shownLabel() const {
    if (!m_maxLabelWidth) {
        return m_label;
    }
    // Elides in the middle to the same maximum that menuSize clamps to, so the drawn text fits the
    // width it reserved.
    return QFontMetrics(supportFont(this)).elidedText(m_label, Qt::ElideMiddle, *m_maxLabelWidth);
}

QSize PreferencesMenuButton::sizeHint() const {
    // Measures the elided label, not the full one.
    return menuSize(this, shownLabel(), m_maxLabelWidth);
}

bool PreferencesMenuButton::event(QEvent* event) {
    // An environment change can change the support font, and with it the size.
    if (event->type() == Environment::changeEventType()) {
        updateGeometry();
    }
    return QToolButton::event(event);
}

void PreferencesMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMenu(painter, *this, shownLabel(), isDown());
}

PreferencesChoiceMenu::PreferencesChoiceMenu(const QString& title, QVariantList options,
                                             QVariant selection, Label label, QWidget* parent)
    : ChoiceMenu(std::move(options), std::move(selection), std::move(label), parent) {
    setAccessibleTitle(title);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    preferencesFocusRing(this);
    // The displayed text is the accessible description, which follows the selection, so size and
    // painting are refreshed.
    connect(this, &ChoiceMenu::selectionChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize PreferencesChoiceMenu::sizeHint() const {
    // No width limit: the choice menu grows to its selected option's label.
    return menuSize(this, accessibleDescription(), std::nullopt);
}

bool PreferencesChoiceMenu::event(QEvent* event) {
    if (event->type() == Environment::changeEventType()) {
        updateGeometry();
    }
    return ChoiceMenu::event(event);
}

void PreferencesChoiceMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMenu(painter, *this, accessibleDescription(), isDown());
}

PreferencesSymbolButton::PreferencesSymbolButton(QString symbol, const QString& help,
                                                 QWidget* parent)
    : PlainButton(parent)
    , m_symbol(std::move(symbol)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(help);
    setAccessibleName(help);
    preferencesFocusRing(this);
}

void PreferencesSymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    }
    paintBordered(painter, *this, isDown());
    // The symbol is a square sized from the support font, centred in the button.
    const int side = Symbols::sideFor(supportFont(this));
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    Symbols::paint(painter, box, m_symbol,
                   PlatformColors::primary().in(Environment::colorScheme(this)));
}

PreferencesField::PreferencesField(int width, OrlinFont role, QWidget* parent)
    : QLineEdit(parent)
    , m_role(role) {
    // With no frame and a transparent Base colour, the capsule painted in paintEvent shows through
    // behind the text.
    setFrame(false);
    setTextMargins(paddingX, 0, paddingX, 0);
    setFixedSize(width, fieldHeight);
    // Turns off the platform focus rectangle so only the capsule ring shows.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    // Set without widget context at first; syncLook reapplies it once the widget can read its
    // environment.
    setFont(OrlinFonts::font(m_role));
    preferencesFocusRing(this);
}

bool PreferencesField::event(QEvent* event) {
    // Polish and ParentChange cover the moments when the field's environment first becomes
    // readable or changes.
    if (event->type() == Environment::changeEventType() || event->type() == QEvent::Polish ||
        event->type() == QEvent::ParentChange) {
        syncLook();
    }
    return QLineEdit::event(event);
}

void PreferencesField::syncLook() {
    const QFont font = OrlinFonts::font(m_role, this);
    // Font and palette are set only when they differ, so calling this from paintEvent does no work
    // when nothing changed.
    if (this->font() != font) {
        setFont(font);
    }
    const ColorScheme scheme = Environment::colorScheme(this);
    const QColor text = PlatformColors::primary().in(scheme);
    const QColor placeholder = BrandPalette::secondary().in(scheme);
    if (palette().color(QPalette::Text) != text ||
        palette().color(QPalette::PlaceholderText) != placeholder) {
        QPalette colors = palette();
        colors.setColor(QPalette::Text, text);
        colors.setColor(QPalette::PlaceholderText, placeholder);
        setPalette(colors);
    }
}

void PreferencesField::paintEvent(QPaintEvent* event) {
    // The scheme can change above the field without telling it (a new parent's subtree).
    syncLook();
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(capsule(QRectF(rect())),
                         BrandPalette::hover().in(Environment::colorScheme(this)));
    }
    QLineEdit::paintEvent(event);
}

} // namespace vimble
