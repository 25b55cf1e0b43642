#pragma once

#include "Vimble/AppDependencies.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace vimble {

class CaptureSessionCoordinator;
class DisconnectedHotKeys;
class LoginItem;
class PreferencesStore;
class RecordingController;
class SaveLocation;
class ShortcutSettings;
class UserDefaults;
class UserDefaultsPreferencesPersistence;

// What a snapshot run's screens stand on, in the order they are made: the save location and the
// preferences over the run's throw-away defaults (never synced), the open-at-login state, the
// shortcut settings (whose keys are never registered), an idle recorder and the session over it. A
// snapshot run captures nothing: its session is in preview from the launch on, so it reaches none
// of the capture services, and none are made. Goes in the reverse order.
class SnapshotServices final {
public:
    // `defaults` outlives the services.
    explicit SnapshotServices(UserDefaults& defaults);
    ~SnapshotServices();
    SnapshotServices(const SnapshotServices&) = delete;
    SnapshotServices& operator=(const SnapshotServices&) = delete;

    // References into the members below; no shelf, no update offers.
    [[nodiscard]] AppDependencies dependencies();

    // Ends what the run's screens started while the event loop still turns: the microphone lists
    // of the recording screens ask the sound server.
    [[nodiscard]] QCoro::Task<> stop();

private:
    class UnwatchedDesktop;

    std::unique_ptr<SaveLocation> m_saveLocation;
    std::unique_ptr<UserDefaultsPreferencesPersistence> m_localPreferences;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<LoginItem> m_loginItem;
    std::unique_ptr<DisconnectedHotKeys> m_hotKeys;
    std::unique_ptr<ShortcutSettings> m_shortcuts;
    std::unique_ptr<RecordingController> m_recording;
    std::unique_ptr<CaptureSessionCoordinator> m_coordinator;
    std::unique_ptr<UnwatchedDesktop> m_shortcutWatch;
};

} // namespace vimble
