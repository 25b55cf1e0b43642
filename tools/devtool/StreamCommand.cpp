// stream record DIR --seconds A[,B...] [--gap S] [--screen ID | --rect X,Y,W,H] [--fps N]
// [--no-cursor] [--clicks] [--mic SOURCE|default]: one screen stream, one segment per length.

#include "DevCommand.h"

#include "Platform/Async/WorkerThread.h"
#include "Platform/Files/PlatformFiles.h"
#include "Platform/Media/LibraryMediaEngine.h"
#include "Platform/ScreenStream/X11ScreenStream.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/XcbConnection.h"

#include <QDir>

extern "C" {
#include <libavutil/log.h>
}

#include <chrono>
#include <optional>

namespace vimble::devtool::stream_command {
namespace {

// What the stream's threads report, for this thread to wait on.
struct Events {
    // Count of segment finish reports. Segment N has finished once this exceeds N, because
    // segments are added one at a time in order.
    int started = 0;
    int finished = 0;
    // Text of a writer failure, as "code detail". Once it is set, the segment loop stops at its
    // next check.
    std::optional<QString> failure;
    // Set by the stream's stop handler. Its presence ends both the gap waits and the segment
    // waits.
    std::optional<ScreenStreamStop> stop;
    // Microphone names waiting to be printed. printRemovals empties this list.
    QStringList removedMicrophones;
};

// Reads exactly four comma-separated integers. For example, "10,20,640,480" gives a 640 by 480
// rectangle at 10,20, while three parts or a non-integer part gives none.
std::optional<QRect> parseRect(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

// Returns 2 for unusable arguments, and 1 when the display, folder or stream cannot be used, a
// segment fails or the stream stops. Otherwise it returns 0.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.value(0) != QLatin1String("record") || args.size() < 2) {
        return 2;
    }
    const QString folder = args[1];
    QList<double> lengths;
    double gapS = 1;
    std::optional<std::uint32_t> screenId;
    std::optional<QRect> rect;
    ScreenStreamConfiguration config;
    // Options may come in any order. value() yields an empty string past the end, so an option
    // missing its value fails its own parse.
    for (int i = 2; i < args.size(); ++i) {
        const QString& option = args[i];
        const QString value = args.value(i + 1);
        bool ok = true;
        if (option == QLatin1String("--seconds")) {
            // Each length must parse and be positive. For example, "2,0.5" gives two segments,
            // while "2,0" or "2,,3" rejects the command.
            for (const QString& part : value.split(QLatin1Char(','))) {
                lengths << part.toDouble(&ok);
                if (!ok || lengths.last() <= 0) {
                    return 2;
                }
            }
            ++i;
        } else if (option == QLatin1String("--gap")) {
            gapS = value.toDouble(&ok);
            ++i;
        } else if (option == QLatin1String("--screen")) {
            screenId = value.toUInt(&ok);
            ++i;
        } else if (option == QLatin1String("--rect")) {
            rect = parseRect(value);
            ok = rect.has_value();
            ++i;
        } else if (option == QLatin1String("--fps")) {
            config.framesPerSecond = value.toInt(&ok);
            ++i;
        } else if (option == QLatin1String("--no-cursor")) {
            config.showsCursor = false;
        } else if (option == QLatin1String("--clicks")) {
            config.showsClicks = true;
        } else if (option == QLatin1String("--mic")) {
            // "default" is stored as a null string, and an empty value fails just below.
            config.microphone = value == QLatin1String("default") ? QString() : value;
            ok = !value.isEmpty();
            ++i;
        } else {
            ok = false;
        }
        if (!ok) {
            return 2;
        }
    }
    // A screen and a rectangle together are refused, since the rectangle already picks its screen.
    if (lengths.isEmpty() || gapS < 0 || (screenId && rect)) {
        return 2;
    }
    // The encoder's chatter would bury the lines this command prints.
    av_log_set_level(AV_LOG_ERROR);

    // The display and rectangle: a screen whole, or the screen that holds the rectangle.
    {
        auto connection = XcbConnection::open();
        if (!connection) {
            err << "stream: cannot open the display\n";
            return 1;
        }
        const QList<X11Screen> screens = X11Screens(*connection).screens();
        for (const X11Screen& screen : screens) {
            // An explicit screen wins, then the screen holding the rectangle's top-left corner,
            // then the primary screen. The first screen that matches is used.
            const bool chosen = screenId ? screen.displayId == *screenId
                                : rect   ? screen.geometry.contains(rect->topLeft())
                                         : screen.primary;
            if (chosen) {
                config.displayId = screen.displayId;
                config.rect = rect ? *rect : screen.geometry;
                break;
            }
        }
        // A displayId of 0 here is taken as no screen having matched.
        if (config.displayId == 0) {
            // Nothing to take the area from: the stream itself says the screen is unknown.
            config.displayId = screenId.value_or(0);
            config.rect = rect.value_or(QRect(0, 0, 2, 2));
        }
        // The output size equals the captured area's size.
        config.outputSize = config.rect.size();
    }
    if (!QDir().mkpath(folder)) {
        err << "stream: cannot make " << folder << '\n';
        return 1;
    }
    const files::UniqueFd folderFd = files::openFolder(files::encodedPath(folder));
    if (!folderFd.isValid()) {
        err << "stream: cannot open " << folder << '\n';
        return 1;
    }

