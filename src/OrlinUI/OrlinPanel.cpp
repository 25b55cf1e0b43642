/*
 * Builds the tray panel as a fixed-width vertical stack: a header, optional content, an update
 * card that appears just before the footer while an update is offered, and a footer. The header's
 * toggle is forwarded as switchToggled. The panel follows one update notifier at a time, either a
 * sample notifier when the launch arguments ask for one or else the environment's notifier. It
 * rewires that notifier on environment or parent changes and rebuilds the card whenever the offer
 * changes. A show triggered by the app refreshes the login item and asks the notifier whether a
 * check is due. Painting fills the window colour, adding the brand gradient only when the dot is a
 * status.
 */
#include "OrlinUI/OrlinPanel.h"

#include "OrlinUI/BrandBackground.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/LoginItem.h"
#include "OrlinUI/PanelHeader.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/SampleUpdateNotifier.h"
#include "OrlinUI/ToggleSwitch.h"
#include "OrlinUI/UpdateCard.h"

#include "Platform/Quit/QuitRequest.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vimble {
namespace {

// Used for both the outer margin and the gap between stacked parts.
constexpr int inset = 16;
constexpr int orlinPanelSpacing = 16;

// A status resolves to separate light and dark colours, while a fixed colour is used as given for
// every scheme.
AdaptiveColor dotColorOf(const OrlinPanel::Dot& dot) {
    if (const auto* status = std::get_if<PanelStatus>(&dot)) {
        return AdaptiveColor(PanelStatuses::color(*status, ColorScheme::light),
                             PanelStatuses::color(*status, ColorScheme::dark));
    }
    return AdaptiveColor(std::get<QColor>(dot));
}

} // namespace

// The header and footer initialisers read m_brand, m_dot and m_options after those members have
// been moved in. This works only because those three are declared before m_header and m_footer.
// The footer's quit callback sends the same request as Ctrl+Q.
OrlinPanel::OrlinPanel(OrlinBrand brand, QString status, Dot dot, bool isOn, Options options,
                       QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_brand(std::move(brand))
    , m_dot(std::move(dot))
    , m_options(std::move(options))
    , m_header(new PanelHeader(m_brand, std::move(status), dotColorOf(m_dot), isOn,
                               m_options.isSwitchEnabled))
    , m_content(content)
    , m_footer(new PanelFooter(m_brand, m_options.privacy, m_options.privacySymbol,
                               {m_options.showGuide, m_options.showPreferences,
                                m_options.preferencesFocusChanged, m_options.footerAction,
                                [] { QuitRequest::send(); }})) {
    // width is the class's 368-pixel constant; the height follows from the stacked parts.
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(inset, inset, inset, inset);
    m_stack->setSpacing(orlinPanelSpacing);
    m_stack->addWidget(m_header);
    // Without content, the header sits directly above the card or the footer.
    if (m_content != nullptr) {
        m_stack->addWidget(m_content);
    }
    m_stack->addWidget(m_footer);
    connect(m_header, &PanelHeader::toggled, this, &OrlinPanel::switchToggled);

    // The shortcut exists only when a Preferences callback is set. Its WidgetWithChildrenShortcut
    // context means it fires only while focus is inside the panel.
    if (m_options.showPreferences) {
        auto* preferences = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
        preferences->setContext(Qt::WidgetWithChildrenShortcut);
        connect(preferences, &QShortcut::activated, this, [this] { m_options.showPreferences(); });
    }
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::WidgetWithChildrenShortcut);
    connect(quit, &QShortcut::activated, this, [] { QuitRequest::send(); });

    // Called at construction so that an offer already pending shows its card before the panel
    // first appears.
    followNotifier();
}

OrlinPanel::~OrlinPanel() = default;

void OrlinPanel::setStatus(const QString& status, Dot dot) {
    m_dot = std::move(dot);
    m_header->setStatus(status);
    m_header->setDotColor(dotColorOf(m_dot));
    update();
}

void OrlinPanel::setOn(bool on) {
    m_header->setOn(on);
}

bool OrlinPanel::isOn() const {
    return m_header->isOn();
}

QColor OrlinPanel::dotColor() const {
    return m_header->dotColor();
}

// m_sample caches the decision: it is empty until the first call, then holds either the sample
// notifier or a null pointer. The launch arguments are therefore read only once, and a sample
// notifier is created at most once, owned by the panel.
UpdateNotifier* OrlinPanel::notifierInUse() {
    if (!m_sample) {
        const QStringList arguments =
            m_options.launchArguments.value_or(QCoreApplication::arguments());
        m_sample =
            SampleUpdateNotifier::isRequested(arguments) ? new SampleUpdateNotifier(this) : nullptr;
    }
    if (*m_sample != nullptr) {
        return *m_sample;
    }
    return Environment::updateNotifier(this);
}

