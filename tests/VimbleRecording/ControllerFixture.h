/*
 * Builds a RecordingController over fake screen content, microphones, streams and a fake join. A
 * manual executor and a fake clock drive all of them, so a test decides exactly when each
 * asynchronous step runs. The start, stop, pause and resume helpers launch the controller's
 * coroutine on the executor, settle it and hand back the task for inspection. beginWriting,
 * beginRecording, closeWriter and completeStops then play the stream's side of the exchange. What
 * the controller produces collects in member vectors for the tests to compare, and the destructor
 * drains whatever a test left pending before the controller goes.
 */
#pragma once

#include "Platform/Async/EventLoop.h"
#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Pulse/FakeAudioSources.h"
#include "Platform/Pulse/FakeMicrophoneRemovals.h"
#include "Platform/ScreenStream/FakeScreenStream.h"
#include "Platform/ScreenStream/FakeShareableContent.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimblePlatform/FakeMicrophoneAccess.h"
#include "VimbleRecording/RecordingController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vimble::test {

using namespace std::chrono_literals;

// The controls as the controller drives them: what it asked of them, in order.
class LoggingPanel final : public RecordingControlsPanel {
public:
    // The log is held by reference and must outlive the panel; the fixture's panelLog is declared
    // before controller, so it is destroyed after any panel the controller owns.
    explicit LoggingPanel(std::vector<std::string>& log)
        : m_log(log) {}
    void orderFront() override { m_log.push_back("front"); }
    void close() override { m_log.push_back("close"); }

private:
    std::vector<std::string>& m_log;
};

// Gives the raw kind name, plus the seconds left when the state carries a countdown: a countdown
// at three gives "countingDown 3", recording gives "recording".
inline std::string stateName(const RecordingState& state) {
    std::string name = rawValue(state.kind()).toStdString();
    if (const auto count = state.countdownSeconds()) {
        name += " " + std::to_string(*count);
    }
    return name;
}

// A RecordingError is named by its raw value; any other fault by its domain and code joined with a
// space.
inline std::string faultName(const RecordingFault& fault) {
    if (const auto* error = std::get_if<RecordingError>(&fault)) {
        return rawValue(*error).toStdString();
    }
    return faultDomain(fault).toStdString() + " " + std::to_string(faultCode(fault));
}

// A controller over fake content, microphones, streams and joins, on a manual executor and a fake
// clock, recording into a temporary save folder. Segment files are made by the test as a writer
// reports its start, so that the files on disk are what a real stream leaves.
class ControllerFixture : public testing::Test {
public: // the case tables act on the fixture
    static constexpr std::uint32_t displayId = 42;

    ControllerFixture() {
        display.displayId = displayId;
        display.name = QStringLiteral("DP-1");
        // The display starts at x 1280, so areas given relative to it come out shifted by 1280 in
        // root pixels.
        display.geometry = QRect(1280, 0, 1280, 800);
        display.availableGeometry = display.geometry;
        display.primary = true;
        // The content lists this test process's own pid, which start waits to see, and window
        // 7001, which the tests expect in the excluded windows.
        content->answers.push_back(ShareableContent{{display}, {std::int64_t(::getpid())}, {7001}});
        audio->list = {{QStringLiteral("mic-a"), QStringLiteral("A")},
                       {QStringLiteral("mic-b"), QStringLiteral("B")}};
        audio->defaultId = QStringLiteral("mic-a");

        // Tests may replace saveFolder before calling start; the controller is given it on each
        // start.
        saveFolder = QUrl::fromLocalFile(folder.path());
        controller = std::make_unique<RecordingController>(services());
        controller->setOnFinished([this](const QUrl& movie) { finished.push_back(movie); });
        controller->setOnFailure([this](const QString& message) { failures.push_back(message); });
        // Only changes of state name are recorded, each with its offset from the latest start:
        // three countdown ticks come out at 0 s, 1 s and 2 s, and a repeated state adds nothing.
        QObject::connect(controller.get(), &RecordingControlling::machineChanged,
                         [this](const RecordingMachine& machine) {
                             const std::string name = stateName(machine.state());
                             if (states.empty() || states.back().first != name) {
                                 states.emplace_back(name, clock.now() - startedAt);
                             }
                         });
    }

