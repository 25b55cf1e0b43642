#pragma once

#include "Platform/Desktop/GSettingsValue.h"
#include "Platform/Desktop/SettingsToolValue.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QDBusMessage;
class QDBusVariant;

namespace vimble {

// The desktop's stated light or dark preference, followed while the program runs: the Settings
// portal's org.freedesktop.appearance color-scheme where a portal answers with one, else
// org.gnome.desktop.interface color-scheme. The portal is asked without waiting; its answer
// arrives as a change. GNOME's key in dconf is read by the settings tool and followed over the
// session bus (SettingsToolValue), elsewhere through GSettings.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    // The session bus when there is one, and the desktop's own settings.
    explicit DesktopColorScheme(QObject* parent = nullptr);
    // Tests: GNOME's key read by the settings tool given, changes heard on the bus given.
    DesktopColorScheme(QDBusConnection bus, const SettingsTool& tool, QObject* parent = nullptr);
    // Tests: a bus of their own (none: no portal) and settings of their own.
    DesktopColorScheme(std::optional<QDBusConnection> bus, const GSettingsValue::Source& settings,
                       QObject* parent = nullptr);

    // True for dark, false for light, none when the desktop states no preference.
    [[nodiscard]] std::optional<bool> prefersDark() const { return m_stated; }

    // The portal's raw color-scheme value: 1 prefers dark, 2 prefers light, anything else none.
    [[nodiscard]] static std::optional<bool> prefersDarkFromPortal(uint value);

signals:
    void changed();

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    template <typename Value>
    void followGnome(std::unique_ptr<Value> value);
    void askPortal(QDBusConnection bus);
    void portalAnswered(const QDBusMessage& reply);
    void takePortalValue(const QVariant& value);
    [[nodiscard]] std::optional<bool> stated() const;
    // Announces a change of what the desktop states, and nothing else.
    void restate();

    std::unique_ptr<QObject> m_gnome;
    std::function<std::optional<QString>()> m_gnomeValue;
    std::optional<bool> m_portal;
    std::optional<bool> m_stated;
};

} // namespace vimble
