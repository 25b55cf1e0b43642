// record --folder DIR [--screen ID] [--area X,Y,W,H] [--countdown N] [--mic [--mic-id NAME]]
// [--no-clicks] [--no-controls]: one recording through the recording controller, steered by
// "pause", "resume" and "stop" lines on stdin. record recovery --folder DIR: the leftover
// workspaces a controller adopts at launch.

#include "DevCommand.h"

#include "Platform/Async/TaskHandle.h"
#include "Platform/Media/LibraryMediaEngine.h"
#include "Platform/Storage/FileUserDefaults.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/XcbConnection.h"
#include "VimbleRecording/RecordingController.h"
#include "VimbleRecording/RecordingControls.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>

extern "C" {
#include <libavutil/log.h>
}

#include <unistd.h>

namespace vimble::devtool::record_command {
namespace {

// Filled by parse. An unset screen means the primary X screen, and microphoneId is accepted only
// together with microphone.
struct Options {
    QString folder;
    std::optional<std::uint32_t> screen;
    std::optional<QRectF> area;
    int countdown = 0;
    bool microphone = false;
    std::optional<QString> microphoneId;
    bool clicks = true;
    bool controls = true;
};

// Expects exactly four comma-separated numbers X,Y,W,H, so "10,20,640,480" gives a 640 by 480
// rectangle at 10,20. A wrong count or any non-number gives nullopt.
std::optional<QRectF> parseArea(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    return QRectF(v[0], v[1], v[2], v[3]);
}

// Flags that take a value consume the next argument. Such a flag placed last, an unknown argument
// or a bad number fails the whole parse. A repeated flag keeps its last value. The folder is
// required, and --mic-id without --mic is refused.
std::optional<Options> parse(const QStringList& args) {
    Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        const bool hasValue = i + 1 < args.size();
        // QStringList::value past the end gives an empty string, so reading ahead is harmless when
        // hasValue is false.
        const QString value = args.value(i + 1);
        bool ok = true;
        if (option == QLatin1String("--folder") && hasValue) {
            options.folder = value;
            ++i;
        } else if (option == QLatin1String("--screen") && hasValue) {
            options.screen = value.toUInt(&ok);
            ++i;
        } else if (option == QLatin1String("--area") && hasValue) {
            options.area = parseArea(value);
            ok = options.area.has_value();
            ++i;
        } else if (option == QLatin1String("--countdown") && hasValue) {
            options.countdown = value.toInt(&ok);
            ++i;
        } else if (option == QLatin1String("--mic")) {
            options.microphone = true;
        } else if (option == QLatin1String("--mic-id") && hasValue) {
            options.microphoneId = value;
            ++i;
        } else if (option == QLatin1String("--no-clicks")) {
            options.clicks = false;
        } else if (option == QLatin1String("--no-controls")) {
            options.controls = false;
        } else {
            ok = false;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    if (options.folder.isEmpty() || (options.microphoneId && !options.microphone)) {
        return std::nullopt;
    }
    return options;
}

QUrl folderUrl(const QString& folder) {
    // A relative folder resolves against the current directory.
    return QUrl::fromLocalFile(QDir(folder).absolutePath());
}

// Shares parse with record, so other recording flags are accepted here but only the folder is
// used. After adopting, it prints each folder the controller reports, one per line, and returns 0;
// bad options return 2.
int recovery(const QStringList& args, QTextStream& out) {
    const auto options = parse(args);
    if (!options) {
        return 2;
    }
    RecordingController controller(RecordingServices::live(libraryMediaEngine()));
    controller.adoptLeftoverWorkspaces(folderUrl(options->folder));
    for (const QUrl& folder : controller.recoveryFolders()) {
        out << folder.toLocalFile() << '\n';
    }
    return 0;
}

// Gives the kind's raw text, with the countdown seconds appended when the state carries them.
std::string stateText(const RecordingState& state) {
    std::string text = rawValue(state.kind()).toStdString();
    if (const auto count = state.countdownSeconds()) {
        text += ' ' + std::to_string(*count);
    }
    return text;
}

// Runs two event loops: the first until the recording has ended and no stop is outstanding, the
// second until the controller has settled. Returns 1 only when the failure callback ran.
int record(const Options& options, QTextStream& out, QTextStream& err) {
    // The encoder's chatter would bury the lines this command prints.
    av_log_set_level(AV_LOG_ERROR);
    std::uint32_t displayId = options.screen.value_or(0);
    // With several primary screens the last one wins; with none, display 0 is used.
    if (!options.screen) {
        auto connection = XcbConnection::fromApplication();
        if (!connection) {
            err << "record: no X display\n";
            return 1;
        }
        for (const X11Screen& screen : X11Screens(*connection).screens()) {
            if (screen.primary) {
                displayId = screen.displayId;
            }
        }
    }

    const auto print = [&out](const QString& line) {
        out << line << '\n';
        out.flush();
    };
    RecordingControlsFactory controls;
    std::unique_ptr<FileUserDefaults> defaults;
    // Controls need the app's user defaults; each frame they report is printed as a "controls
    // X,Y,W,H" line.
    if (options.controls) {
        defaults = FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain));
        if (!defaults) {
            err << "record: cannot open the user defaults\n";
            return 1;
        }
        controls = RecordingControls::factory(*defaults, [print](const QRect& frame) {
            print(QStringLiteral("controls %1,%2,%3,%4")
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(frame.width())
                      .arg(frame.height()));
        });
    }
    RecordingController controller(
        RecordingServices::live(libraryMediaEngine(), std::move(controls)));
    controller.setShowClicks(options.clicks);
    if (options.microphoneId) {
        controller.setSelectedMicrophoneID(options.microphoneId);
    }
    std::string lastState;
    QObject::connect(&controller, &RecordingControlling::machineChanged,
                     [&](const RecordingMachine& machine) {
                         const std::string state = stateText(machine.state());
                         // machineChanged can repeat the same state, so only a change in the
                         // printed text produces a line.
                         if (state != lastState) {
                             lastState = state;
                             print(QStringLiteral("state ") + QString::fromStdString(state));
                         }
                     });
    // Held until both loops are done, so the finished or failed line comes after every state and
    // stop line.
    std::optional<QString> ending;
    bool failed = false;
    controller.setOnFinished(
        [&](const QUrl& movie) { ending = QStringLiteral("finished ") + movie.toLocalFile(); });
    controller.setOnFailure([&](const QString& message) {
        ending = QStringLiteral("failed ") + message;
        failed = true;
    });

