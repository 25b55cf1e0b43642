#pragma once

#include <functional>

namespace vimble {

class AppModel;
class CaptureSessionControl;
class CaptureShelf;
class DesktopShortcutWatch;
class LoginItem;
class PreferencesStore;
struct PreferencesBusyTest;
class RecordingControlling;
class ShortcutSettings;
class UpdateNotifier;

// Every service the application reaches: references into their owner (LiveServices in the
// running app, a test's fakes), which outlives the model.
struct AppDependencies {
    PreferencesStore* preferences = nullptr;
    ShortcutSettings* shortcuts = nullptr;
    CaptureSessionControl* session = nullptr;
    DesktopShortcutWatch* shortcutWatch = nullptr;
    // The recorder the session records with; the panel and the controls follow it.
    RecordingControlling* recording = nullptr;
    // The recent captures in a corner of the screen.
    CaptureShelf* shelf = nullptr;
    // Whether the app opens at login: the one item every open-at-login switch shows; the menu
    // panel reads it again each time it shows.
    LoginItem* loginItem = nullptr;
    // Opens the preferences window over the store; its content is disabled while busy.
    std::function<void(PreferencesStore& store, PreferencesBusyTest busy)> presentPreferences;
    // Opens the guided welcome over the model (marking it seen); none shows nothing.
    std::function<void(AppModel& model)> presentWelcome;
    // The source of update offers the menu panel shows, made by the owner on the first call;
    // none when the build has no download location. The application asks on its normal path
    // only.
    std::function<UpdateNotifier*()> updateNotifier;

    // What every root hands the model: its services, and the preferences and guided-welcome
    // windows opened over its login item. The root adds what only it has.
    [[nodiscard]] static AppDependencies
    over(PreferencesStore& preferences, ShortcutSettings& shortcuts, CaptureSessionControl& session,
         DesktopShortcutWatch& shortcutWatch, RecordingControlling& recording,
         LoginItem& loginItem);
};

} // namespace vimble