    ~ControllerFixture() override {
        // What the test left waiting ends as it would for real, while the controller is still
        // there to hear it: a real stream answers every start and stop, and reports that never
        // come run out of time. Then the controller's own cancellations are delivered. No task
        // is left suspended holding what it reads.
        settle();
        // At most ten rounds; answered starts at 1 so one round always runs, and the loop stops
        // after a round in which no start, stop or sleeper was answered.
        for (int round = 0, answered = 1; answered != 0 && round < 10; ++round) {
            answered = 0;
            for (const auto& s : streams) {
                while (!s->pendingStarts.empty()) {
                    s->completeStart();
                    answered = 1;
                }
                while (!s->pendingStops.empty()) {
                    s->completeStop();
                    answered = 1;
                }
            }
            settle();
            if (clock.sleeperCount() > 0) {
                // A minute is enough to wake any sleeper the controller left on the fake clock.
                clock.advance(std::chrono::minutes(1));
                answered = 1;
            }
        }
        // The controller is destroyed while the fakes it was given still exist, and the final
        // settle delivers the cancellations its destruction queues.
        controller.reset();
        settle();
    }

    // Services over this fixture's fakes.
    RecordingServices services() {
        RecordingServices s;
        s.content = content;
        s.microphoneAccess = access;
        s.audioSources = audio;
        s.microphoneRemovals = removals;
        // Each stream the controller makes is recorded with its configuration, so streams.back()
        // is always the newest and configurations line up with streams by index.
        s.makeStream = [this](const ScreenStreamConfiguration& configuration) {
            configurations.push_back(configuration);
            streams.push_back(std::make_shared<FakeScreenStream>());
            return streams.back();
        };
        s.assemble = [this](int folderFd, QList<QByteArray> segments, QByteArray output) {
            return join(folderFd, std::move(segments), std::move(output));
        };
        // Every panel, for any recording, logs into the same panelLog.
        s.makeControls = [this](RecordingControlling&, std::uint32_t) {
            return std::make_unique<LoggingPanel>(panelLog);
        };
        s.clock = &clock;
        s.executor = &executor;
        // A fixed instant, so the movie's name can be predicted by the tests.
        s.currentTime = [] { return QDateTime(QDate(2026, 3, 7), QTime(9, 15, 4), Qt::UTC); };
        s.defaults = &defaults;
        return s;
    }

    // Writes the segments' names into the output, in the folder it is given; records where the
    // segments really are.
    QCoro::Task<AssemblyResult> join(int folderFd, QList<QByteArray> segments, QByteArray output) {
        // The path is read from the descriptor itself, so the recorded URLs show where the
        // segments really are even if the folder was renamed; with no path the URLs start at "/".
        const auto folderPath = files::currentPath(folderFd);
        QList<QUrl> where;
        for (const QByteArray& segment : segments) {
            where.append(QUrl::fromLocalFile((folderPath ? *folderPath : QString()) +
                                             QLatin1Char('/') + QString::fromUtf8(segment)));
        }
        joins.push_back(where);
        // The join is recorded before a set fault is returned, so failing cases can still check
        // which segments were asked for.
        if (joinFault) {
            co_return *joinFault;
        }
        // O_EXCL makes an existing output fail with a MediaError carrying the negated errno, and
        // O_NOFOLLOW refuses a link standing at the output name.
        const int fd = ::openat(folderFd, output.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            co_return MediaError{-errno, QStringLiteral("exists")};
        }
        // The output holds one segment name per line, in the order the segments were given.
        for (const QByteArray& segment : segments) {
            const QByteArray line = segment + '\n';
            (void)!::write(fd, line.constData(), size_t(line.size()));
        }
        ::close(fd);
        co_return AssemblyResult();
    }

    // Runs queued work until none is left; tasks waiting on the clock or on a fake stream's answer
    // stay suspended.
    void settle() { executor.runUntilIdle(); }

