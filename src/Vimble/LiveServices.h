#pragma once

#include "Vimble/AppDependencies.h"
#include "Vimble/SessionDependencies.h"

#include "Platform/Async/TaskGroup.h"
#include "VimbleCapture/ScreenAccess.h"
#include "VimbleRecording/RecordingControlsPanel.h"
#include "VimbleShelf/CaptureShelf.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace vimble {

class AreaPicker;
class ArtifactPublication;
class CaptureService;
class CaptureSessionCoordinator;
class CaptureSoundPlayer;
class CloudPreferencesPersistence;
class FolderKeyValueStore;
class LoginItem;
class MediaEngine;
class MicrophoneAccess;
class PreferenceSync;
class PreferencesStore;
class RecordingController;
class SaveLocation;
class ShortcutSettings;
class SystemShortcutCache;
class UpdateNotifier;
class UserDefaults;
class UserDefaultsPreferencesPersistence;
class WindowPicker;
class X11SelectionDesktop;

// The running application's services: each one made here, once, as a named member. The members
// are declared in the order they are made, each standing only on those above it, and go in the
// reverse order. This is the map of the running app: the model, the tray and the tools reach
// the services through references into it (AppDependencies, SessionDependencies). Builds
// objects only: nothing talks to the X server or a sound server until the model starts.
class LiveServices final {
public:
    struct Setup {
        // The run's defaults; they outlive the services.
        UserDefaults& defaults;
        // Synced with the user's other machines through the sync folder.
        bool syncEnabled = true;
        // Movies are recorded, joined, checked and shown through it; it outlives the services.
        MediaEngine& media;
        // Where a failure's sentence goes: the capture notice in the app.
        std::function<void(const QString& message)> reportError;
        // What the save location tells (a folder gone, its fallback): the capture notice too.
        std::function<void(const QString& message)> locationNotice;
        // The bar a recording shows on its screen; none shows without one.
        RecordingControlsFactory makeControls;
        // A shelf card's Annotate.
        CaptureShelf::EditHandler onEdit;
    };

    // The application's own setup over the run's defaults: capture notices, the recording bar,
    // the editor, the media module beside the program.
    [[nodiscard]] static Setup application(UserDefaults& defaults, bool syncEnabled);

    explicit LiveServices(Setup setup);
    ~LiveServices();
    LiveServices(const LiveServices&) = delete;
    LiveServices& operator=(const LiveServices&) = delete;

    // The record the model runs on: references into the members below.
    [[nodiscard]] AppDependencies dependencies();
    // The record the capture session runs on, references into the members below.
    [[nodiscard]] SessionDependencies sessionDependencies();

    [[nodiscard]] PreferencesStore& preferences() { return *m_preferences; }
    [[nodiscard]] SaveLocation& saveLocation() { return *m_saveLocation; }
    [[nodiscard]] RecordingController& recording() { return *m_recording; }
    [[nodiscard]] CaptureShelf& shelf() { return *m_shelf; }
    [[nodiscard]] AreaPicker& areaPicker() { return *m_areaPicker; }
    [[nodiscard]] WindowPicker& windowPicker() { return *m_windowPicker; }
    [[nodiscard]] CaptureSessionCoordinator& coordinator() { return *m_coordinator; }
    // Made on first use; none when the build has no download location.
    [[nodiscard]] UpdateNotifier* updateNotifier();

    // Ends the tasks the services started, in the reverse order of their making, while the event
    // loop still turns; the session's own end with its shutdown, before this.
    [[nodiscard]] QCoro::Task<> stop();

private:
    class HotKeys;
    class ShortcutWatch;

    UserDefaults& m_defaults;
    MediaEngine& m_media;
    std::function<void(const QString& message)> m_reportError;
    std::unique_ptr<SaveLocation> m_saveLocation;
    // Only while syncing: the sync folder and what reads and writes it.
    std::unique_ptr<FolderKeyValueStore> m_syncStore;
    std::unique_ptr<PreferenceSync> m_sync;
    std::unique_ptr<UserDefaultsPreferencesPersistence> m_localPreferences;
    std::unique_ptr<CloudPreferencesPersistence> m_cloudPreferences;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<LoginItem> m_loginItem;
    // The X connection and the global keys' dispatcher, opened on first use; the pickers'
    // temporary keys go through it too.
    std::unique_ptr<HotKeys> m_hotKeys;
    // The desktop's own shortcuts as last read: the settings' reads must not wait for its tool.
    std::unique_ptr<SystemShortcutCache> m_systemShortcuts;
    std::unique_ptr<ShortcutSettings> m_shortcuts;
    ScreenAccess m_screenAccess;
    std::unique_ptr<RecordingController> m_recording;
    std::unique_ptr<CaptureShelf> m_shelf;
    std::unique_ptr<ArtifactPublication> m_publication;
    std::unique_ptr<CaptureService> m_capture;
    std::unique_ptr<MicrophoneAccess> m_microphone;
    std::unique_ptr<X11SelectionDesktop> m_selectionDesktop;
    std::unique_ptr<AreaPicker> m_areaPicker;
    std::unique_ptr<WindowPicker> m_windowPicker;
    std::unique_ptr<CaptureSoundPlayer> m_sound;
    std::unique_ptr<CaptureSessionCoordinator> m_coordinator;
    // The desktop's settings app and session events, followed from the model's start on.
    std::unique_ptr<ShortcutWatch> m_shortcutWatch;
    std::unique_ptr<UpdateNotifier> m_updateNotifier;
    bool m_updateNotifierMade = false;
    // The session's sweeps of old drag copies.
    TaskGroup m_sweeps;
};

} // namespace vimble
