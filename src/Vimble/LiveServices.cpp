/*
 * Builds and owns the live process's services. The constructor creates settings, sync,
 * preferences, hot keys, shortcuts, recording, shelf, publication, capture and pickers in an order
 * where each piece takes references or pointers only to pieces made before it. sessionDependencies
 * and dependencies then hand the capture session and the app non-owning pointers and callbacks
 * into these members. The X connection is opened lazily through HotKeys, which the pickers, the
 * capture keys and the desktop shortcut watch all share. stop winds down the background sweeps,
 * the pickers, the microphone queries and the shelf before destruction.
 */
#include "Vimble/LiveServices.h"

#include "Vimble/AppLog.h"
#include "Vimble/ArtifactPublication.h"
#include "Vimble/CaptureSessionCoordinator.h"
#include "Vimble/DesktopShortcutWatch.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "CaptureInfrastructure/StaleFileSweep.h"
#include "OrlinCommerceUpdates/UpdateChecker.h"
#include "OrlinPreferences/PreferenceSync.h"
#include "OrlinUI/LoginItem.h"
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/Async/ThreadPool.h"
#include "Platform/Desktop/KeyboardSettings.h"
#include "Platform/Desktop/LinuxDesktopEvents.h"
#include "Platform/HotKeys/HotKeyDispatching.h"
#include "Platform/Media/LoadedMediaEngine.h"
#include "Platform/Media/MediaEngine.h"
#include "Platform/Sound/CaptureSoundPlayer.h"
#include "Platform/Storage/FolderKeyValueStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/XcbConnection.h"
#include "VimbleCapture/AreaPicker.h"
#include "VimbleCapture/CaptureService.h"
#include "VimbleCapture/WindowPicker.h"
#include "VimbleCapture/X11SelectionDesktop.h"
#include "VimbleCore/CaptureSound.h"
#include "VimbleEditor/AnnotationEditor.h"
#include "VimbleFiles/SaveLocation.h"
#include "VimblePlatform/AudioInputDevices.h"
#include "VimblePlatform/CaptureNotice.h"
#include "VimblePlatform/MicrophoneAccessProviding.h"
#include "VimblePlatform/ScreenLookup.h"
#include "VimblePreferences/CloudPreferencesPersistence.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"
#include "VimbleRecording/RecordingController.h"
#include "VimbleRecording/RecordingControls.h"
#include "VimbleShelf/ShelfThumbnailer.h"
#include "VimbleShortcuts/CaptureShortcuts.h"
#include "VimbleShortcuts/ShortcutSettings.h"
#include "VimbleShortcuts/SystemShortcutCache.h"
#include "VimbleShortcuts/SystemShortcutReader.h"
#include "VimbleShortcuts/SystemShortcutWatcher.h"

#include <QCoreApplication>
#include <QDateTime>

#include <optional>

namespace vimble {
namespace {

// The synced store's own watcher reports changes at once; its rescan is only the fallback for
// changes a watcher misses (a folder replaced by a sync tool), so it may be rare.
constexpr int syncRescanIntervalMs = 60'000;

// The words for naming exported files, translated under the session's context each time they are
// asked for.
ExportNameWords nameWords() {
    return {QCoreApplication::translate("vimble::LiveSession", "Screenshot"),
            QCoreApplication::translate("vimble::LiveSession", "Screen Recording"),
            QCoreApplication::translate("vimble::LiveSession", "at")};
}

} // namespace

// The X connection, opened when first used (the model's start), and the dispatcher of the global
// keys over it. The pickers' temporary keys share the capture keys' dispatcher through it.
class LiveServices::HotKeys final : public HotKeyDispatching {
public:
    // Tries to open the display only once. After a failure it keeps returning null instead of
    // retrying, so the warning is logged only once.
    XcbConnection* x11() {
        if (!m_connectionTried) {
            m_connectionTried = true;
            m_connection = XcbConnection::open();
            if (!m_connection) {
                qCWarning(lcApp) << "No X display for the global keys";
            }
        }
        return m_connection.get();
    }

