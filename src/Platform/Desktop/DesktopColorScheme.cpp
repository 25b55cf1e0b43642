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

// Read answers a variant inside a variant on older portals, one variant on newer ones.
QVariant unwrapped(QVariant value) {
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
    : DesktopColorScheme(sessionBus(), GSettingsValue::Source{}, parent) {}

DesktopColorScheme::DesktopColorScheme(std::optional<QDBusConnection> bus,
                                       const GSettingsValue::Source& settings, QObject* parent)
    : QObject(parent)
    , m_gnome(QStringLiteral("org.gnome.desktop.interface"), colorSchemeKey, settings) {
    m_stated = stated();
    connect(&m_gnome, &GSettingsValue::changed, this, &DesktopColorScheme::restate);
    if (bus) {
        askPortal(*bus);
    }
}

std::optional<bool> DesktopColorScheme::stated() const {
    // The portal's word stands over GNOME's.
    return m_portal ? m_portal : prefersDarkFromColorScheme(m_gnome.value());
}

void DesktopColorScheme::restate() {
    const std::optional<bool> now = stated();
    if (now != m_stated) {
        m_stated = now;
        emit changed();
    }
}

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
    bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings,
                                                       QStringLiteral("Read"));
    read << appearance << colorSchemeKey;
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
    if (group == appearance && key == colorSchemeKey) {
        takePortalValue(value.variant());
    }
}

void DesktopColorScheme::takePortalValue(const QVariant& value) {
    const QVariant plain = unwrapped(value);
    bool ok = false;
    const uint raw = plain.toUInt(&ok);
    m_portal = ok ? prefersDarkFromPortal(raw) : std::nullopt;
    restate();
}

} // namespace vimble
