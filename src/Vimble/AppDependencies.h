#pragma once

#include <functional>
#include <memory>

namespace vimble {

class AppModel;
class CaptureSessionControl;
class CaptureShelf;
class DesktopShortcutWatch;
class PreferencesStore;
struct PreferencesBusyTest;
class RecordingControlling;
class ShortcutSettings;
class UpdateNotifier;
class UserDefaults;

// Every service the application reaches, each made once. The model keeps the record for the
// life of the process; nothing is torn down before it ends.
struct AppDependencies {
    // What the services below stand on (persistence, sync, save location, the hot-key
    // connection). First, so that it goes last.
    std::shared_ptr<void> foundation;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<ShortcutSettings> shortcuts;
    std::shared_ptr<CaptureSessionControl> session;
    std::shared_ptr<DesktopShortcutWatch> shortcutWatch;
    // The recorder the session records with; the panel and the controls follow it.
    std::shared_ptr<RecordingControlling> recording;
    // The recent captures in a corner of the screen.
    std::shared_ptr<CaptureShelf> shelf;
    // Opens the preferences window over the store; its content is disabled while busy.
    std::function<void(PreferencesStore& store, PreferencesBusyTest busy)> presentPreferences;
    // Opens the guided welcome over the model (marking it seen); none shows nothing.
    std::function<void(AppModel& model)> presentWelcome;
    // Makes the source of update offers the menu panel shows; none when the build has no download
    // location. The application makes one, on its normal path only.
    std::function<std::unique_ptr<UpdateNotifier>()> makeUpdateNotifier;

    // The live services over the run's defaults, synced with the user's other machines when
    // `syncEnabled`. Builds objects only: nothing here talks to the X server or a sound server
    // until the model starts, so that preview runs work offscreen.
    [[nodiscard]] static AppDependencies live(UserDefaults& defaults, bool syncEnabled);
};

} // namespace vimble