    // Uses the X11 dispatcher when a display opened, else a disconnected one. Whichever is made
    // first stays for the object's lifetime, so every owner's keys go through the same dispatcher.
    HotKeyDispatching& dispatcher() {
        if (!m_dispatcher) {
            if (XcbConnection* display = x11()) {
                m_dispatcher = std::make_unique<X11HotKeys>(*display);
            } else {
                m_dispatcher = std::make_unique<DisconnectedHotKeys>();
            }
        }
        return *m_dispatcher;
    }

    // Each override forwards to the dispatcher, which creates the dispatcher and the connection on
    // its first call.
    void setHandler(std::uint32_t owner, Handler handler) override {
        dispatcher().setHandler(owner, std::move(handler));
    }
    HotKeyRegistration registerKey(std::uint32_t owner, std::uint32_t id,
                                   const HotKey& key) override {
        return dispatcher().registerKey(owner, id, key);
    }
    void unregisterKey(std::uint32_t owner, std::uint32_t id) override {
        dispatcher().unregisterKey(owner, id);
    }
    void unregisterAll(std::uint32_t owner) override { dispatcher().unregisterAll(owner); }

private:
    std::unique_ptr<XcbConnection> m_connection;
    bool m_connectionTried = false;
    std::unique_ptr<HotKeyDispatching> m_dispatcher;
};

// The desktop's settings app and session events, read over the shared X connection.
class LiveServices::ShortcutWatch final : public DesktopShortcutWatch {
public:
    explicit ShortcutWatch(HotKeys& keys)
        : m_keys(keys) {}

