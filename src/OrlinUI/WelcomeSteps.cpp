/*
 * Draws the buttons and step rows of the guided welcome. A WelcomeButton wraps one
 * WelcomeStepsButton, whose title, enabled flag and action are read at construction; prominent
 * buttons take the brand fill from fill(), and bordered ones take a faint tint of the primary
 * colour. WelcomeStepRow chooses its symbol and icon colour from the step state. It shows the
 * celebration only when the step is done, and the bordered action button only when it is not.
 * WelcomeStepDetail indents further lines so they sit under the row's text.
 */
#include "OrlinUI/WelcomeSteps.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/PreferencesControls.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/Symbols.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vimble {
namespace {

// Padding on each side of the title; sizeHint adds it twice.
constexpr int welcomeStepsButtonPadding = 16;
constexpr int iconWidth = 20;
constexpr int welcomeStepsRowSpacing = 12;
constexpr int rowInset = 12;
constexpr int welcomeStepsColumnSpacing = 8;
constexpr int welcomeStepsButtonInset = 4;
// The icon width plus the row spacing, 20 + 12, so detail lines start level with the row's text
// column.
constexpr int detailIndent = 32;

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    // The radius is half the shorter side, so the ends are full semicircles; a 120 × 36 button
    // gets a radius of 18.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

AdaptiveColor stateColor(WelcomeStepState state) {
    switch (state) {
    case WelcomeStepState::done:
        return {PrivacyGreen::color(ColorScheme::light), PrivacyGreen::color(ColorScheme::dark)};
    case WelcomeStepState::attention:
        return {BrandPalette::warning(ColorScheme::light),
                BrandPalette::warning(ColorScheme::dark)};
    case WelcomeStepState::todo:
        break;
    }
    return BrandPalette::secondary();
}

} // namespace

QColor welcomeButtonLabel(const OrlinBrand& brand) {
    return BrandPalette::label(brand.color());
}

WelcomeButton::WelcomeButton(WelcomeStepsButton button, OrlinBrand brand, bool prominent,
                             QWidget* parent)
    : PlainButton(parent)
    , m_button(std::move(button))
    , m_brand(std::move(brand))
    , m_prominent(prominent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(m_button.title);
    setAccessibleName(m_button.title);
    // Enabled is taken once from isDisabled. fill() reads the flag, not isEnabled(), so the fill's
    // alpha ignores a later setEnabled, while the label's alpha in paintEvent follows isEnabled().
    setEnabled(!m_button.isDisabled);
    preferencesFocusRing(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty action is skipped, so a button with no action only emits clicked.
        if (m_button.action) {
            m_button.action();
        }
    });
}

QFont WelcomeButton::labelFont() const {
    // sizeHint and paintEvent both use this font, so the measured width matches the drawn text.
    return OrlinFonts::font(m_prominent ? OrlinFont::supportSemibold : OrlinFont::support, this);
}

std::optional<QColor> WelcomeButton::fill() const {
    if (!m_prominent) {
        return std::nullopt;
    }
    QColor color = m_brand.color();
    color.setAlphaF(m_button.isDisabled ? 0.5f : 1.0f);
    return color;
}

QSize WelcomeButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    // Width is the title's advance rounded up plus 32; height is at least 36. For example, a font
    // height of 17 gives 29, so 36 wins, while a height of 26 gives 38.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_button.title))) +
                2 * welcomeStepsButtonPadding,
            std::max(buttonHeight, static_cast<int>(std::ceil(metrics.height())) + 12)};
}

void WelcomeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    const QPainterPath shape = capsule(QRectF(rect()));
    QColor text;
    if (const auto color = fill()) {
        QColor shown = *color;
        if (isDown()) {
            // The pressed look darkens the fill by 15%.
            shown = shown.darker(115);
        }
        painter.fillPath(shape, shown);
        text = welcomeButtonLabel(m_brand);
        if (!isEnabled()) {
            // A disabled label is drawn at 0.6 alpha over the fill.
            text.setAlphaF(0.6f);
        }
    } else {
        QColor bordered = PlatformColors::primary().in(scheme);
        // Tint alpha is 0.12 in dark and 0.07 in light, doubled while pressed (0.24 and 0.14).
        bordered.setAlphaF((scheme == ColorScheme::dark ? 0.12f : 0.07f) *
                           (isDown() ? 2.0f : 1.0f));
        painter.fillPath(shape, bordered);
        text = PlatformColors::primary().in(scheme);
        if (!isEnabled()) {
            text.setAlphaF(0.4f);
        }
    }
    painter.setFont(labelFont());
    painter.setPen(text);
    // A single centred line with no elision; sizeHint keeps the button wide enough for it.
    painter.drawText(rect(), Qt::AlignCenter, m_button.title);
}

WelcomeStepRow::WelcomeStepRow(WelcomeStepState state, OrlinBrand brand,
                               std::optional<QString> celebration,
                               std::optional<WelcomeStepsButton> action, QWidget* detail,
                               QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_icon(new SymbolImage(symbolOf(state), iconWidth))
    , m_detail(detail) {
    // The colour is set once from the construction state; the state never changes afterwards.
    m_icon->setColor(stateColor(state));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, rowInset, 0, rowInset);
    row->setSpacing(welcomeStepsRowSpacing);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(welcomeStepsColumnSpacing);
    row->addLayout(column, 1);
    // Needs both the done state and a given celebration; otherwise m_celebration stays null.
    if (state == WelcomeStepState::done && celebration) {
        m_celebration = new RoleText(*celebration, OrlinFont::supportSemibold,
                                     AdaptiveColor(PrivacyGreen::color(ColorScheme::light),
                                                   PrivacyGreen::color(ColorScheme::dark)));
        column->addWidget(m_celebration);
    }
    // m_detail is a QPointer, so the accessor returns null once the detail is destroyed.
    if (detail != nullptr) {
        column->addWidget(detail);
    }
    // A done row drops the action even when one is given, and m_button stays null; brand is moved
    // because nothing uses it after this.
    if (state != WelcomeStepState::done && action) {
        m_button = new WelcomeButton(*action, std::move(brand), false);
        auto* inset = new QVBoxLayout;
        inset->setContentsMargins(0, welcomeStepsButtonInset, 0, 0);
        inset->addWidget(m_button, 0, Qt::AlignLeft);
        column->addLayout(inset);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString WelcomeStepRow::symbolOf(WelcomeStepState state) {
    switch (state) {
    case WelcomeStepState::todo:
        return QStringLiteral("circle");
    case WelcomeStepState::done:
        return QStringLiteral("checkmark.circle.fill");
    case WelcomeStepState::attention:
        return QStringLiteral("exclamationmark.triangle");
    }
    // Reached only for a value outside the enum, giving an empty name.
    return {};
}

QString WelcomeStepRow::symbol() const {
    // Reads the name back from the icon widget rather than recomputing it from m_state.
    return m_icon->name();
}

WelcomeStepDetail::WelcomeStepDetail(int spacing, QWidget* parent)
    : QWidget(parent)
    , m_lines(new QVBoxLayout(this)) {
    // 32 points of left indent and 12 points below; the spacing between lines comes from the
    // caller.
    m_lines->setContentsMargins(detailIndent, 0, 0, rowInset);
    m_lines->setSpacing(spacing);
    // Set on the container so that lines which do not set their own font inherit the support role.
    setFont(OrlinFonts::font(OrlinFont::support));
}

void WelcomeStepDetail::addLine(QWidget* line) {
    m_lines->addWidget(line);
}

RoleText* welcomeDetailText(const QString& text) {
    return new RoleText(text, OrlinFont::support, BrandPalette::secondary());
}

} // namespace vimble