    TaskHandle<Result<void, RecordingFault>> start(int countdown = 0, bool microphone = false,
                                                   std::optional<QRectF> area = std::nullopt,
                                                   std::uint32_t display = displayId) {
        // startedAt is reset so the offsets in states count from this start.
        startedAt = clock.now();
        auto body = [this, countdown, microphone, area, display] {
            return controller->start(display, area, microphone, countdown, saveFolder);
        };
        auto task = startTask(std::move(body), executor);
        settle();
        return task;
    }
    TaskHandle<std::optional<QUrl>> stop() {
        auto task = startTask([this] { return controller->stop(); }, executor);
        settle();
        return task;
    }
    TaskHandle<> pause() {
        auto task = startTask([this] { return controller->pause(); }, executor);
        settle();
        return task;
    }
    TaskHandle<> resume() {
        auto task = startTask([this] { return controller->resume(); }, executor);
        settle();
        return task;
    }

    // Both need a stream (and for writer, a writer) to exist already; they always act on the
    // newest.
    FakeScreenStream& stream() { return *streams.back(); }
    FakeSegmentWriter& writer() { return *stream().writers.back(); }

    // The newest writer's file appears and its first frame is reported.
    void beginWriting() {
        QFile file(writer().path());
        // NewOnly makes the check fail if the writer's file already exists; the file is written
        // before reportStarted so it is on disk when the controller hears of the start.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        file.write("frames");
        file.close();
        writer().reportStarted();
        settle();
    }
    // The stream starts and the first segment writes.
    void beginRecording() {
        stream().completeStart();
        settle();
        beginWriting();
    }
    void closeWriter() {
        writer().reportFinished();
        settle();
    }
    void completeStops() {
        // Answering one stop may queue another, so the loop settles after each and ends only when
        // none is pending.
        while (!stream().pendingStops.empty()) {
            stream().completeStop();
            settle();
        }
    }
    // A recording that writes its first segment.
    void record(int countdown = 0, bool microphone = false) {
        start(countdown, microphone);
        // Advancing by the countdown ends it; with zero nothing moves.
        clock.advance(std::chrono::seconds(countdown));
        beginRecording();
        ASSERT_EQ(stateName(controller->machine().state()), "recording");
    }

    QString workspacePath() const {
        // The workspace is ".Vimble-" followed by the session's UUID in upper case without braces;
        // it needs a session to exist.
        return folder.filePath(
            QStringLiteral(".Vimble-") +
            controller->machine().sessionID()->rawValue.toString(QUuid::WithoutBraces).toUpper());
    }
    // The save folder's entries, hidden ones included, sorted.
    QStringList folderEntries(const QString& path) const {
        return QDir(path).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList saveFolderEntries() const { return folderEntries(folder.path()); }
    static int modeOf(const QString& path) {
        struct stat info {};
        // lstat reports a link itself rather than its target; -1 means nothing is at the path.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            return -1;
        }
        // Keeps the permission bits together with setuid, setgid and sticky.
        return int(info.st_mode & 07777);
    }
    std::string message() const {
        // "(none)" stands for no error message, so comparisons print readably.
        return controller->errorMessage().value_or(QStringLiteral("(none)")).toStdString();
    }

    QTemporaryDir folder;
    QUrl saveFolder;
    ManualExecutor executor;
    // The clock is built on the executor, so the executor must be declared first.
    FakeContinuousClock clock{executor};
    // Declared after the clock, which it reads.
    ContinuousInstant startedAt = clock.now();
    X11Screen display;
    std::shared_ptr<FakeShareableContent> content = std::make_shared<FakeShareableContent>();
    std::shared_ptr<FakeMicrophoneAccess> access = std::make_shared<FakeMicrophoneAccess>();
    std::shared_ptr<FakeAudioSources> audio = std::make_shared<FakeAudioSources>();
    std::shared_ptr<FakeMicrophoneRemovals> removals = std::make_shared<FakeMicrophoneRemovals>();
    InMemoryUserDefaults defaults;
    std::vector<ScreenStreamConfiguration> configurations;
    std::vector<std::shared_ptr<FakeScreenStream>> streams;
    std::vector<QList<QUrl>> joins;
    // When set, every join records its segments and then returns this failure.
    std::optional<AssemblyFailure> joinFault;
    std::vector<std::string> panelLog;
    // State names paired with the time since the latest start, in the order they were first
    // entered.
    std::vector<std::pair<std::string, ContinuousDuration>> states;
    std::vector<QUrl> finished;
    std::vector<QString> failures;
    std::unique_ptr<RecordingController> controller;
};

} // namespace vimble::test
