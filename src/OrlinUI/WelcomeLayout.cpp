/*
 * Builds the single welcome page as a fixed-width vertical stack: the icon, a centred title and
 * subtitle, an optional extra widget, a glass card holding the permissions widget, two privacy
 * lines, and a footer with the open-at-login switch and the start button. The switch and the login
 * item are wired both ways: a click writes to the item, and the item's enabledChanged signal sets
 * the switch. Return and Enter click the start button only while it is enabled. The height comes
 * from the layout's height-for-width at the fixed page width, and every show asks the login item
 * to refresh.
 */
#include "OrlinUI/WelcomeLayout.h"

#include "OrlinUI/AppIcon.h"
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Cards.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/LoginItem.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/PrivacyLine.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/ToggleSwitch.h"
#include "OrlinUI/WelcomeSteps.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QTextLayout>
#include <QVBoxLayout>

namespace vimble {
namespace {

// Outer margin on all four sides; CentredText's sizeHint subtracts it twice, so 480 - 2 × 24 = 432
// points of text width.
constexpr int pageInset = 24;
constexpr int pageSpacing = 24;
constexpr int welcomeLayoutHeaderSpacing = 8;
constexpr int cardSpacing = 16;
constexpr int privacySpacing = 4;
constexpr int welcomeLayoutFooterSpacing = 16;
constexpr int welcomeLayoutIconSide = 88;

// Centred text that wraps, shown as plain text whatever it holds, in the scheme's colour.
class CentredText : public QWidget {
public:
    CentredText(QString text, OrlinFont role, AdaptiveColor color)
        : m_text(std::move(text))
        , m_color(std::move(color)) {
        // The font is set once from the role, so measuring in heightForWidth and drawing in
        // paintEvent use the same metrics.
        setFont(OrlinFonts::font(role));
        setAccessibleName(m_text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height-for-width lets the parent layout ask how tall the wrapped text is at the width it
        // offers, instead of relying on a one-line hint.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override {
        // Measures by running the same layout as painting but with no painter; rounding up keeps
        // the last line's fractional height from being clipped.
        return qCeil(lay(width, nullptr));
    }
    [[nodiscard]] QSize sizeHint() const override {
        const int width = WelcomeLayout::pageWidth - 2 * pageInset;
        return {width, heightForWidth(width)};
    }
    // A 40-point minimum lets the text wrap further rather than forcing its parent wider.
    [[nodiscard]] QSize minimumSizeHint() const override { return {40, heightForWidth(40)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is resolved from the current scheme at paint time, so a light or dark change
        // shows on the next repaint.
        painter.setPen(m_color.in(Environment::colorScheme(this)));
        lay(width(), &painter);
    }

private:
    // The text's height at the width; drawn when given a painter.
    qreal lay(int width, QPainter* painter) const {
        // The layout is rebuilt on every call and nothing is cached, so a width change needs no
        // invalidation.
        QTextLayout layout(m_text, font());
        QTextOption option(Qt::AlignHCenter);
        // Words break inside only when a single word is wider than the line, so a long unbroken
        // token still stays within the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal top = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Clamped to 1 so a zero or negative width during early layout still gives each line a
            // positive width.
            line.setLineWidth(std::max(width, 1));
            line.setPosition(QPointF(0, top));
            top += line.height();
        }
        layout.endLayout();
        if (painter != nullptr) {
            layout.draw(painter, QPointF(0, 0));
        }
        // Empty text creates no lines and leaves top at 0; the floor of one line spacing keeps an
        // empty label one line tall.
        return std::max(top, QFontMetricsF(font()).lineSpacing());
    }

    QString m_text;
    AdaptiveColor m_color;
};

} // namespace

WelcomeLayout::WelcomeLayout(OrlinBrand brand, QString title, QString subtitle, QString privacy,
                             QString privacySymbol, std::function<void()> start, QWidget* extra,
                             QWidget* permissions, LoginItem& login, QWidget* parent)
    : QWidget(parent)
    , m_login(&login)
    , m_extra(extra) {
    // heightForWidth and sizeHint both measure at pageWidth, whatever width is offered.
    setFixedWidth(pageWidth);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(pageInset, pageInset, pageInset, pageInset);
    page->setSpacing(pageSpacing);
    page->addWidget(new AppIcon(welcomeLayoutIconSide), 0, Qt::AlignHCenter);

    auto* header = new QVBoxLayout;
    header->setSpacing(welcomeLayoutHeaderSpacing);
    auto* heading = new CentredText(title, OrlinFont::welcomeTitle, PlatformColors::primary());
    heading->setAccessibleDescription(tr("Heading"));
    header->addWidget(heading);
    header->addWidget(new CentredText(subtitle, OrlinFont::support, BrandPalette::secondary()));
    page->addLayout(header);

    // When extra is null, the header is followed directly by the card, and m_extra stays null.
    if (extra != nullptr) {
        page->addWidget(extra);
    }
    auto* card = new GlassCard(cardSpacing);
    card->addWidget(permissions);
    page->addWidget(card);

    auto* statements = new QWidget;
    auto* lines = new QVBoxLayout(statements);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(privacySpacing);
    // The brand's own privacy line comes first, then the caller's text with its symbol; both get
    // the detail font.
    for (auto* line :
         {new PrivacyLine(brand.privacyLine()), new PrivacyLine(privacy, privacySymbol)}) {
        roleFont(line, OrlinFont::detail);
        lines->addWidget(line);
    }
    page->addWidget(statements);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(welcomeLayoutFooterSpacing);
    auto* loginTitle =
        new RoleText(tr("Open at Login"), OrlinFont::detail, PlatformColors::primary());
    // Fixed horizontally so the label keeps its text width and the stretch after the switch takes
    // all the spare room.
    loginTitle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    footer->addWidget(loginTitle, 0, Qt::AlignVCenter);
    m_switch = new ToggleSwitch(ToggleSwitch::Size::small);
    m_switch->setTint(AdaptiveColor(brand.color()));
    m_switch->setAccessibleName(tr("Open at Login"));
    // Seeded from the item's current state; from then on the two connections below keep the switch
    // and the item in step.
    m_switch->setChecked(m_login->enabled());
    connect(m_switch, &ToggleSwitch::clicked, m_login, &LoginItem::setEnabled);
    // A change made to the login item elsewhere reaches the switch through this connection.
    connect(m_login, &LoginItem::enabledChanged, m_switch, &ToggleSwitch::setChecked);
    footer->addWidget(m_switch);
    // The stretch pushes Get Started to the trailing edge.
    footer->addStretch(1);
    m_start = new WelcomeButton(WelcomeStepsButton{tr("Get Started"), false, std::move(start)},
                                brand, true);
    footer->addWidget(m_start);
    page->addLayout(footer);

    // A plain window has no default button: Return and Enter are the page's own.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // WindowShortcut makes the keys work anywhere in the window that holds this page, not only
        // while the page has focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The key press follows the button's enabled state, as a mouse click would.
            if (m_start->isEnabled()) {
                m_start->click();
            }
        });
    }
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Fixed width and preferred height with height-for-width, so a parent sizes the page to the
    // height of its content.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WelcomeLayout::heightForWidth(int) const {
    // The argument is ignored; the layout's answer includes the page margins.
    return layout()->heightForWidth(pageWidth);
}

QSize WelcomeLayout::sizeHint() const {
    return {pageWidth, heightForWidth(pageWidth)};
}

void WelcomeLayout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PlatformColors::window().in(Environment::colorScheme(this)));
}

void WelcomeLayout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The base handler runs first; any update that refresh makes reaches the switch only through
    // the enabledChanged connection.
    m_login->refresh();
}

} // namespace vimble
