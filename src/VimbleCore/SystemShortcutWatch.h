#pragma once

#include <QString>

#include <chrono>
#include <optional>
#include <variant>

namespace vimble {

// Decides when the desktop's shortcut settings are read again: on leaving the settings app, on
// becoming active and on wake, and by polling while the settings app is in front. Nothing is read
// while the login session is inactive.
class SystemShortcutWatch {
public:
    struct FrontAppChanged {
        std::optional<QString> appID;
        bool operator==(const FrontAppChanged&) const = default;
    };
    struct Screens {
        bool asleep;
        bool operator==(const Screens&) const = default;
    };
    struct Session {
        bool active;
        bool operator==(const Session&) const = default;
    };
    struct AppBecameActive {
        bool operator==(const AppBecameActive&) const = default;
    };
    struct MacWoke {
        bool operator==(const MacWoke&) const = default;
    };
    using Event = std::variant<FrontAppChanged, Screens, Session, AppBecameActive, MacWoke>;

    static constexpr std::chrono::milliseconds pollInterval{2000};
    static constexpr std::chrono::milliseconds pollTolerance{500};

    // settingsAppID identifies the desktop's settings application (compared exactly);
    // frontAppID is the application in front now, if known.
    SystemShortcutWatch(QString settingsAppID, const std::optional<QString>& frontAppID);

    [[nodiscard]] bool systemSettingsInFront() const { return m_systemSettingsInFront; }
    [[nodiscard]] bool screensAsleep() const { return m_screensAsleep; }
    [[nodiscard]] bool sessionInactive() const { return m_sessionInactive; }

    // Returns whether the shortcuts should be read again now.
    bool apply(const Event& event);

    // How long to wait before the next read, or none when not polling.
    [[nodiscard]] std::optional<std::chrono::milliseconds> pollDelay() const;

    // The settings app's identifier is configuration, not state.
    bool operator==(const SystemShortcutWatch& other) const {
        return m_systemSettingsInFront == other.m_systemSettingsInFront &&
               m_screensAsleep == other.m_screensAsleep &&
               m_sessionInactive == other.m_sessionInactive;
    }

private:
    [[nodiscard]] bool isSettingsApp(const std::optional<QString>& appID) const {
        return appID.has_value() && *appID == m_settingsAppID;
    }

    QString m_settingsAppID;
    bool m_systemSettingsInFront = false;
    bool m_screensAsleep = false;
    bool m_sessionInactive = false;
};

} // namespace vimble
