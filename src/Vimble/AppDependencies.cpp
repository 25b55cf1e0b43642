#include "Vimble/AppDependencies.h"

#include "Vimble/CaptureSessionCoordinator.h"
#include "Vimble/DesktopShortcutWatch.h"
#include "Vimble/LiveSession.h"
#include "Vimble/WelcomeView.h"

#include "OrlinCommerceUpdates/UpdateChecker.h"
#include "OrlinPreferences/PreferenceSync.h"
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Desktop/KeyboardSettings.h"
#include "Platform/Desktop/LinuxDesktopEvents.h"
#include "Platform/HotKeys/HotKeyDispatching.h"
#include "Platform/Media/LoadedMediaEngine.h"
#include "Platform/Storage/FolderKeyValueStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/XcbConnection.h"
#include "Vimble/AppLog.h"
#include "VimbleEditor/AnnotationEditor.h"
#include "VimbleFiles/SaveLocation.h"
#include "VimblePlatform/CaptureNotice.h"
#include "VimblePreferences/CloudPreferencesPersistence.h"
#include "VimblePreferences/PreferencesPresenter.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"
#include "VimbleRecording/RecordingController.h"
#include "VimbleRecording/RecordingControls.h"
#include "VimbleShortcuts/CaptureShortcuts.h"
#include "VimbleShortcuts/ShortcutSettings.h"
#include "VimbleShortcuts/SystemShortcutReader.h"
#include "VimbleShortcuts/SystemShortcutWatcher.h"

#include <optional>

namespace vimble {
namespace {

// The synced store's own watcher reports changes at once; its rescan is only the fallback for
// changes a watcher misses (a folder replaced by a sync tool), so it may be rare.
constexpr int syncRescanIntervalMs = 60'000;

struct LiveFoundation {
    std::unique_ptr<SaveLocation> saveLocation;
    std::unique_ptr<FolderKeyValueStore> syncStore;
    std::unique_ptr<PreferenceSync> sync;
    std::unique_ptr<UserDefaultsPreferencesPersistence> local;
    std::unique_ptr<CloudPreferencesPersistence> cloud;
    // Opened on first use, when the model starts: the hot keys and the desktop's events.
    std::unique_ptr<XcbConnection> connection;
    bool connectionTried = false;
    std::unique_ptr<HotKeyDispatching> hotKeys;
    // The pickers' keys, forwarded to the dispatcher above once it is needed.
    std::unique_ptr<HotKeyDispatching> pickerKeys;
    // What the capture session's services stand on.
    std::shared_ptr<void> session;

    XcbConnection* x11() {
        if (!connectionTried) {
            connectionTried = true;
            connection = XcbConnection::open();
            if (!connection) {
                qCWarning(lcApp) << "No X display for the global keys";
            }
        }
        return connection.get();
    }

    HotKeyDispatching& hotKeyDispatcher() {
        if (!hotKeys) {
            if (XcbConnection* display = x11()) {
                hotKeys = std::make_unique<X11HotKeys>(*display);
            } else {
                hotKeys = std::make_unique<DisconnectedHotKeys>();
            }
        }
        return *hotKeys;
    }
};

// The pickers' temporary keys share the capture keys' dispatcher, which opens the X connection
// only when first used.
class FoundationHotKeys final : public HotKeyDispatching {
public:
    explicit FoundationHotKeys(LiveFoundation& foundation)
        : m_foundation(foundation) {}
    void setHandler(std::uint32_t owner, Handler handler) override {
        m_foundation.hotKeyDispatcher().setHandler(owner, std::move(handler));
    }
    HotKeyRegistration registerKey(std::uint32_t owner, std::uint32_t id,
                                   const HotKey& key) override {
        return m_foundation.hotKeyDispatcher().registerKey(owner, id, key);
    }
    void unregisterKey(std::uint32_t owner, std::uint32_t id) override {
        m_foundation.hotKeyDispatcher().unregisterKey(owner, id);
    }
    void unregisterAll(std::uint32_t owner) override {
        m_foundation.hotKeyDispatcher().unregisterAll(owner);
    }

private:
    LiveFoundation& m_foundation;
};

// A shelf card's Annotate: the capture's one editor window; a save of this capture goes back to
// the shelf.
void openEditor(const ShelfEditRequest& request, UserDefaults& defaults) {
    AnnotationEditor::open(
        request.artifact, request.store, request.access,
        [request](const CaptureArtifact& saved, const QImage&) { request.complete(saved); },
        defaults);
}

// The desktop's settings app and session events, followed from the model's start on.
class LiveDesktopShortcutWatch final : public DesktopShortcutWatch {
public:
    explicit LiveDesktopShortcutWatch(std::shared_ptr<LiveFoundation> foundation)
        : m_foundation(std::move(foundation)) {}

