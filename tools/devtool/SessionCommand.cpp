// session ACTION [--stop-after S]: one capture action through the capture session of the live
// services (LiveServices), over this machine's preferences and save location, with a shelf and
// the capture sound.

#include "DevCommand.h"
#include "PickSupport.h"

#include "Platform/Async/BlockingWait.h"
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Media/LibraryMediaEngine.h"
#include "Platform/Storage/FileUserDefaults.h"
#include "Vimble/CaptureSessionCoordinator.h"
#include "Vimble/LiveServices.h"
#include "VimbleCapture/AreaPicker.h"
#include "VimbleCapture/WindowPicker.h"
#include "VimbleFiles/SaveLocation.h"
#include "VimbleRecording/RecordingController.h"

#include <chrono>

namespace vimble::devtool::session_command {
namespace {

constexpr double defaultStopAfterSeconds = 3;
// How long the shelf may take to take in a write that has ended.
constexpr auto settleLimit = std::chrono::seconds(10);

QCoro::Task<> runAction(CaptureSessionCoordinator& coordinator, const CaptureShelf& shelf,
                        CaptureAction action, double stopAfter) {
    coordinator.start();
    coordinator.perform(action);
    // Polled rather than awaited as signals: a signal's waiter would run inside the emitting
    // service, and the shutdown below must not.
    const auto pause = [] { return systemContinuousClock().sleep(std::chrono::milliseconds(20)); };
    while (coordinator.isCapturing()) {
        co_await pause();
    }
    if (captureActionInfo(action).records && coordinator.isRecordingActive()) {
        co_await systemContinuousClock().sleep(std::chrono::duration_cast<ContinuousDuration>(
            std::chrono::duration<double>(stopAfter)));
        // The same action again stops the recording.
        coordinator.perform(action);
    }
    while (coordinator.isBusy()) {
        co_await pause();
    }
    co_await coordinator.shutdown();
    const ContinuousInstant limit = systemContinuousClock().now() + settleLimit;
    const auto pending = [&shelf] {
        for (const ShelfItem& item : shelf.items()) {
            if (item.writing) {
                return true;
            }
        }
        return false;
    };
    while (pending() && systemContinuousClock().now() < limit) {
        co_await pause();
    }
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto usage = [&] {
        err << "usage: " << commands().at(QStringLiteral("session")).usage << '\n';
        return 2;
    };
    const std::optional<CaptureAction> action = fromRawValue<CaptureAction>(args.value(0));
    double stopAfter = defaultStopAfterSeconds;
    if (!action) {
        return usage();
    }
    if (args.size() == 3 && args[1] == QLatin1String("--stop-after")) {
        bool ok = false;
        stopAfter = args[2].toDouble(&ok);
        if (!ok || stopAfter < 0) {
            return usage();
        }
    } else if (args.size() != 1) {
        return usage();
    }

    auto defaults = FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain));
    if (!defaults) {
        err << "session: cannot open the user defaults\n";
        return 1;
    }
    int messages = 0;
    LiveServices live({*defaults,
                       true,
                       libraryMediaEngine(),
                       [&](const QString& sentence) {
                           ++messages;
                           out << "message " << sentence << '\n';
                           out.flush();
                       },
                       [&err](const QString& sentence) { err << sentence << '\n'; },
                       {},
                       [](const ShelfEditRequest&) {}});
    live.recording().adoptLeftoverWorkspaces(live.saveLocation().folderURL());
    // A driver waits for "ready" on stderr before it moves the pointer or presses keys.
    announceWhenShown(live.areaPicker(), err);
    announceWhenShown(live.windowPicker().selector(), err);

    waitBlocking(runAction(live.coordinator(), live.shelf(), *action, stopAfter));
    waitBlocking(live.stop());

    int published = 0;
    for (const ShelfItem& item : live.shelf().items()) {
        if (!item.writing) {
            ++published;
            out << "published " << item.artifact.fileName() << '\n';
        }
    }
    out.flush();
    if (published > 0) {
        return 0;
    }
    return messages > 0 ? 1 : 3;
}

const Registration registration{QStringLiteral("session"),
                                {QStringLiteral("session screen|area|window|videoScreen|videoArea "
                                                "[--stop-after S]"),
                                 run}};
const bool opensWidgets = widgetCommands().insert(QStringLiteral("session")).second;

} // namespace
} // namespace vimble::devtool::session_command
