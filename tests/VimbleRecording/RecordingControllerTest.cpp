/*
 * Drives RecordingController through the fixture: each test calls start, pause, resume and stop,
 * answers the stream by hand and advances the fake clock. It then checks the stream configuration,
 * the sequence of states, the elapsed time, the segments joined, the files left in the save folder
 * and the callbacks. Parameterised tables cover how an area in display points becomes root pixels
 * and which microphone is chosen. The remaining tests send stops at awkward moments — countdown,
 * waiting for the application's own process, preparation, right after the first frame, or while
 * pausing — and check what is kept and what is removed.
 */
#include "ControllerFixture.h"

#include "support/NamedCase.h"

#include <QSignalSpy>

namespace vimble::test {
namespace {

using Kind = RecordingState::Kind;
using Outcome = Result<void, RecordingFault>;

class RecordingControllerTest : public ControllerFixture {};

TEST_F(RecordingControllerTest, PausedStretchesStayOutOfTheMovieAndItsTime) {
    record();
    EXPECT_EQ(panelLog, std::vector<std::string>{"front"});
    const QString workspace = workspacePath();
    // The workspace is made readable by its owner only.
    EXPECT_EQ(modeOf(workspace), 0700);
    ASSERT_EQ(configurations.size(), 1u);
    const ScreenStreamConfiguration& configuration = configurations[0];
    EXPECT_EQ(configuration.displayId, displayId);
    EXPECT_EQ(configuration.rect, display.geometry);
    EXPECT_EQ(configuration.outputSize, display.geometry.size());
    EXPECT_EQ(configuration.framesPerSecond, 30);
    EXPECT_TRUE(configuration.showsCursor);
    EXPECT_TRUE(configuration.showsClicks);
    EXPECT_EQ(configuration.microphone, std::nullopt);
    // 7001 is the window the fixture's content lists; it is kept out of the capture.
    EXPECT_EQ(configuration.excludedWindows, QList<std::uint32_t>{7001});

    clock.advance(2s);
    EXPECT_EQ(controller->elapsed(), 2s);
    // Three pauses, three resumes: 2 s + 3 s + 1 s + 4 s recorded, the gaps not.
    for (const auto& [gap, stretch] : {std::pair(5s, 3s), std::pair(2s, 1s), std::pair(7s, 4s)}) {
        pause();
        // A pause takes two steps: "pausing" until the writer reports it has finished, then
        // "paused".
        EXPECT_EQ(stateName(controller->machine().state()), "pausing");
        closeWriter();
        EXPECT_EQ(stateName(controller->machine().state()), "paused");
        const ContinuousDuration atPause = controller->elapsed();
        clock.advance(gap);
        // The gap passes on the clock but not in elapsed.
        EXPECT_EQ(controller->elapsed(), atPause);
        resume();
        // Resuming opens a new writer; beginWriting gives it its file and first frame.
        beginWriting();
        EXPECT_EQ(stateName(controller->machine().state()), "recording");
        clock.advance(stretch);
        EXPECT_EQ(controller->elapsed(), atPause + stretch);
    }

    auto stopped = stop();
    EXPECT_EQ(stateName(controller->machine().state()), "finalizing");
    closeWriter();
    completeStops();
    ASSERT_TRUE(stopped.isFinished());
    const std::optional<QUrl> movie = resultOf(stopped.result());
    EXPECT_EQ(controller->elapsed(), 10s);
    EXPECT_EQ(stateName(controller->machine().state()), "finished");

    // Four segments, numbered by the segments closed before each, joined in recording order.
    ASSERT_EQ(joins.size(), 1u);
    // One segment from the start and one from each of the three resumes.
    ASSERT_EQ(joins[0].size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(joins[0][i].fileName().startsWith(QString::number(i) + QLatin1Char('-')))
            << joins[0][i].fileName().toStdString();
        // Each name is a digit and a dash, a 36-character UUID, and a four-character suffix.
        EXPECT_EQ(joins[0][i].fileName().size(), 2 + 36 + 4);
    }
    const QString session =
        controller->machine().sessionID()->rawValue.toString(QUuid::WithoutBraces).toUpper();
    const QString name =
        QStringLiteral("Vimble 2026-03-07T091504 ") + session.left(8) + QStringLiteral(".mp4");
    ASSERT_TRUE(movie.has_value());
    EXPECT_EQ(*movie, QUrl::fromLocalFile(folder.filePath(name)));
    EXPECT_EQ(finished, std::vector<QUrl>{*movie});
    // After a good join the workspace is gone; only the movie is left.
    EXPECT_EQ(saveFolderEntries(), QStringList{name});
    EXPECT_EQ(modeOf(folder.filePath(name)), 0600);
    EXPECT_EQ(panelLog, (std::vector<std::string>{"front", "close"}));
    EXPECT_TRUE(failures.empty());

    // Later stops answer the same without a second join.
    auto again = stop();
    // A stop after finishing returns the stored movie without another join or report.
    ASSERT_TRUE(again.isFinished());
    EXPECT_EQ(resultOf(again.result()), movie);
    EXPECT_EQ(joins.size(), 1u);
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(RecordingControllerTest, CountdownTicksEachSecondOnceThePreparationIsDone) {
    auto started = start(3);
    // The stream is made during preparation before the first tick, but not started until the count
    // reaches zero.
    EXPECT_EQ(streams.size(), 1u); // prepared before the first number
    EXPECT_FALSE(stream().startCalls);
    clock.advance(3s);
    EXPECT_EQ(stream().startCalls, 1);
    EXPECT_FALSE(started.isFinished());
    beginRecording();
    ASSERT_TRUE(started.isFinished());
    EXPECT_TRUE(resultOf(started.result()));
    // Ticks come one second apart; preparing and recording both show at 3 s because the fake clock
    // does not move while the stream starts.
    const std::vector<std::pair<std::string, ContinuousDuration>> expected{{"countingDown 3", 0s},
                                                                           {"countingDown 2", 1s},
                                                                           {"countingDown 1", 2s},
                                                                           {"preparing", 3s},
                                                                           {"recording", 3s}};
    EXPECT_EQ(states, expected);

    // The count below one starts straight away.
    auto stopped = stop();
    closeWriter();
    completeStops();
    states.clear();
    // A negative count is treated as no countdown: preparation comes first and the stream is
    // started at once.
    start(-2);
    EXPECT_EQ(states.front().first, "preparing");
    EXPECT_EQ(streams.back()->startCalls, 1);
}

TEST_F(RecordingControllerTest, StartWhileActiveChangesNothing) {
    record();
    // A start while recording must leave the whole machine equal to this snapshot, add no stream
    // or panel and make no second workspace.
    const RecordingMachine before = controller->machine();
    auto second = start(0, true);
    ASSERT_TRUE(second.isFinished());
    EXPECT_TRUE(resultOf(second.result()));
    EXPECT_EQ(controller->machine(), before);
    EXPECT_EQ(streams.size(), 1u);
    EXPECT_EQ(panelLog, std::vector<std::string>{"front"});
    EXPECT_EQ(folderEntries(folder.path()).size(), 1);
}

TEST_F(RecordingControllerTest, RefusedPauseAndResumeDoNothing) {
    // Pause and resume without a session, resume while recording and pause while paused are all
    // ignored.
    pause(); // no session at all
    resume();
    EXPECT_EQ(stateName(controller->machine().state()), "idle");
    record();
    resume(); // while recording
    EXPECT_EQ(stateName(controller->machine().state()), "recording");
    pause();
    closeWriter();
    pause(); // while paused
    EXPECT_EQ(stateName(controller->machine().state()), "paused");
    // The refused second pause opened no new writer.
    EXPECT_EQ(stream().writers.size(), 1u);
    EXPECT_TRUE(failures.empty());
}

TEST_F(RecordingControllerTest, StopWhilePausingKeepsTheSegmentThePauseCloses) {
    record();
    clock.advance(2s);
    pause();
    // The stop comes before the pause's writer has finished; that segment is still joined and its
    // 2 s counted.
    auto stopped = stop();
    closeWriter();
    completeStops();
    ASSERT_TRUE(stopped.isFinished());
    EXPECT_TRUE(resultOf(stopped.result()).has_value());
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].size(), 1);
    EXPECT_EQ(controller->elapsed(), 2s);
}

TEST_F(RecordingControllerTest, SettingsApplyToTheNextRecordingAndNotifyOnlyOnChange) {
    QSignalSpy clicks(controller.get(), &RecordingControlling::showClicksChanged);
    controller->setShowClicks(true);
    // Setting the current value emits nothing; only the switch to false below is announced.
    EXPECT_EQ(clicks.count(), 0);
    record(0, true);
    controller->setShowClicks(false);
    controller->setSelectedMicrophoneID(QStringLiteral("mic-b"));
    EXPECT_EQ(clicks.count(), 1);
    pause();
    closeWriter();
    resume();
    beginWriting();
    auto stopped = stop();
    closeWriter();
    completeStops();
    // Settings are read when a recording starts, so changes made during the first one show only in
    // the second configuration.
    EXPECT_TRUE(configurations[0].showsClicks);
    EXPECT_EQ(configurations[0].microphone, QStringLiteral("mic-a"));
    record(0, true);
    EXPECT_FALSE(configurations[1].showsClicks);
    EXPECT_EQ(configurations[1].microphone, QStringLiteral("mic-b"));
}

// Areas are in the display's points; the stream takes root pixels.
struct GeometryCase {
    const char* name;
    double scale;
    std::optional<QRectF> area;
    std::optional<QRect> expected; // none: unavailableDisplay
};

class RecordingGeometryCases : public ControllerFixture,
                               public testing::WithParamInterface<GeometryCase> {};

TEST_P(RecordingGeometryCases, RecordsTheAreaInRootPixelsOrRefusesIt) {
    const GeometryCase& c = GetParam();
    // The scale is put on the display the content answers with before start reads it.
    display.scale = c.scale;
    content->answers.front()->displays = {display};
    auto started = start(0, false, c.area);
    if (c.expected) {
        ASSERT_EQ(configurations.size(), 1u);
        EXPECT_EQ(configurations[0].rect, *c.expected);
        EXPECT_EQ(configurations[0].outputSize, c.expected->size());
        return;
    }
    // A refused area ends the start at once: panel shown and closed, one failure reported, nothing
    // on disk and nothing kept for recovery.
    ASSERT_TRUE(started.isFinished());
    const Outcome outcome = resultOf(started.result());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(faultName(outcome.error()), "unavailableDisplay");
    EXPECT_EQ(message(), "Recording display unavailable");
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(controller->recoveryFolders().isEmpty());
    EXPECT_TRUE(saveFolderEntries().isEmpty());
    EXPECT_EQ(panelLog, (std::vector<std::string>{"front", "close"}));
}

// Areas are scaled, shifted by the display's x, clipped to it and cut to even sizes: 10, 20.5,
// 100, 50 at scale 2 becomes 20, 41, 200, 100, then 1300, 41; 1200, 700, 200, 200 is clipped to 80
// by 100; 301 by 201 becomes 300 by 200; an area past the display or under two pixels wide is
// refused.
const GeometryCase geometryCases[] = {
    {"whole display", 1, std::nullopt, QRect(1280, 0, 1280, 800)},
    {"area on a second display", 1, QRectF(10, 20, 300, 200), QRect(1290, 20, 300, 200)},
    {"area in points at two pixels each", 2, QRectF(10, 20.5, 100, 50), QRect(1300, 41, 200, 100)},
    {"area cut at the display edge", 1, QRectF(1200, 700, 200, 200), QRect(2480, 700, 80, 100)},
    {"odd pixel counts made even", 1, QRectF(0, 0, 301, 201), QRect(1280, 0, 300, 200)},
    {"area off the display", 1, QRectF(2000, 0, 100, 100), std::nullopt},
    {"area under two pixels", 1, QRectF(5, 5, 1, 40), std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Cases, RecordingGeometryCases, testing::ValuesIn(geometryCases), caseName);

TEST_F(RecordingControllerTest, UnknownDisplayIsUnavailable) {
    // Display 7 is not among those the content lists.
    auto started = start(0, false, std::nullopt, 7);
    ASSERT_TRUE(started.isFinished());
    EXPECT_EQ(faultName(resultOf(started.result()).error()), "unavailableDisplay");
    EXPECT_TRUE(saveFolderEntries().isEmpty());
}

struct MicrophoneCase {
    const char* name;
    std::optional<QString> selected;
    QList<AudioSource> devices;
    QString defaultId;
    bool denied;
    std::string expected; // the recorded source, or the error
};

class MicrophoneChoiceCases : public ControllerFixture,
                              public testing::WithParamInterface<MicrophoneCase> {};

TEST_P(MicrophoneChoiceCases, RecordsTheChosenSourceOrFails) {
    const MicrophoneCase& c = GetParam();
    audio->list = c.devices;
    audio->defaultId = c.defaultId;
    if (c.denied) {
        access->current = MicrophoneAuthorization::denied;
    }
    controller->setSelectedMicrophoneID(c.selected);
    auto started = start(0, true);
    // A start that is already finished has failed; a good one is still waiting for the stream to
    // start.
    if (started.isFinished()) {
        const Outcome outcome = resultOf(started.result());
        ASSERT_FALSE(outcome);
        EXPECT_EQ(faultName(outcome.error()), c.expected);
        EXPECT_TRUE(saveFolderEntries().isEmpty());
        // A microphone removal observer exists only while a recording with a microphone is under
        // way.
        EXPECT_EQ(removals->observerCount(), 0);
        return;
    }
    ASSERT_EQ(configurations.size(), 1u);
    EXPECT_EQ(configurations[0].microphone.value_or(QString()).toStdString(), c.expected);
    EXPECT_EQ(removals->observerCount(), 1);
}

const AudioSource micA{QStringLiteral("mic-a"), QStringLiteral("A")};
const AudioSource micB{QStringLiteral("mic-b"), QStringLiteral("B")};
// A selected microphone that is not listed falls back to the default; a default that is not
// listed, no devices at all, or denied access each fail the start.
const MicrophoneCase microphoneCases[] = {
    {"selected and present",
     QStringLiteral("mic-b"),
     {micA, micB},
     QStringLiteral("mic-a"),
     false,
     "mic-b"},
    {"selected gone records the default",
     QStringLiteral("usb"),
     {micA, micB},
     QStringLiteral("mic-b"),
     false,
     "mic-b"},
    {"none selected records the default",
     std::nullopt,
     {micA, micB},
     QStringLiteral("mic-a"),
     false,
     "mic-a"},
    {"default not listed",
     std::nullopt,
     {micB},
     QStringLiteral("mic-a"),
     false,
     "unavailableMicrophone"},
    {"no microphone at all", std::nullopt, {}, QString(), false, "unavailableMicrophone"},
    {"access denied", std::nullopt, {micA}, QStringLiteral("mic-a"), true, "microphoneDenied"},
};
INSTANTIATE_TEST_SUITE_P(Cases, MicrophoneChoiceCases, testing::ValuesIn(microphoneCases),
                         caseName);

TEST_F(RecordingControllerTest, OwnApplicationIsAwaitedEightFetchesAtMost) {
    ShareableContent withoutUs = *content->answers.front();
    withoutUs.processIds.clear();
    const ShareableContent withUs = *content->answers.front();

    // Listed on the eighth fetch.
    content->answers.assign(7, withoutUs);
    content->answers.push_back(withUs);
    start();
    EXPECT_EQ(content->fetches, 1);
    clock.advance(700ms);
    EXPECT_EQ(content->fetches, 8);
    EXPECT_EQ(streams.size(), 1u);
    stop();
    completeStops();

    // Never listed: "could not be saved" 0.7 s after the first fetch.
    content->answers.assign(1, withoutUs);
    content->fetches = 0;
    auto started = start();
    clock.advance(699ms);
    EXPECT_FALSE(started.isFinished());
    clock.advance(1ms);
    ASSERT_TRUE(started.isFinished());
    EXPECT_EQ(content->fetches, 8);
    EXPECT_EQ(faultName(resultOf(started.result()).error()), "outputFailure");
    EXPECT_EQ(message(), "Recording could not be saved");
    EXPECT_EQ(failures, std::vector<QString>{QStringLiteral("Recording could not be saved")});

    // A stop during the wait ends it quietly.
    started = start();
    // A stop while waiting finishes both tasks: the start reports success, the stop gives no
    // movie, and no further failure is reported.
    auto stopped = stop();
    ASSERT_TRUE(started.isFinished());
    EXPECT_TRUE(resultOf(started.result()));
    ASSERT_TRUE(stopped.isFinished());
    EXPECT_EQ(resultOf(stopped.result()), std::nullopt);
    EXPECT_EQ(stateName(controller->machine().state()), "finished");
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(RecordingControllerTest, StopDuringTheCountdownEndsQuietlyAndLeavesNothing) {
    auto started = start(3);
    clock.advance(1s);
    auto stopped = stop();
    ASSERT_TRUE(started.isFinished());
    EXPECT_TRUE(resultOf(started.result()));
    ASSERT_TRUE(stopped.isFinished());
    EXPECT_EQ(resultOf(stopped.result()), std::nullopt);
    // The stream was made for the countdown but never started.
    EXPECT_EQ(stream().startCalls, 0); // made, never started
    EXPECT_EQ(stateName(controller->machine().state()), "finished");
    EXPECT_TRUE(saveFolderEntries().isEmpty());
    EXPECT_TRUE(controller->recoveryFolders().isEmpty());
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(panelLog, (std::vector<std::string>{"front", "close"}));
    // Time passing afterwards does not bring the stopped countdown back.
    clock.advance(5s);
    EXPECT_EQ(stateName(controller->machine().state()), "finished");
}

TEST_F(RecordingControllerTest, StopDuringPreparationRemovesTheWorkspaceWithWhatItHolds) {
    auto started = start();
    // The first segment is waiting for the stream; something is in the workspace already.
    QFile stray(QDir(workspacePath()).filePath(QStringLiteral("stray")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    auto stopped = stop();
    // The stream's start is answered only after the stop, and the controller must leave nothing
    // attached to it.
    stream().completeStart();
    settle();
    completeStops();
    ASSERT_TRUE(stopped.isFinished());
    EXPECT_EQ(resultOf(stopped.result()), std::nullopt);
    ASSERT_TRUE(started.isFinished());
    EXPECT_TRUE(resultOf(started.result()));
    EXPECT_EQ(stateName(controller->machine().state()), "finished");
    EXPECT_TRUE(stream().attached.empty());
    EXPECT_TRUE(saveFolderEntries().isEmpty());
    EXPECT_TRUE(failures.empty());
}

TEST_F(RecordingControllerTest, StopRightAfterTheFirstFrameKeepsThatStretch) {
    auto started = start();
    stream().completeStart();
    settle();
    // The writer's report is in, the start has not seen it yet when the stop comes.
    QFile file(writer().path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    writer().reportStarted();
    // Runs one queued step only, so the stop arrives before the start has acted on the first-frame
    // report; the stretch is still joined into a movie.
    executor.runOne();
    auto stopped = startTask([this] { return controller->stop(); }, executor);
    settle();
    closeWriter();
    completeStops();
    ASSERT_TRUE(stopped.isFinished());
    EXPECT_TRUE(resultOf(stopped.result()).has_value());
    EXPECT_EQ(joins.size(), 1u);
    EXPECT_EQ(stateName(controller->machine().state()), "finished");
}

TEST_F(RecordingControllerTest, RecoveryFolderIsTheNewestKeptFolder) {
    EXPECT_EQ(controller->recoveryFolder(), std::nullopt);
    for (int i = 0; i < 2; ++i) {
        record();
        const QUrl workspace = QUrl::fromLocalFile(workspacePath());
        // A stream stopping with an error keeps its workspace for recovery; the newest kept folder
        // is reported and both stay listed.
        stream().reportStop({ScreenStreamStopReason::error, {}});
        settle();
        EXPECT_EQ(controller->recoveryFolder(), workspace);
    }
    EXPECT_EQ(controller->recoveryFolders().size(), 2);
}

} // namespace
} // namespace vimble::test