    // The events and the watcher are built on the first start, over the shared X connection, which
    // is null when no display opened. Later starts reuse them and only pass the new read callback.
    void start(std::function<void()> read) override {
        if (!m_watcher) {
            m_events.emplace(m_keys.x11());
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
    HotKeys& m_keys;
    std::optional<LinuxDesktopEvents> m_events;
    std::optional<SystemShortcutWatcher> m_watcher;
};

// Assembles the setup for the real application: the media engine beside the app, two callbacks
// that show their message as a capture notice, the recording controls factory and the shelf's
// editor opener.
LiveServices::Setup LiveServices::application(UserDefaults& defaults, bool syncEnabled) {
    // The editor opener keeps the defaults only by address, so they must outlive the setup's
    // opener.
    UserDefaults* editorDefaults = &defaults;
    // A shelf card's Annotate: the capture's one editor window; a save of this capture goes
    // back to the shelf.
    auto openEditor = [editorDefaults](const ShelfEditRequest& request) {
        AnnotationEditor::open(
            request.artifact, request.store, request.access,
            [request](const CaptureArtifact& saved, const QImage&) { request.complete(saved); },
            *editorDefaults);
    };
    return {defaults,
            syncEnabled,
            LoadedMediaEngine::beside(),
            [](const QString& message) { CaptureNotice::show(message); },
            [](const QString& message) { CaptureNotice::show(message); },
            RecordingControls::factory(defaults),
            std::move(openEditor)};
}

// The coordinator comes last among the capture pieces because sessionDependencies copies the
// member pointers that are set above it.
LiveServices::LiveServices(Setup setup)
    : m_defaults(setup.defaults)
    , m_media(setup.media)
    , m_reportError(std::move(setup.reportError))
    , m_screenAccess(ScreenAccess::liveOperations()) {
    m_saveLocation = std::make_unique<SaveLocation>(m_defaults, SaveLocation::defaultFolder(),
                                                    std::move(setup.locationNotice));
    // With sync on, the synced keys are the cloud preference keys merged with the shortcut cloud
    // keys, and the store's fallback rescan runs once a minute. With sync off, m_sync stays unset,
    // and the code below falls back to local persistence.
    if (setup.syncEnabled) {
        std::set<QString> keys = CloudPreferencesPersistence::syncedKeys();
        keys.merge(ShortcutSettings::cloudKeys());
        auto options = FolderKeyValueStore::Options::fromEnvironment();
        options.rescanIntervalMs = syncRescanIntervalMs;
        m_syncStore = std::make_unique<FolderKeyValueStore>(options);
        m_sync = PreferenceSync::create(m_defaults, *m_syncStore, keys);
    }
    // Preferences go through the cloud layer over the local one when sync exists, and straight to
    // the local store otherwise.
    m_localPreferences = std::make_unique<UserDefaultsPreferencesPersistence>(m_defaults);
    PreferencesPersistence* persistence = m_localPreferences.get();
    if (m_sync) {
        m_cloudPreferences =
            std::make_unique<CloudPreferencesPersistence>(*m_localPreferences, *m_sync);
        persistence = m_cloudPreferences.get();
    }
    m_preferences = std::make_unique<PreferencesStore>(*persistence, m_saveLocation.get());
    m_loginItem = LoginItem::overAutostart();

    // The shortcut factory keeps the raw HotKeys pointer and asks for the dispatcher only when the
    // factory is called.
    m_hotKeys = std::make_unique<HotKeys>();
    HotKeys* keys = m_hotKeys.get();
    m_systemShortcuts = std::make_unique<SystemShortcutCache>(&SystemShortcutReader::readLater);
    m_shortcuts = std::make_unique<ShortcutSettings>(
        m_defaults, m_sync.get(), m_systemShortcuts->reading(),
        [keys](ShortcutRegistering::Perform perform) {
            return CaptureShortcuts::factory(keys->dispatcher())(std::move(perform));
        });
    // Each change in the cached desktop shortcuts makes the shortcut settings recheck their
    // conflicts.
    QObject::connect(m_systemShortcuts.get(), &SystemShortcutCache::changed, m_shortcuts.get(),
                     &ShortcutSettings::refreshSystemConflicts);

    m_recording = std::make_unique<RecordingController>(
        RecordingServices::live(m_media, std::move(setup.makeControls), &m_defaults));

    ShelfServices shelfServices;
    // Movie thumbnails come from the media engine's first frame within the requested bound. The
    // lambda refers to the member engine, so the thumbnailer must not outlive this object.
    shelfServices.thumbnails =
        std::make_shared<ShelfThumbnailer>([&media = m_media](const QString& path, QSize bound) {
            return media.movieFirstFrame(path, bound);
        });
    m_shelf = std::make_unique<CaptureShelf>(std::move(setup.onEdit), std::move(shelfServices));

    // Each publication folder gets a new file store. The store names files with the translated
    // words in the system time zone and asks the media engine whether a movie is playable.
    m_publication = std::make_unique<ArtifactPublication>(
        *m_preferences, *m_shelf, [&media = m_media](const QUrl& folder, ExportNaming naming) {
            auto store = std::make_shared<CaptureFileStore>(folder, std::move(naming), nameWords(),
                                                            QTimeZone::systemTimeZone());
            store->setMovieCheck(
                [&media](const QString& path) { return media.isPlayableMovie(path); });
            return store;
        });

    m_capture = CaptureService::live(m_screenAccess);
    m_microphone = std::make_unique<MicrophoneAccess>();
    m_selectionDesktop = std::make_unique<X11SelectionDesktop>();
    // Both pickers share one selection desktop, the hot key hub for their temporary keys, and the
    // capture service.
    m_areaPicker = std::make_unique<AreaPicker>(*m_selectionDesktop, *m_hotKeys, m_capture.get());
    MicrophoneAccess* microphone = m_microphone.get();
    // The area picker's microphone gate holds the access object, an action that opens its
    // settings, and the error report.
    m_areaPicker->setMicrophoneGate(
        {microphone, [microphone] { microphone->openSettings(); }, m_reportError});
    m_windowPicker =
        std::make_unique<WindowPicker>(*m_selectionDesktop, *m_hotKeys, m_capture.get());
    m_sound = std::make_unique<CaptureSoundPlayer>();

    m_coordinator =
        std::make_unique<CaptureSessionCoordinator>(sessionDependencies(), *m_preferences);
    m_shortcutWatch = std::make_unique<ShortcutWatch>(*m_hotKeys);
}

LiveServices::~LiveServices() = default;

// Every pointer and callback handed out here points into this object, so whatever is built from
// them must not outlive it.
SessionDependencies LiveServices::sessionDependencies() {
    SessionDependencies dependencies;
    dependencies.capture = m_capture.get();
    dependencies.permission = &m_screenAccess;
    dependencies.microphone = m_microphone.get();
    dependencies.areaPicker = m_areaPicker.get();
    dependencies.windowPicker = m_windowPicker.get();
    dependencies.recording = m_recording.get();
    dependencies.publication = m_publication.get();
    SaveLocation* location = m_saveLocation.get();
    // Passes the save location's error through unchanged; a lease is handed on as a shared pointer
    // to const.
    dependencies.folderAccess = [location]() -> SessionFolderAccess {
        auto lease = location->acquireAccess();
        if (!lease) {
            return lease.error();
        }
        return std::shared_ptr<const FileAccessLease>(lease.value());
    };
    dependencies.currentDisplay = [] { return displayId(screenUnderMouse()); };
    dependencies.reportError = m_reportError;
    CaptureSoundPlayer* player = m_sound.get();
    const CaptureSound sound(&readEventSoundsSetting, [player] { player->play(); });
    dependencies.playCaptureSound = [sound] { sound.playIfEnabled(); };
    TaskGroup* sweeps = &m_sweeps;
    // Does nothing without current folder access. Otherwise it starts a task in the sweep group
    // that runs the stale-file sweep of that folder on the pool, using the current UTC time. The
    // copied lease keeps the access held until that work ends.
    dependencies.reapStaleDragCopies = [location, sweeps] {
        const std::shared_ptr<FolderAccess> lease = location->currentAccess();
        if (!lease) {
            return;
        }
        auto sweep = [lease](CancellationToken token) -> QCoro::Task<> {
            auto work = [lease] { sweepStaleFiles(lease->url(), QDateTime::currentDateTimeUtc()); };
            co_await runInPool(std::move(work), token);
        };
        sweeps->start(std::move(sweep));
    };
    return dependencies;
}

// The update notifier is passed as a callback, so it is made only when the app first asks for it.
AppDependencies LiveServices::dependencies() {
    AppDependencies dependencies = AppDependencies::over(
        *m_preferences, *m_shortcuts, *m_coordinator, *m_shortcutWatch, *m_recording, *m_loginItem);
    dependencies.shelf = m_shelf.get();
    dependencies.updateNotifier = [this] { return updateNotifier(); };
    return dependencies;
}

// The sweeps are cancelled and awaited first, so none is still running while the rest stops. Then
// the pickers stop, then the pending microphone queries are awaited, and the shelf stops last.
QCoro::Task<> LiveServices::stop() {
    m_sweeps.cancel();
    co_await m_sweeps.finished();
    co_await m_windowPicker->selector().stop();
    co_await m_areaPicker->stop();
    // The pickers' recording bars ask the sound server for its microphones.
    co_await AudioInputDevices::finishAsking();
    co_await m_shelf->stop();
}

// Made at most once. The flag, not the pointer, records the attempt, so a null result is kept and
// not retried.
UpdateNotifier* LiveServices::updateNotifier() {
    if (!m_updateNotifierMade) {
        m_updateNotifierMade = true;
        // The checker keeps its answers beside the app's other defaults.
        m_updateNotifier = makeUpdateNotifier(m_defaults);
    }
    return m_updateNotifier.get();
}

} // namespace vimble
