/*
 * Drives the recording controller through failure paths and checks what remains afterwards: the
 * controller's state, the single generic failure message, the workspace kept as the only recovery
 * folder, and any files a test planted. Each test triggers the fake stream and writer reports
 * itself and then settles, so every order of events is chosen explicitly. FailureLog captures the
 * failure warnings for one test's lifetime. The parameterised suites reuse the fixture's helpers
 * to plant files and to compute the expected final movie name.
 */
#include "ControllerFixture.h"

#include "support/NamedCase.h"

#include <QMutex>

namespace vimble::test {
namespace {

using Outcome = Result<void, RecordingFault>;

// The failure log's lines while it lives.
class FailureLog {
public:
    // Points the static sink at this log before installing the handler, because the capture-less
    // lambda cannot reach this object. Only warnings starting with "Recording failed" are stored;
    // the handler does not pass any message on to the previous handler.
    FailureLog() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg && text.startsWith(QStringLiteral("Recording failed"))) {
                    s_lines->push_back(text.toStdString());
                }
            });
    }
    // Restores the earlier handler before clearing the sink, so the lambda is never called while
    // s_lines is null.
    ~FailureLog() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    [[nodiscard]] const std::vector<std::string>& lines() const { return m_lines; }

private:
    // Shared by the handler and the live log, so only one FailureLog may exist at a time; a second
    // would take over the sink.
    static inline std::vector<std::string>* s_lines = nullptr;
    std::vector<std::string> m_lines;
    QtMessageHandler m_previous = nullptr;
};

