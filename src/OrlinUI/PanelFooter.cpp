/*
 * Builds the menu panel's footer: a hairline divider, two privacy lines, then a row with a version
 * caption and round buttons. The constructor assembles all of it into nested box layouts in a
 * fixed order. PanelFooterButton paints a filled circle with a symbol and an optional dot, accepts
 * clicks only inside that circle, and passes focus changes to an optional callback without
 * repeating a value during one stay on screen. The version caption is built from the application
 * version, read once per process, plus the footer action's badge. layoutParts reports the caption
 * and the buttons by index, in the order they were added.
 */
#include "OrlinUI/PanelFooter.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/PrivacyLine.h"
#include "OrlinUI/Symbols.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vimble {
namespace {

// Width and height of every footer button, used for the fixed size, the painted circle and the hit
// radius; the header's sizeHint returns 32 on its own, so the two must agree.
constexpr int buttonSide = 32;
// Diameter of the dot drawn in the button's top-right corner.
constexpr int panelFooterDotSide = 8;

// A hairline across the footer.
class Divider : public QWidget {
public:
    // Expanding width with fixed height lets the line span the footer while staying as tall as
    // sizeHint's one pixel.
    Divider() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is resolved at paint time, so the line follows the current scheme; alpha 0.12
        // keeps it faint.
        QColor line = PlatformColors::primary().in(Environment::colorScheme(this));
        line.setAlphaF(0.12f);
        painter.fillRect(rect(), line);
    }
};

// One line of caption text in the secondary colour, cut rather than wrapped.
class VersionLabel : public QWidget {
public:
    explicit VersionLabel(QString text)
        : m_text(std::move(text)) {
        roleFont(this, OrlinFont::versionLine);
        // A fixed vertical policy holds the label to one line of height.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setAccessibleName(m_text);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Both dimensions are rounded up, so a label given exactly this size shows the whole text.
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))),
                static_cast<int>(std::ceil(metrics.height()))};
    }
    // A zero minimum width lets the layout squeeze the label below its text; paintEvent then
    // elides instead of wrapping.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(BrandPalette::secondary().in(Environment::colorScheme(this)));
        // Text wider than the label is cut at the right with an ellipsis.
        const QString shown = QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    QString m_text;
};

} // namespace

PanelFooterAction PanelFooterAction::withPerform(std::function<void()> action) const {
    // Every field, badge and dot included, is copied; only perform is replaced and the original is
    // left as it was.
    PanelFooterAction copy = *this;
    copy.perform = std::move(action);
    return copy;
}

PanelFooterButton::PanelFooterButton(QString title, QString symbol, bool showsDot,
                                     AdaptiveColor dotColor, std::function<void()> action,
                                     std::function<void(bool)> focusChanged, QWidget* parent)
    : PlainButton(parent)
    , m_title(std::move(title))
    , m_symbol(std::move(symbol))
    , m_showsDot(showsDot)
    , m_dotColor(std::move(dotColor))
    , m_focusChanged(std::move(focusChanged)) {
    // Matches the 32-point square drawn in paintEvent and the 16-point radius in hitButton.
    setFixedSize(buttonSide, buttonSide);
    setToolTip(m_title);
    setAccessibleName(m_title);
    // The action is moved into the lambda; an empty function makes clicks do nothing instead of
    // throwing std::bad_function_call.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

void PanelFooterButton::hoverChanged(bool hovered) {
    m_isHovered = hovered;
    // Hover changes only the fill colour, so a repaint is enough.
    update();
}

bool PanelFooterButton::hitButton(const QPoint& pos) const {
    // The circle is the hit shape.
    const QPointF centre = QRectF(rect()).center();
    // Adding 0.5 measures from the centre of the pixel. Example: pos (0,0) gives (-15.5,-15.5),
    // 480.5 > 256, so the corner misses; pos (16,0) gives (0.5,-15.5), 240.5 ≤ 256, a hit.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - centre;
    return d.x() * d.x() + d.y() * d.y() <= (buttonSide / 2.0) * (buttonSide / 2.0);
}

void PanelFooterButton::reportFocus(bool focused) {
    // Closing while focused loses focus and leaves the screen: one report says both.
    if (m_reported == focused) {
        return;
    }
    // Stored before the callback runs, so a callback that moves focus and re-enters sees the new
    // value.
    m_reported = focused;
    if (m_focusChanged) {
        m_focusChanged(focused);
    }
}

void PanelFooterButton::focusInEvent(QFocusEvent* event) {
    PlainButton::focusInEvent(event);
    reportFocus(true);
}

void PanelFooterButton::focusOutEvent(QFocusEvent* event) {
    PlainButton::focusOutEvent(event);
    // No false is sent on a focus-out when nothing was reported since showing, or when the last
    // report was false.
    if (m_reported == true) {
        reportFocus(false);
    }
}

void PanelFooterButton::showEvent(QShowEvent* event) {
    PlainButton::showEvent(event);
    // Clearing on show makes the first report after showing reach the callback even if it repeats
    // the value last told before hiding.
    m_reported.reset();
}

void PanelFooterButton::hideEvent(QHideEvent* event) {
    PlainButton::hideEvent(event);
    // Reports false whenever the button hides, unless false was already the last value told since
    // it showed.
    reportFocus(false);
}

void PanelFooterButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    const QRectF frame(0, 0, buttonSide, buttonSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isHovered ? BrandPalette::hover().in(scheme)
                                 : BrandPalette::fill().in(scheme));
    painter.drawEllipse(frame);
    // The symbol is centred in the circle; for example a side of 20 puts its origin at (6,6).
    const int side = Symbols::sideFor(OrlinFonts::font(OrlinFont::footerSymbol));
    Symbols::paint(painter,
                   QRectF((buttonSide - side) / 2.0, (buttonSide - side) / 2.0, side, side),
                   m_symbol, PlatformColors::primary().in(scheme));
    if (m_showsDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_dotColor.in(scheme));
        // Drawn after the symbol, so the dot covers it where they overlap; its frame spans x
        // 24–32, y 0–8.
        painter.drawEllipse(
            QRectF(buttonSide - panelFooterDotSide, 0, panelFooterDotSide, panelFooterDotSide));
    }
    // The focus frame is drawn last, on top of the fill and symbol.
    paintFocusFrame(painter, rect());
}

