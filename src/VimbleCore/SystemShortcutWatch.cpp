/*
 * Tracks the front application, screen sleep and session state from events. It tells the caller
 * after each event whether to read the shortcuts again, and whether to keep polling.
 */
#include "VimbleCore/SystemShortcutWatch.h"

namespace vimble {

SystemShortcutWatch::SystemShortcutWatch(QString settingsAppID,
                                         const std::optional<QString>& frontAppID)
    : m_settingsAppID(std::move(settingsAppID)) {
    // The application in front at construction decides straight away whether pollDelay starts
    // polling.
    m_systemSettingsInFront = isSettingsApp(frontAppID);
}

bool SystemShortcutWatch::apply(const Event& event) {
    if (const auto* change = std::get_if<FrontAppChanged>(&event)) {
        const bool wasInFront = m_systemSettingsInFront;
        m_systemSettingsInFront = isSettingsApp(change->appID);
        // Leaving the settings app is when the user may have switched the shortcuts.
        return wasInFront && !m_systemSettingsInFront && !m_sessionInactive;
    }
    if (const auto* screens = std::get_if<Screens>(&event)) {
        m_screensAsleep = screens->asleep;
        return false;
    }
    if (const auto* session = std::get_if<Session>(&event)) {
        m_sessionInactive = !session->active;
        return false;
    }
    // AppBecameActive and MacWoke end up here: each asks for a read unless the session is
    // inactive.
    return !m_sessionInactive;
}

std::optional<std::chrono::milliseconds> SystemShortcutWatch::pollDelay() const {
    // Polling runs only while the settings app is in front, the screens are awake and the session
    // is active.
    if (m_systemSettingsInFront && !m_screensAsleep && !m_sessionInactive) {
        return pollInterval;
    }
    return std::nullopt;
}

} // namespace vimble
