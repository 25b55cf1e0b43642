/*
 * Works out whether the desktop prefers a dark color scheme from two sources. One is the portal's
 * appearance setting, read once asynchronously and then followed through its SettingChanged
 * signal. The other is GNOME's interface color-scheme key, followed through either a GSettings
 * value or a settings-tool value. stated() lets any portal answer override GNOME's, and restate()
 * emits changed only when that combined answer differs from the last one. The constructors differ
 * only in which GNOME source they build and whether a bus is given for the portal.
 */
#include "Platform/Desktop/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace vimble {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeColorSchemePath = QStringLiteral("/org/gnome/desktop/interface/color-scheme");

// Read answers a variant inside a variant on older portals, one variant on newer ones.
QVariant unwrapped(QVariant value) {
    // The userType check makes the loop unwrap only values that really are QDBusVariant, peeling
    // nested layers until a plain value remains.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

std::optional<QDBusConnection> sessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    return bus;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject* parent)
    : QObject(parent) {
    const std::optional<QDBusConnection> bus = sessionBus();
    // GSettings' own dconf back end would keep GIO's modules, a bus connection of its own and
    // three threads resident (1.4 MB) to hear this one key change.
    if (bus && SettingsToolValue::settingsInDconf()) {
        followGnome(std::make_unique<SettingsToolValue>(
            gnomeInterface, colorSchemeKey, gnomeColorSchemePath, *bus, SettingsTool{}));
    } else {
        followGnome(std::make_unique<GSettingsValue>(gnomeInterface, colorSchemeKey));
    }
    if (bus) {
        askPortal(*bus);
    }
}

// Takes the GNOME source and the bus from the caller rather than the environment; with no bus,
// only GNOME's setting speaks.
DesktopColorScheme::DesktopColorScheme(std::optional<QDBusConnection> bus,
                                       const GSettingsValue::Source& settings, QObject* parent)
    : QObject(parent) {
    followGnome(std::make_unique<GSettingsValue>(gnomeInterface, colorSchemeKey, settings));
    if (bus) {
        askPortal(*bus);
    }
}

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, const SettingsTool& tool,
                                       QObject* parent)
    : QObject(parent) {
    followGnome(std::make_unique<SettingsToolValue>(gnomeInterface, colorSchemeKey,
                                                    gnomeColorSchemePath, bus, tool));
    askPortal(bus);
}

template <typename Value>
void DesktopColorScheme::followGnome(std::unique_ptr<Value> value) {
    // The raw pointer stays valid because m_gnome owns the object for this object's whole life.
    Value* gnome = value.get();
    m_gnomeValue = [gnome] { return gnome->value(); };
    // GNOME changes go through restate, so while the portal has an answer they change nothing and
    // emit nothing.
    connect(gnome, &Value::changed, this, &DesktopColorScheme::restate);
    m_gnome = std::move(value);
    // Set here before any portal answer, so the first restate after the portal replies compares
    // against GNOME's value.
    m_stated = stated();
}

std::optional<bool> DesktopColorScheme::stated() const {
    // The portal's word stands over GNOME's.
    return m_portal ? m_portal : prefersDarkFromColorScheme(m_gnomeValue());
}

void DesktopColorScheme::restate() {
    const std::optional<bool> now = stated();
    // Optionals are compared, so a move from unknown to false also emits changed.
    if (now != m_stated) {
        m_stated = now;
        emit changed();
    }
}

// Only 1 and 2 give a preference; any other number leaves the portal's word unknown, which hands
// the decision to GNOME through stated().
std::optional<bool> DesktopColorScheme::prefersDarkFromPortal(uint value) {
    switch (value) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

void DesktopColorScheme::askPortal(QDBusConnection bus) {
    // The subscription is made before the Read call is sent, so a change made while the Read is
    // pending still arrives.
    bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings,
                                                       QStringLiteral("Read"));
    read << appearance << colorSchemeKey;
    // The watcher is parented to this object, so it goes away with it, and it is deleted after the
    // answer arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                portalAnswered(call->reply());
            });
}

void DesktopColorScheme::portalAnswered(const QDBusMessage& reply) {
    // No portal, or one without the key: GNOME's setting speaks.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return;
    }
    takePortalValue(reply.arguments().constFirst());
}

void DesktopColorScheme::portalSettingChanged(const QString& group, const QString& key,
                                              const QDBusVariant& value) {
    // The signal carries every portal setting; only the appearance color-scheme key is taken.
    if (group == appearance && key == colorSchemeKey) {
        takePortalValue(value.variant());
    }
}

void DesktopColorScheme::takePortalValue(const QVariant& value) {
    const QVariant plain = unwrapped(value);
    bool ok = false;
    const uint raw = plain.toUInt(&ok);
    // A value that does not convert to an unsigned number clears the portal's word, handing the
    // decision back to GNOME.
    m_portal = ok ? prefersDarkFromPortal(raw) : std::nullopt;
    restate();
}

} // namespace vimble