    // Counts stops still awaiting an answer; endIfDone waits for zero so that each "stop" line is
    // printed before the loop ends.
    int stopsAnswering = 0;
    bool stopSent = false;
    bool started = false;
    // Quits the first loop only after start has returned and the state is finished or failed. It
    // runs on every machine change, after start and after each stop.
    const auto endIfDone = [&] {
        const RecordingState::Kind kind = controller.machine().state().kind();
        const bool ended = started && (kind == RecordingState::Kind::finished ||
                                       kind == RecordingState::Kind::failed);
        if (ended && stopsAnswering == 0) {
            QCoreApplication::exit(0);
        }
    };
    // Holds the handle of every task started here until record returns.
    std::vector<TaskHandle<>> tasks;
    const auto sendStop = [&] {
        // Marks that a stop went out, so end of input later sends no second one; explicit "stop"
        // lines each send their own.
        stopSent = true;
        ++stopsAnswering;
        auto stopping = [&]() -> QCoro::Task<> {
            const std::optional<QUrl> movie = co_await controller.stop();
            // Prints the movie's path, or "stop none" when stop gives no movie.
            print(QStringLiteral("stop ") +
                  (movie ? movie->toLocalFile() : QStringLiteral("none")));
            --stopsAnswering;
            endIfDone();
        };
        tasks.push_back(startTask(std::move(stopping)));
    };
    QObject::connect(&controller, &RecordingControlling::machineChanged, [&] { endIfDone(); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        // Reads at most 256 bytes per wakeup, so a line may arrive split over several reads.
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error disables the notifier and stops the recording unless a stop
        // was already sent, so closing stdin ends the session.
        if (got <= 0) {
            input.setEnabled(false);
            if (!stopSent) {
                sendStop();
            }
            return;
        }
        // Only complete lines are handled and the rest waits in pending. Reads of "pau" and then
        // "se\nst" handle "pause" and keep "st".
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "pause") {
                tasks.push_back(startTask([&]() { return controller.pause(); }));
            } else if (line == "resume") {
                tasks.push_back(startTask([&]() { return controller.resume(); }));
            } else if (line == "stop") {
                sendStop();
            } else if (!line.isEmpty()) {
                err << "record: unknown line " << line << '\n';
                err.flush();
            }
        }
    });

    auto starting = [&]() -> QCoro::Task<> {
        (void)co_await controller.start(displayId, options.area, options.microphone,
                                        options.countdown, folderUrl(options.folder));
        // Set only after start returns, so a failed state seen earlier does not quit the loop
        // before start's task has finished.
        started = true;
        endIfDone();
    };
    tasks.push_back(startTask(std::move(starting)));
    QCoreApplication::exec();

    // Nothing may write into a kept workspace once this process is gone.
    auto settling = [&]() -> QCoro::Task<> {
        co_await controller.settled();
        QCoreApplication::exit(0);
    };
    const TaskHandle<> settle = startTask(std::move(settling));
    // A settle that finished at once asked to exit before any loop ran, so the second loop is
    // entered only while settling is still pending.
    if (!settle.isFinished()) {
        QCoreApplication::exec();
    }
    if (ending) {
        print(*ending);
    }
    // Any workspaces the controller still lists for recovery are printed last, one "recovery PATH"
    // line each.
    for (const QUrl& folder : controller.recoveryFolders()) {
        print(QStringLiteral("recovery ") + folder.toLocalFile());
    }
    return failed ? 1 : 0;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    // "record recovery ..." goes to recovery with the remaining arguments; otherwise bad options
    // return 2.
    if (args.value(0) == QLatin1String("recovery")) {
        return recovery(args.mid(1), out);
    }
    const auto options = parse(args);
    if (!options) {
        return 2;
    }
    return record(*options, out, err);
}

const Registration registration{
    QStringLiteral("record"),
    {QStringLiteral("record --folder DIR [--screen ID] [--area X,Y,W,H] [--countdown N] [--mic "
                    "[--mic-id NAME]] [--no-clicks] [--no-controls] | record recovery --folder "
                    "DIR"),
     run}};
// Adds "record" to the set that widgetCommands returns; second tells whether it was newly
// inserted.
const bool opensWidgets = widgetCommands().insert(QStringLiteral("record")).second;

} // namespace
} // namespace vimble::devtool::record_command