    Guarded<Events> events;
    X11ScreenStream stream(libraryMediaEngine(), config);
    stream.setStopHandler(
        [&events](ScreenStreamStop stop) { events.with([&](Events& e) { e.stop = stop; }); });
    stream.setMicrophoneRemovedHandler([&events](const QString& name) {
        events.with([&](Events& e) { e.removedMicrophones << name; });
    });
    // Takes the pending names out under the guard and prints them outside it, so each removal is
    // printed once.
    const auto printRemovals = [&] {
        const QStringList removed =
            events.with([](Events& e) { return std::exchange(e.removedMicrophones, {}); });
        for (const QString& name : removed) {
            out << "removed " << name << '\n';
        }
        out.flush();
    };
    // Prints and returns true only once the stream has stopped on its own. Errors print as "failed
    // CODE" and other reasons as "stopped REASON".
    const auto stopped = [&]() -> bool {
        const auto stop = events.with([](Events& e) { return e.stop; });
        if (!stop) {
            return false;
        }
        printRemovals();
        if (stop->reason == ScreenStreamStopReason::error) {
            out << "failed " << rawValue(stop->error.code) << '\n';
        } else {
            out << "stopped " << rawValue(stop->reason) << '\n';
        }
        return true;
    };

    std::optional<Result<void, ScreenStreamError>> startResult;
    stream.startCapture([&events, &startResult](Result<void, ScreenStreamError> result) {
        // Written inside with(), so the waiting thread reads it under the same guard.
        events.with([&](Events&) { startResult = result; });
    });
    events.waitUntil([&](Events&) { return startResult.has_value(); }, [](Events&) {});
    if (!*startResult) {
        err << "stream: " << rawValue(startResult->error().code) << ' '
            << startResult->error().detail << '\n';
        return 1;
    }

    // Sleeps in slices of at most 20 ms so that a stop ends the wait quickly. It returns false on
    // a stop and true once the span has passed.
    const auto waitFor = [&](std::chrono::nanoseconds span) {
        const auto deadline = BootClock::now() + span;
        while (BootClock::now() < deadline) {
            sleepUntilBlocking(
                std::min(deadline, BootClock::now() + std::chrono::milliseconds(20)));
            if (events.with([](Events& e) { return e.stop.has_value(); })) {
                return false;
            }
        }
        return true;
    };
    int status = 0;
    for (int index = 0; index < lengths.size(); ++index) {
        // The gap comes before every segment but the first. For example, --gap 1.5 waits
        // 1,500,000,000 ns.
        if (index > 0 && !waitFor(std::chrono::nanoseconds(qint64(gapS * 1e9)))) {
            break;
        }
        // Segments are written into the folder as 0.mp4, 1.mp4 and so on.
        const QByteArray name = QByteArray::number(index) + ".mp4";
        SegmentWriterReports reports;
        reports.started = [&events] { events.with([](Events& e) { ++e.started; }); };
        reports.finished = [&events] { events.with([](Events& e) { ++e.finished; }); };
        reports.failed = [&events](ScreenStreamError error) {
            events.with([&](Events& e) { e.failure = rawValue(error.code) + ' ' + error.detail; });
        };
        const auto writer = stream.makeSegmentWriter(folderFd.get(), name, reports);
        // The length in the stream's ticks: exact however late this thread wakes.
        auto& ours = static_cast<X11SegmentWriter&>(*writer);
        // Whole frames at the configured rate, with a minimum of one. For example, 2.5 s at 30 fps
        // gives 75 ticks, while 0.01 s gives qRound64(0.3) = 0, which is raised to 1.
        ours.limitTicks(std::max<qint64>(1, qRound64(lengths[index] * config.framesPerSecond)));
        if (auto added = stream.addSegmentWriter(writer); !added) {
            out << "failed " << rawValue(added.error().code) << '\n';
            status = 1;
            break;
        }
        // Waits for this segment's finish, a failure or a stop. A false result is treated below as
        // the stream having stopped.
        const bool ran = events.waitUntil(
            [index](Events& e) { return e.finished > index || e.failure || e.stop; },
            [](Events& e) { return !e.stop.has_value(); });
        (void)stream.removeSegmentWriter(writer);
        if (!ran) {
            // The stream ended the segment as it stopped; its finish report follows.
            events.waitUntil([index](Events& e) { return e.finished > index || e.failure; },
                             [](Events&) {});
        }
        // A failure from this or an earlier segment ends the loop with status 1 before the segment
        // line is printed.
        if (const auto failure = events.with([](Events& e) { return e.failure; })) {
            out << "failed " << *failure << '\n';
            status = 1;
            break;
        }
        out << "segment " << index << " frames " << ours.frames() << '\n';
        out.flush();
        printRemovals();
        // After a stop, no further segment is started.
        if (!ran) {
            break;
        }
    }
    // A stream that stopped by itself counts as a failure. Otherwise this command stops it,
    // without waiting for the stop to complete.
    if (stopped()) {
        status = 1;
    } else {
        stream.stopCapture([](Result<void, ScreenStreamError>) {});
        printRemovals();
    }
    // The dropped-frame count is printed on every path that reaches here.
    out << "dropped " << stream.droppedFrames() << '\n';
    return status;
}

const Registration registration{
    QStringLiteral("stream"),
    {QStringLiteral("stream record DIR --seconds A[,B...] [--gap S] [--screen ID | --rect "
                    "X,Y,W,H] [--fps N] [--no-cursor] [--clicks] [--mic SOURCE|default]"),
     run}};

} // namespace
} // namespace vimble::devtool::stream_command
