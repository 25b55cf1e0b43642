/*
 * Builds one capture session's services and the closures the session calls, in a single pass. The
 * recording controller, shelf and publication land in named shared members, while the selection
 * desktop, capture service and sound player go into a Foundation that the session keeps only as a
 * type-erased shared pointer. Both pickers share the caller's hot-key dispatcher, the selection
 * desktop and the capture service. The closures keep raw pointers to the caller's save location
 * and to the sound player, so calling them needs both still alive.
 */
#include "Vimble/LiveSession.h"

#include "Vimble/ArtifactPublication.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "CaptureInfrastructure/StaleFileSweep.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/Async/ThreadPool.h"
#include "Platform/Media/MediaEngine.h"
#include "Platform/Sound/CaptureSoundPlayer.h"
#include "VimbleCapture/AreaPicker.h"
#include "VimbleCapture/CaptureService.h"
#include "VimbleCapture/ScreenAccess.h"
#include "VimbleCapture/WindowPicker.h"
#include "VimbleCapture/X11SelectionDesktop.h"
#include "VimbleCore/CaptureSound.h"
#include "VimbleFiles/SaveLocation.h"
#include "VimblePlatform/MicrophoneAccessProviding.h"
#include "VimblePlatform/ScreenLookup.h"
#include "VimbleRecording/RecordingController.h"
#include "VimbleShelf/ShelfThumbnailer.h"

#include <QCoreApplication>
#include <QDateTime>

namespace vimble {
namespace {

// The pickers keep a reference to the desktop and a raw pointer to the capture service. Holding
// all three here, for as long as the session keeps its foundation pointer, keeps those targets
// alive.
struct Foundation {
    std::unique_ptr<X11SelectionDesktop> desktop;
    std::shared_ptr<CaptureService> capture;
    std::unique_ptr<CaptureSoundPlayer> sound;
};

// Translated under the LiveSession context each time a file store is made, so every store gets the
// words of the current translation.
ExportNameWords nameWords() {
    return {QCoreApplication::translate("vimble::LiveSession", "Screenshot"),
            QCoreApplication::translate("vimble::LiveSession", "Screen Recording"),
            QCoreApplication::translate("vimble::LiveSession", "at")};
}

} // namespace

LiveSession LiveSession::make(const Inputs& inputs) {
    // Made first and filled step by step; it is moved into the session only at the end, after
    // every member has been used.
    auto foundation = std::make_shared<Foundation>();
    LiveSession session;
    session.recording = std::make_shared<RecordingController>(
        RecordingServices::live(inputs.media, inputs.makeControls, &inputs.defaults));

    ShelfServices shelfServices;
    // Shelf thumbnails of movies come from the media engine's first frame, fitted to the requested
    // bound. The engine is captured by reference.
    shelfServices.thumbnails = std::make_shared<ShelfThumbnailer>(
        [&media = inputs.media](const QString& path, QSize bound) {
            return media.movieFirstFrame(path, bound);
        });
    session.shelf = std::make_shared<CaptureShelf>(inputs.onEdit, std::move(shelfServices));

    // The publication makes a store per folder on demand. Each call builds a fresh
    // CaptureFileStore in the system time zone, and its movie check asks the media engine whether
    // a file plays.
    session.publication = std::make_shared<ArtifactPublication>(
        inputs.preferences, *session.shelf,
        [&media = inputs.media](const QUrl& folder, ExportNaming naming) {
            auto store = std::make_shared<CaptureFileStore>(folder, std::move(naming), nameWords(),
                                                            QTimeZone::systemTimeZone());
            store->setMovieCheck(
                [&media](const QString& path) { return media.isPlayableMovie(path); });
            return store;
        });

    // One process-wide object: the capture service and the permission record below both point at
    // it.
    ScreenAccess& access = ScreenAccess::shared();
    foundation->capture = CaptureService::live(access);
    auto microphone = std::make_shared<MicrophoneAccess>();
    foundation->desktop = std::make_unique<X11SelectionDesktop>();
    // Both pickers are handed the raw capture pointer; the foundation's shared pointer is what
    // keeps it alive.
    auto areaPicker = std::make_shared<AreaPicker>(*foundation->desktop, inputs.hotKeys,
                                                   foundation->capture.get());
    // The gate holds the microphone as a raw pointer. Its settings closure holds a shared copy, so
    // the microphone lives as long as the picker keeps the gate.
    areaPicker->setMicrophoneGate(
        {microphone.get(), [microphone] { microphone->openSettings(); }, inputs.reportError});
    auto windowPicker = std::make_shared<WindowPicker>(*foundation->desktop, inputs.hotKeys,
                                                       foundation->capture.get());
    foundation->sound = std::make_unique<CaptureSoundPlayer>();

    SessionDependencies& dependencies = session.dependencies;
    dependencies.capture = foundation->capture;
    // The one process-wide provider: shared, never owned here.
    dependencies.permission =
        std::shared_ptr<ScreenPermissionProviding>(std::shared_ptr<void>(), &access);
    dependencies.microphone = microphone;
    dependencies.areaPicker = areaPicker;
    dependencies.windowPicker = windowPicker;
    dependencies.recording = session.recording;
    dependencies.publication = session.publication;
    SaveLocation* location = &inputs.location;
    // Each call asks the location for a new lease. A failure passes its error through, and a
    // success is handed out in the shared, const form the session expects.
    dependencies.folderAccess = [location]() -> SessionFolderAccess {
        auto lease = location->acquireAccess();
        if (!lease) {
            return lease.error();
        }
        return std::shared_ptr<const FileAccessLease>(lease.value());
    };
    // Read at call time, so the display is wherever the pointer is when the session asks.
    dependencies.currentDisplay = [] { return displayId(screenUnderMouse()); };
    dependencies.reportError = inputs.reportError;
    CaptureSoundPlayer* player = foundation->sound.get();
    // Whether to play is decided at each call by reading the event-sounds setting; the closure
    // below holds its own copy of this object.
    const CaptureSound sound(&readEventSoundsSetting, [player] { player->play(); });
    dependencies.playCaptureSound = [sound] { sound.playIfEnabled(); };
    // With no current folder access there is nothing to sweep. Otherwise the sweep runs on the
    // thread pool as a detached task, and the captured lease keeps the folder access held until it
    // finishes. Files count as stale against the UTC time at which the sweep runs.
    dependencies.reapStaleDragCopies = [location] {
        const std::shared_ptr<FolderAccess> lease = location->currentAccess();
        if (!lease) {
            return;
        }
        auto sweep = [lease]() -> QCoro::Task<> {
            auto work = [lease] { sweepStaleFiles(lease->url(), QDateTime::currentDateTimeUtc()); };
            co_await runInPool(std::move(work));
        };
        startTask(std::move(sweep));
    };
    session.foundation = std::move(foundation);
    return session;
}

} // namespace vimble