PanelFooter::PanelFooter(OrlinBrand brand, QString privacy, QString privacySymbol, Actions actions,
                         QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (actions.footerAction) {
        m_badge = actions.footerAction->badge;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new Divider);

    auto* privacyLines = new QVBoxLayout;
    privacyLines->setSpacing(4);
    auto* brandLine = new PrivacyLine(brand.privacyLine());
    auto* appLine = new PrivacyLine(std::move(privacy), std::move(privacySymbol));
    // Brand line above the app's own line, both in the detail font.
    for (PrivacyLine* line : {brandLine, appLine}) {
        roleFont(line, OrlinFont::detail);
        privacyLines->addWidget(line);
    }
    column->addLayout(privacyLines);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    m_version = new VersionLabel(versionText());
    bottom->addWidget(m_version, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    const AdaptiveColor platformAccent = PlatformColors::accent();
    // The Preferences button exists only when its callback is set; it is the one button given a
    // focus callback, the others get an empty one.
    if (actions.showPreferences) {
        m_buttons << new PanelFooterButton(tr("Preferences"), QStringLiteral("gearshape"), false,
                                           platformAccent, actions.showPreferences,
                                           actions.preferencesFocusChanged);
    }
    if (actions.footerAction) {
        const PanelFooterAction& extra = *actions.footerAction;
        m_buttons << new PanelFooterButton(
            extra.title, extra.symbol, extra.showsDot,
            AdaptiveColor(brand.accent(ColorScheme::light), brand.accent(ColorScheme::dark)),
            extra.perform, {});
    }
    m_buttons << new PanelFooterButton(tr("Getting Started"), QStringLiteral("questionmark.circle"),
                                       false, platformAccent, actions.showGuide, {});
    m_buttons << new PanelFooterButton(tr("Quit"), QStringLiteral("power"), false, platformAccent,
                                       actions.quit, {});
    // Added in list order, so on-screen order, buttons() and layoutParts indices agree; with
    // neither optional button, button0 is Getting Started and button1 Quit.
    for (PanelFooterButton* button : m_buttons) {
        bottom->addWidget(button, 0, Qt::AlignVCenter);
    }
    column->addLayout(bottom);
}

QString PanelFooter::versionLine(const QString& version) {
    // "1.4" gives "Orlin (1.4)"; an empty version gives "Orlin (?)".
    return QStringLiteral("Orlin (") + (version.isEmpty() ? QStringLiteral("?") : version) +
           QLatin1Char(')');
}

const QString& PanelFooter::runningVersionLine() {
    // A function-local static: computed on first call, so a later change to the application
    // version is not reflected.
    static const QString line = versionLine(QCoreApplication::applicationVersion());
    return line;
}

QString PanelFooter::versionText() const {
    if (m_badge) {
        // For example "Orlin (1.4) · Beta", joined by a spaced middle dot.
        return runningVersionLine() + QStringLiteral(" \u00B7 ") + *m_badge;
    }
    return runningVersionLine();
}

QList<LayoutPart> PanelFooter::layoutParts() const {
    // Child geometries are in the footer's coordinates, since the layouts place them inside it.
    QList<LayoutPart> parts{{QStringLiteral("version"), QRectF(m_version->geometry())}};
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        parts.append({QStringLiteral("button%1").arg(i), QRectF(m_buttons[i]->geometry())});
    }
    return parts;
}

} // namespace vimble