class RecordingFailureTest : public ControllerFixture {
public:
    // Session ID without braces, uppercased, first eight characters, placed between a fixed prefix
    // and ".mp4". For example, an ID starting 1a2b3c4d- gives prefix + "1A2B3C4D.mp4".
    QString finalName() const {
        const QString session =
            controller->machine().sessionID()->rawValue.toString(QUuid::WithoutBraces).toUpper();
        return QStringLiteral("Vimble 2026-03-07T091504 ") + session.left(8) +
               QStringLiteral(".mp4");
    }
    static void plant(const QString& path, const QByteArray& bytes = "mine") {
        QFile file(path);
        // NewOnly makes the assertion fail if anything already exists at path, so planting never
        // overwrites. The "mine" contents are what later checks compare against.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        file.write(bytes);
    }
    static QByteArray contents(const QString& path) {
        QFile file(path);
        // Returns a marker instead of failing on an unopenable file, so a comparison with "mine"
        // fails and shows a readable value.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    // The workspace was kept: listed once, with its segment files (and whatever else is named).
    void expectKept(const QString& workspace, QStringList alsoThere = {}) {
        EXPECT_EQ(controller->recoveryFolders(), QList<QUrl>{QUrl::fromLocalFile(workspace)});
        QStringList entries = folderEntries(workspace);
        // Each named extra must be present; removing it leaves only the segment files for the
        // checks below.
        for (const QString& name : alsoThere) {
            EXPECT_TRUE(entries.removeOne(name)) << name.toStdString();
        }
        // At least one segment must remain, and every remaining entry must be an .mp4.
        EXPECT_FALSE(entries.isEmpty());
        for (const QString& name : entries) {
            EXPECT_TRUE(name.endsWith(QStringLiteral(".mp4"))) << name.toStdString();
        }
    }
};

// The writer's failure arrives both through the segment and through the waiting pause, yet the
// session fails only once: one message, one log line, and one front/close of the panel.
TEST_F(RecordingFailureTest, OneSessionFailsOnceWhateverReportsIt) {
    FailureLog log;
    record();
    const QString workspace = workspacePath();
    clock.advance(3s);
    pause();
    // The writer fails while the pause waits for it: the segment reports it, the pause too.
    writer().reportFailed({ScreenStreamErrorCode::mediaFailed, QStringLiteral("disk")});
    settle();
    EXPECT_EQ(controller->machine().state().kind(), RecordingState::Kind::failed);
    EXPECT_EQ(failures, std::vector<QString>{genericFailureMessage()});
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Recording failed: ScreenStreamError code 6"});
    expectKept(workspace);
    EXPECT_EQ(panelLog, (std::vector<std::string>{"front", "close"}));
    // The stream is stopped behind the failure; nothing is removed.
    EXPECT_EQ(stream().stopCalls, 1);
    // Completing the stop must not remove the kept workspace.
    completeStops();
    expectKept(workspace);
    clock.advance(5s);
    // Elapsed time stays at the 3s recorded before the failure; the 5s after it are not counted.
    EXPECT_EQ(controller->elapsed(), 3s);
    // A stop afterwards has nothing to finish.
    auto stopped = stop();
    ASSERT_TRUE(stopped.isFinished());
    EXPECT_EQ(resultOf(stopped.result()), std::nullopt);
}

// A stream stop with reason error fails the recording, detaches the writers and keeps the
// workspace.
TEST_F(RecordingFailureTest, StreamErrorKeepsTheRecordedFiles) {
    record();
    const QString workspace = workspacePath();
    stream().reportStop({ScreenStreamStopReason::error, {}});
    settle();
    EXPECT_EQ(message(), genericFailureMessage().toStdString());
    EXPECT_TRUE(stream().attached.empty());
    expectKept(workspace);
}

TEST_F(RecordingFailureTest, OutsideStopFinishesTheRecordingOfItsOwnSessionOnly) {
    record();
    // Keeps the first stream so it can send reports after a new recording replaces it.
    std::shared_ptr<FakeScreenStream> first = streams.back();
    first->reportStop({ScreenStreamStopReason::displayLost, {}});
    settle();
    // A display-lost stop ends as finished, not failed, once the writer closes.
    closeWriter();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(stateName(controller->machine().state()), "finished");
    EXPECT_TRUE(failures.empty());

    // A late report of the first stream does not touch the next recording.
    record();
    // Late reports from the old stream, even an error, must not affect the new session.
    first->reportStop({ScreenStreamStopReason::displayLost, {}});
    first->reportStop({ScreenStreamStopReason::error, {}});
    settle();
    EXPECT_EQ(stateName(controller->machine().state()), "recording");
    EXPECT_TRUE(failures.empty());
}

TEST_F(RecordingFailureTest, MicrophoneLossFailsOnlyForTheRecordedOneWhileItRuns) {
    // Removing a microphone that is not being recorded is ignored; removing mic-a fails the
    // recording and drops the removal observer.
    record(0, true);
    removals->remove(QStringLiteral("mic-b"));
    EXPECT_EQ(stateName(controller->machine().state()), "recording");
    removals->remove(QStringLiteral("mic-a"));
    EXPECT_EQ(message(), "Recording microphone unavailable");
    EXPECT_EQ(removals->observerCount(), 0);

    // While paused as well.
    record(0, true);
    pause();
    closeWriter();
    removals->remove(QStringLiteral("mic-a"));
    EXPECT_EQ(stateName(controller->machine().state()), "failed");
    EXPECT_EQ(failures.size(), 2u);

    // A resume checks that the microphone is still there.
    record(0, true);
    pause();
    closeWriter();
    // Drops mic-a, the first entry, so the check made on resume no longer finds it.
    audio->list.removeFirst();
    resume();
    EXPECT_EQ(message(), "Recording microphone unavailable");
    EXPECT_EQ(failures.size(), 3u);

    // Once a recording ended nobody listens.
    audio->list.prepend({QStringLiteral("mic-a"), QStringLiteral("A")});
    record(0, true);
    auto stopped = stop();
    closeWriter();
    completeStops();
    EXPECT_EQ(removals->observerCount(), 0);
    removals->remove(QStringLiteral("mic-a"));
    EXPECT_EQ(stateName(controller->machine().state()), "finished");
}

struct UnusableFolderCase {
    const char* name;
    const char* kind; // "missing", "file" or "dangling link"
};

class UnusableSaveFolder : public RecordingFailureTest,
                           public testing::WithParamInterface<UnusableFolderCase> {};

TEST_P(UnusableSaveFolder, StartFailsAndMakesNothing) {
    const QString path = folder.filePath(QStringLiteral("chosen"));
    const std::string kind = GetParam().kind;
    // "missing" needs no set-up: the chosen path is simply left absent.
    if (kind == "file") {
        plant(path);
    } else if (kind == "dangling link") {
        // A link whose target "gone" is never created.
        ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone")), path));
    }
    // Snapshot to prove that the failed start creates nothing in the save folder.
    const QStringList before = saveFolderEntries();
    saveFolder = QUrl::fromLocalFile(path);
    auto started = start();
    ASSERT_TRUE(started.isFinished());
    const Outcome outcome = resultOf(started.result());
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(std::holds_alternative<std::error_code>(outcome.error()));
    EXPECT_EQ(failures, std::vector<QString>{genericFailureMessage()});
    EXPECT_EQ(saveFolderEntries(), before);
    EXPECT_TRUE(controller->recoveryFolders().isEmpty());
    // The failure comes before the stream is asked to start.
    EXPECT_EQ(stream().startCalls, 0);
}

const UnusableFolderCase unusableFolders[] = {
    {"missing", "missing"}, {"a file", "file"}, {"a dangling link", "dangling link"}};
INSTANTIATE_TEST_SUITE_P(Cases, UnusableSaveFolder, testing::ValuesIn(unusableFolders), caseName);

// Something in the way of the joined movie or of its final name.
struct PlantedCase {
    const char* name;
    // atFinalName selects where the file is planted; asLink makes it a symlink to target instead
    // of a file.
    bool atFinalName;
    bool asLink;
};

class PlantedFiles : public RecordingFailureTest,
                     public testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedFiles, AreLeftAloneAndTheWorkspaceIsKept) {
    const PlantedCase& c = GetParam();
    record();
    const QString workspace = workspacePath();
    const QString target = folder.filePath(QStringLiteral("target"));
    plant(target);
    const QString planted = c.atFinalName
                                ? folder.filePath(finalName())
                                : QDir(workspace).filePath(QStringLiteral("assembled.mp4"));
    if (c.asLink) {
        ASSERT_TRUE(QFile::link(target, planted));
    } else {
        plant(planted);
    }
    auto stopped = stop();
    closeWriter();
    completeStops();
    ASSERT_TRUE(stopped.isFinished());
    EXPECT_EQ(resultOf(stopped.result()), std::nullopt);
    EXPECT_EQ(stateName(controller->machine().state()), "failed");
    EXPECT_EQ(failures, std::vector<QString>{genericFailureMessage()});
    EXPECT_TRUE(finished.empty());
    // Neither the planted entry nor the link's target may be overwritten or replaced.
    EXPECT_EQ(contents(planted), QByteArray("mine"));
    EXPECT_EQ(QFileInfo(planted).isSymLink(), c.asLink);
    EXPECT_EQ(contents(target), QByteArray("mine"));
    // assembled.mp4 must be present in all four cases: planted there in two of them, and produced
    // by the join in the two final-name cases.
    expectKept(workspace, {QStringLiteral("assembled.mp4")});
}