// Removes every connection from the old notifier to this panel before connecting the new one. The
// card is refreshed even when the notifier has not changed, so an offer that changed meanwhile
// still shows.
void OrlinPanel::followNotifier() {
    UpdateNotifier* notifier = notifierInUse();
    // m_followed is a QPointer, so a destroyed notifier reads as null and a new notifier is
    // connected afresh.
    if (notifier != m_followed) {
        if (m_followed != nullptr) {
            disconnect(m_followed, nullptr, this, nullptr);
        }
        m_followed = notifier;
        if (notifier != nullptr) {
            connect(notifier, &UpdateNotifier::availableChanged, this, &OrlinPanel::refreshCard);
        }
    }
    refreshCard();
}

// With no notifier there is no offer. A card showing the same offer is kept; a card whose offer
// differs or is gone is removed and, if needed, a new one is built.
void OrlinPanel::refreshCard() {
    const std::optional<AvailableUpdate> offer =
        m_followed != nullptr ? m_followed->available() : std::nullopt;
    if (m_card != nullptr && (!offer || m_card->update() != *offer)) {
        // Keyboard focus on the card stays in the panel, so its keys keep working.
        if (m_card->isAncestorOf(QApplication::focusWidget())) {
            setFocus(Qt::OtherFocusReason);
        }
        // The card may be going from inside its own button's click.
        m_stack->removeWidget(m_card);
        m_card->hide();
        // Deletion is deferred because the call may have arrived from the card's own button
        // handler.
        m_card->deleteLater();
        m_card = nullptr;
    }
    if (offer && m_card == nullptr) {
        // The card keeps a guarded pointer, so its dismiss action does nothing once the notifier
        // no longer exists.
        QPointer<UpdateNotifier> notifier = m_followed;
        m_card = new UpdateCard(m_brand, *offer, [notifier] {
            if (notifier != nullptr) {
                notifier->setAside();
            }
        });
        // Inserting at the footer's index places the card after the content and directly above the
        // footer.
        m_stack->insertWidget(m_stack->indexOf(m_footer), m_card);
        m_card->show();
        // Tab reaches the card after the content and before the footer, as they read.
        QWidget* previous = m_card->notNowButton();
        for (QWidget* button : m_footer->buttons()) {
            setTabOrder(previous, button);
            previous = button;
        }
    }
}

// A changed environment or a new parent can supply a different notifier.
bool OrlinPanel::event(QEvent* event) {
    if (event->type() == Environment::changeEventType() || event->type() == QEvent::ParentChange) {
        followNotifier();
    }
    return QWidget::event(event);
}

void OrlinPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system. Only shows made by the app re-read the login
    // item and trigger an update check.
    if (event->spontaneous()) {
        return;
    }
    if (m_options.refreshLoginItemOnAppear && m_options.loginItem != nullptr) {
        m_options.loginItem->refresh();
    }
    // Uses the same notifier choice as the card, so the sample notifier also receives the check.
    if (UpdateNotifier* notifier = notifierInUse()) {
        notifier->checkIfDue();
    }
}

void OrlinPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ColorScheme scheme = Environment::colorScheme(this);
    painter.fillRect(rect(), PlatformColors::window().in(scheme));
    // Only a status dot brings the brand gradient; a fixed colour leaves the plain window fill.
    if (std::holds_alternative<PanelStatus>(m_dot)) {
        BrandBackground::paintGradient(painter, QRectF(rect()), m_brand.color(), scheme);
    }
}

// Parts appear in stacking order. The "update" part is present only while a card exists.
QList<LayoutPart> OrlinPanel::layoutParts() const {
    QList<LayoutPart> parts{{QStringLiteral("header"), QRectF(m_header->geometry())}};
    parts.append({QStringLiteral("switch"),
                  QRectF(m_header->toggle().geometry().translated(m_header->pos()))});
    if (m_content != nullptr) {
        parts.append({QStringLiteral("content"), QRectF(m_content->geometry())});
    }
    if (m_card != nullptr) {
        parts.append({QStringLiteral("update"), QRectF(m_card->geometry())});
    }
    parts.append({QStringLiteral("footer"), QRectF(m_footer->geometry())});
    return parts;
}

} // namespace vimble