    void start(std::function<void()> read) override {
        if (!m_watcher) {
            m_events.emplace(m_foundation->x11());
            m_watcher.emplace(*m_events, systemContinuousClock(),
                              QString::fromLatin1(KeyboardSettings::settingsAppID));
        }
        m_watcher->start(std::move(read));
    }

    void stop() override {
        if (m_watcher) {
            m_watcher->stop();
        }
    }

private:
    std::shared_ptr<LiveFoundation> m_foundation;
    std::optional<LinuxDesktopEvents> m_events;
    std::optional<SystemShortcutWatcher> m_watcher;
};

} // namespace

AppDependencies AppDependencies::live(UserDefaults& defaults, bool syncEnabled) {
    auto foundation = std::make_shared<LiveFoundation>();
    foundation->saveLocation = std::make_unique<SaveLocation>(
        defaults, SaveLocation::defaultFolder(),
        [](const QString& message) { CaptureNotice::show(message); });

    if (syncEnabled) {
        std::set<QString> keys = CloudPreferencesPersistence::syncedKeys();
        keys.merge(ShortcutSettings::cloudKeys());
        auto options = FolderKeyValueStore::Options::fromEnvironment();
        options.rescanIntervalMs = syncRescanIntervalMs;
        foundation->syncStore = std::make_unique<FolderKeyValueStore>(options);
        foundation->sync = PreferenceSync::create(defaults, *foundation->syncStore, keys);
    }
    foundation->local = std::make_unique<UserDefaultsPreferencesPersistence>(defaults);
    PreferencesPersistence* persistence = foundation->local.get();
    if (foundation->sync) {
        foundation->cloud =
            std::make_unique<CloudPreferencesPersistence>(*foundation->local, *foundation->sync);
        persistence = foundation->cloud.get();
    }

    AppDependencies dependencies;
    dependencies.preferences =
        std::make_shared<PreferencesStore>(*persistence, foundation->saveLocation.get());
    LiveFoundation* keys = foundation.get();
    dependencies.shortcuts = std::make_shared<ShortcutSettings>(
        defaults, foundation->sync.get(), &SystemShortcutReader::read,
        [keys, keep = foundation](ShortcutRegistering::Perform perform) {
            return CaptureShortcuts::factory(keys->hotKeyDispatcher())(std::move(perform));
        });
    foundation->pickerKeys = std::make_unique<FoundationHotKeys>(*foundation);
    UserDefaults* editorDefaults = &defaults;
    const LiveSession session = LiveSession::make(
        {*dependencies.preferences, *foundation->saveLocation, *foundation->pickerKeys,
         [editorDefaults](const ShelfEditRequest& request) {
             openEditor(request, *editorDefaults);
         },
         [](const QString& message) { CaptureNotice::show(message); },
         RecordingControls::factory(defaults), LoadedMediaEngine::beside(), defaults});
    foundation->session = session.foundation;
    dependencies.recording = session.recording;
    dependencies.shelf = session.shelf;
    dependencies.session = std::make_shared<CaptureSessionCoordinator>(session.dependencies,
                                                                       *dependencies.preferences);
    dependencies.shortcutWatch = std::make_shared<LiveDesktopShortcutWatch>(foundation);
    dependencies.presentPreferences = [](PreferencesStore& store, PreferencesBusyTest busy) {
        PreferencesPresenter::present(store, std::move(busy));
    };
    dependencies.presentWelcome = &WelcomeView::present;
    // The checker keeps its answers beside the app's other defaults.
    UserDefaults* updateDefaults = &defaults;
    dependencies.makeUpdateNotifier = [updateDefaults]() -> std::unique_ptr<UpdateNotifier> {
        return vimble::makeUpdateNotifier(*updateDefaults);
    };
    dependencies.foundation = std::move(foundation);
    return dependencies;
}

} // namespace vimble
