/*
 * Builds the services a snapshot run's model stands on, all over the given defaults, and hands out
 * references to them through dependencies(). The order matters: the preferences need the save
 * location and the persistence, the shortcut settings need the disconnected hot keys, and the
 * coordinator needs the recorder. The members are declared and built in that order and destroyed
 * in reverse. stop() only waits for the audio input devices to finish asking.
 */
#include "Vimble/SnapshotServices.h"

#include "Vimble/CaptureSessionCoordinator.h"
#include "Vimble/DesktopShortcutWatch.h"

#include "OrlinUI/LoginItem.h"
#include "Platform/HotKeys/HotKeyDispatching.h"
#include "Platform/Media/LoadedMediaEngine.h"
#include "VimbleFiles/SaveLocation.h"
#include "VimblePlatform/AudioInputDevices.h"
#include "VimblePlatform/CaptureNotice.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"
#include "VimbleRecording/RecordingController.h"
#include "VimbleRecording/RecordingControls.h"
#include "VimbleShortcuts/CaptureShortcuts.h"
#include "VimbleShortcuts/ShortcutSettings.h"
#include "VimbleShortcuts/SystemShortcutReader.h"

namespace vimble {

// A snapshot run never starts the model, so the desktop is never watched.
class SnapshotServices::UnwatchedDesktop final : public DesktopShortcutWatch {
public:
    // Both do nothing. The callback given to start is dropped, so no change ever reaches it.
    void start(std::function<void()>) override {}
    void stop() override {}
};

SnapshotServices::SnapshotServices(UserDefaults& defaults) {
    m_saveLocation = std::make_unique<SaveLocation>(
        defaults, SaveLocation::defaultFolder(),
        [](const QString& message) { CaptureNotice::show(message); });
    m_localPreferences = std::make_unique<UserDefaultsPreferencesPersistence>(defaults);
    m_preferences = std::make_unique<PreferencesStore>(*m_localPreferences, m_saveLocation.get());
    m_loginItem = LoginItem::overAutostart();
    m_hotKeys = std::make_unique<DisconnectedHotKeys>();
    // The shortcut factory is given m_hotKeys, which is declared earlier and so outlives
    // m_shortcuts.
    m_shortcuts = std::make_unique<ShortcutSettings>(defaults, nullptr, &SystemShortcutReader::read,
                                                     CaptureShortcuts::factory(*m_hotKeys));
    m_recording = std::make_unique<RecordingController>(RecordingServices::live(
        LoadedMediaEngine::beside(), RecordingControls::factory(defaults), &defaults));
    SessionDependencies session;
    session.recording = m_recording.get();
    // Only the recording dependency is filled in. Every other member of SessionDependencies keeps
    // its default.
    m_coordinator = std::make_unique<CaptureSessionCoordinator>(session, *m_preferences);
    m_shortcutWatch = std::make_unique<UnwatchedDesktop>();
}

SnapshotServices::~SnapshotServices() = default;

QCoro::Task<> SnapshotServices::stop() {
    co_await AudioInputDevices::finishAsking();
}

AppDependencies SnapshotServices::dependencies() {
    // Each argument is a reference to a member, so the result is valid only while these services
    // live.
    return AppDependencies::over(*m_preferences, *m_shortcuts, *m_coordinator, *m_shortcutWatch,
                                 *m_recording, *m_loginItem);
}

} // namespace vimble