const PlantedCase plantedCases[] = {
    {"file as the joined movie", false, false},
    {"link as the joined movie", false, true},
    {"file at the final name", true, false},
    {"link at the final name", true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, PlantedFiles, testing::ValuesIn(plantedCases), caseName);

// A stop that came while the first segment was starting, so that the segment was recorded and
// closed by the stop: a failure after that is an ordinary failure, not a silent hang.
class EarlyStopWithARecordedStretch : public RecordingFailureTest,
                                      public testing::WithParamInterface<PlantedCase> {};

TEST_P(EarlyStopWithARecordedStretch, FailsVisiblyAndAllowsTheNextRecording) {
    const PlantedCase& c = GetParam();
    start();
    const QString workspace = workspacePath();
    stream().completeStart();
    settle();
    // An empty file at the writer's path stands for the recorded stretch on disk.
    QFile file(writer().path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    writer().reportStarted();
    executor.runOne(); // the writer began; the start has not taken it in yet
    if (c.atFinalName) {
        plant(folder.filePath(finalName()));
    } else {
        // Without a planted file, the join itself is made to fail.
        joinFault = RecordingAssemblyError::outputFailure;
    }
    // Calls controller->stop as a task directly, so it is queued while the start is still waiting.
    auto stopped = startTask([this] { return controller->stop(); }, executor);
    settle();
    closeWriter();
    completeStops();
    ASSERT_TRUE(stopped.isFinished());
    EXPECT_EQ(resultOf(stopped.result()), std::nullopt);
    EXPECT_EQ(stateName(controller->machine().state()), "failed");
    EXPECT_EQ(failures, std::vector<QString>{genericFailureMessage()});
    EXPECT_EQ(panelLog, (std::vector<std::string>{"front", "close"}));
    expectKept(workspace,
               c.atFinalName ? QStringList{QStringLiteral("assembled.mp4")} : QStringList{});

    // With the fault cleared, a new recording must open a second stream; the failure does not
    // block the next recording.
    joinFault.reset();
    record();
    EXPECT_EQ(streams.size(), 2u);
}

const PlantedCase earlyStopCases[] = {
    {"join fails", false, false},
    {"final name taken", true, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, EarlyStopWithARecordedStretch, testing::ValuesIn(earlyStopCases),
                         caseName);

} // namespace
} // namespace vimble::test
