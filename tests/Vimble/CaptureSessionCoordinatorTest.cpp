/*
 * Tests CaptureSessionCoordinator through SessionFakes, whose shared log records each step the
 * coordinator takes, so tests check order as well as occurrence. The fixture builds the
 * coordinator with make() and always shuts it down in TearDown. idle() and captureArea() wait for
 * one run to end. Covered are the still path, silent ends, the user-facing sentence for each
 * failure, busy-state handling of a second action, recording options kept after a cancelled
 * picker, the microphone question, movie publication, report order of failed writes, shutdown,
 * preview mode and permission refresh.
 */
#include "SessionFakes.h"
#include "support/EventLoopWait.h"
#include "support/NamedCase.h"

#include "Vimble/CaptureSessionCoordinator.h"

#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vimble {
namespace {

using test::SessionFakes;
using test::spinBriefly;
using test::waitUntil;

// The user-facing sentences, compared word for word with what the coordinator reports.
const QString folderSentence = QStringLiteral(
    "Choose a save folder before capturing. If access was removed, choose it again.");
const QString saveSentence =
    QStringLiteral("The capture could not be saved to your folder. Check that the folder is still "
                   "there and has free space, then try again.");
const QString finishSentence =
    QStringLiteral("The capture could not finish. Check the selected screen, microphone and save "
                   "folder, then try again.");
const QString renameSentence =
    QStringLiteral("The recording is safe in the selected folder, but could not be renamed. Open "
                   "the folder to recover it.");

// The fakes log each reported sentence with this prefix, which reports() filters on.
QString report(const QString& sentence) {
    return QStringLiteral("report ") + sentence;
}

class CoordinatorTest : public testing::Test {
protected:
    CoordinatorTest()
        : persistence(defaults)
        , preferences(persistence, nullptr) {}

    // Shuts down any coordinator a test left running, so its pending work is awaited while the
    // fakes still exist.
    void TearDown() override {
        if (coordinator) {
            shutDown();
        }
    }

    CaptureSessionCoordinator& make() {
        coordinator =
            std::make_unique<CaptureSessionCoordinator>(fakes.dependencies(), preferences);
        return *coordinator;
    }

    void shutDown() {
        // Shutdown is a coroutine: startTask runs it and the event loop is spun until it finishes.
        auto ends = startTask([this] { return coordinator->shutdown(); });
        ASSERT_TRUE(waitUntil([&] { return ends.isFinished(); }));
    }

    bool idle() {
        // True once the current run has ended within waitUntil's limit. An active recording does
        // not keep isCapturing true, which the busy tests rely on when they call isBusy
        // afterwards.
        return waitUntil([this] { return !coordinator->isCapturing(); });
    }

    QStringList reports() const { return fakes.log->filter(QStringLiteral("report ")); }

    // A still capture through the area picker, answered with an area.
    void captureArea() {
        coordinator->perform(CaptureAction::area);
        ASSERT_TRUE(waitUntil([this] { return fakes.areaPicker->isOpen(); }));
        fakes.areaPicker->answer(CaptureTarget::area(7, QRectF(0, 0, 20, 10)));
        ASSERT_TRUE(idle());
    }

    SessionFakes fakes;
    InMemoryUserDefaults defaults;
    UserDefaultsPreferencesPersistence persistence;
    PreferencesStore preferences;
    std::unique_ptr<CaptureSessionCoordinator> coordinator;
};

// A full still capture logs reaping, the area choice, folder access, the publish and then the
// sound, in that order. Exactly one capture is prepared and discarded, and the picker is dismissed
// at least once.
TEST_F(CoordinatorTest, StillCaptureRunsFromPermissionToSoundAndWrite) {
    make().start();
    EXPECT_TRUE(coordinator->hasScreenPermission());
    // The fake capture's scale shows up as @2 in the publish entry.
    fakes.capture->scale = 2;
    captureArea();
    EXPECT_EQ(*fakes.log,
              (QStringList{"reap", "area choose", "folder", "publish 4x3 @2", "sound"}));
    EXPECT_EQ(fakes.capture->prepares, 1);
    EXPECT_EQ(fakes.capture->discards, 1);
    EXPECT_GE(fakes.areaPicker->dismissals, 1);
    ASSERT_EQ(fakes.capture->targets.size(), 1);
    EXPECT_EQ(fakes.capture->targets[0].asArea()->rect, QRectF(0, 0, 20, 10));
    // The run ended before the write: the next capture may start at once.
    EXPECT_FALSE(fakes.publication->writes.front().isDelivered());
    // A successful write adds no report and leaves no error message.
    fakes.publication->writes.front().deliver(true);
    spinBriefly();
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_FALSE(coordinator->errorMessage());
}

// Cancelling either picker, or having no display, ends each run with no report and no sound. Each
// of the three runs still discards its prepared capture.
TEST_F(CoordinatorTest, ClosedPickersAndNoScreenEndSilently) {
    make();
    coordinator->perform(CaptureAction::area);
    ASSERT_TRUE(waitUntil([this] { return fakes.areaPicker->isOpen(); }));
    fakes.areaPicker->answer(std::nullopt);
    ASSERT_TRUE(idle());

    coordinator->perform(CaptureAction::window);
    ASSERT_TRUE(waitUntil([this] { return fakes.log->contains("window choose"); }));
    fakes.windowPicker->answer(std::nullopt);
    ASSERT_TRUE(idle());

    fakes.display.reset();
    coordinator->perform(CaptureAction::screen);
    ASSERT_TRUE(idle());

    EXPECT_TRUE(reports().isEmpty());
    EXPECT_FALSE(fakes.log->contains("sound"));
    EXPECT_EQ(fakes.capture->discards, 3);
}

// With permission refused the run stops before the folder is touched and reports the session
// sentence.
TEST_F(CoordinatorTest, PermissionRefusedGivesTheSessionSentence) {
    fakes.permission->setGranted(false);
    make();
    coordinator->perform(CaptureAction::screen);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(coordinator->hasScreenPermission());
    EXPECT_EQ(reports(),
              QStringList{report(QStringLiteral(
                  "Screen capture needs an X11 session. Log in to one, then try again."))});
    EXPECT_FALSE(fakes.log->contains("folder"));
}

// An empty image from the capture gives the finish sentence and no sound.
TEST_F(CoordinatorTest, CaptureFailureGivesTheFinishSentence) {
    fakes.capture->answer = CaptureFailure::emptyImage;
    make();
    coordinator->perform(CaptureAction::screen);
    ASSERT_TRUE(idle());
    EXPECT_EQ(reports(), QStringList{report(finishSentence)});
    EXPECT_FALSE(fakes.log->contains("sound"));
}

// The session in one busy state, made by the test before the second action.
enum class BusyState { picker, countdown, recording, publishing };

struct BusyCase {
    const char* name;
    BusyState state;
    CaptureAction action;
    int stops; // how many stops the second action asks for
};

// Only a recording action during a countdown or during a recording asks for a stop, one each.
// Every other second action is dropped, including a recording during a picker or while a movie
// publishes.
const BusyCase busyCases[] = {
    {"screen during a picker", BusyState::picker, CaptureAction::screen, 0},
    {"recording during a picker", BusyState::picker, CaptureAction::videoArea, 0},
    {"screen during a countdown", BusyState::countdown, CaptureAction::screen, 0},
    {"area during a recording", BusyState::recording, CaptureAction::area, 0},
    {"window while publishing", BusyState::publishing, CaptureAction::window, 0},
    {"recording while publishing", BusyState::publishing, CaptureAction::videoScreen, 0},
    {"same recording during a countdown", BusyState::countdown, CaptureAction::videoArea, 1},
    {"other recording during a countdown", BusyState::countdown, CaptureAction::videoScreen, 1},
    {"recording during a recording", BusyState::recording, CaptureAction::videoScreen, 1},
};

class CoordinatorBusyTest : public CoordinatorTest, public testing::WithParamInterface<BusyCase> {};

TEST_P(CoordinatorBusyTest, SecondActionIsDroppedOrStopsTheRecording) {
    const BusyCase& c = GetParam();
    make();
    fakes.recording->movie = QUrl::fromLocalFile(QStringLiteral("/save/.provisional.mp4"));
    // Starts an area recording from a scripted picker answer with the given countdown. The run
    // goes idle once the recorder has started, while the coordinator stays busy.
    const auto recordArea = [this](qint64 countdown) {
        preferences.setCountdown(countdown);
        fakes.areaPicker->scripted.push_back(
            RecordingSelectionOutcome::chosen(CaptureTarget::area(7, QRectF(1, 2, 30, 40))));
        coordinator->perform(CaptureAction::videoArea);
        ASSERT_TRUE(waitUntil([this] { return !fakes.recording->starts.empty(); }));
        ASSERT_TRUE(idle());
    };
    switch (c.state) {
    case BusyState::picker:
        coordinator->perform(CaptureAction::area);
        ASSERT_TRUE(waitUntil(
            [this] { return fakes.areaPicker->isOpen() && fakes.log->contains("folder"); }));
        break;
    case BusyState::countdown:
        recordArea(3);
        break;
    case BusyState::recording:
        recordArea(0);
        break;
    case BusyState::publishing:
        // With recordingDone set, the fake publication holds the movie until the test delivers it.
        // The second videoArea stops the recording and the session stays publishing. stops is
        // reset so only the action under test is counted.
        fakes.publication->recordingDone.emplace();
        recordArea(0);
        coordinator->perform(CaptureAction::videoArea);
        ASSERT_TRUE(waitUntil([this] { return coordinator->isPublishingVideo(); }));
        fakes.recording->stops = 0;
        break;
    }
    // Every state must count as busy before the second action.
    ASSERT_TRUE(coordinator->isBusy());
    const QStringList before = *fakes.log;
    const auto startsBefore = fakes.recording->starts.size();

    coordinator->perform(c.action);
    spinBriefly();

    EXPECT_EQ(fakes.recording->stops, c.stops);
    EXPECT_EQ(fakes.recording->starts.size(), startsBefore);
    // Nothing new opened, no sentence; a stopped recording goes on to its publication.
    QStringList added = fakes.log->mid(before.size());
    // A stop during a countdown or recording publishes the provisional movie; this is the only log
    // entry allowed.
    added.removeAll(QStringLiteral("publish recording .provisional.mp4"));
    EXPECT_EQ(added, QStringList());
    EXPECT_TRUE(reports().isEmpty());
    // Releases a held publication so the shutdown in TearDown can finish.
    if (fakes.publication->recordingDone) {
        fakes.publication->recordingDone->deliver(true);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CoordinatorBusyTest, testing::ValuesIn(busyCases), test::caseName);

// The broken folder is found after the area picker opened. It cancels the area and window pickers
// once each and reports the folder sentence, and nothing is prepared or captured.
TEST_F(CoordinatorTest, UnusableFolderClosesAnAreaPickerOnceAndSaysSo) {
    fakes.folderBroken = true;
    make();
    coordinator->perform(CaptureAction::area);
    ASSERT_TRUE(idle());
    EXPECT_EQ(*fakes.log, (QStringList{"area choose", "folder", "area cancel", "window cancel",
                                       report(folderSentence)}));
    EXPECT_EQ(fakes.capture->prepares, 0);
    EXPECT_TRUE(fakes.capture->targets.isEmpty());
}

// For a whole screen no picker opens at all before the folder check fails.
TEST_F(CoordinatorTest, UnusableFolderStopsAWholeScreenCaptureWithoutAPicker) {
    fakes.folderBroken = true;
    make();
    coordinator->perform(CaptureAction::screen);
    ASSERT_TRUE(idle());
    EXPECT_EQ(fakes.log->filter(QRegularExpression(" choose$")), QStringList());
    EXPECT_EQ(reports(), QStringList{report(folderSentence)});
    EXPECT_TRUE(fakes.capture->targets.isEmpty());
}

// Runs twice on one coordinator. Choices changed in the recording picker and then cancelled are
// written to preferences only when the folder is usable, each change signal firing once, in order.
// With a broken folder nothing is written and the folder sentence is reported.
TEST_F(CoordinatorTest, CancelledRecordingPickerKeepsItsChoicesOnlyWithAUsableFolder) {
    for (const bool broken : {true, false}) {
        SCOPED_TRACE(broken ? "broken folder" : "usable folder");
        fakes.log->clear();
        fakes.folderBroken = broken;
        // Each preference is reset to the opposite of what the picker will set, so every write is
        // a real change that emits.
        preferences.setMicrophone(false);
        preferences.setShowClicks(true);
        preferences.setCountdown(0);
        preferences.setSelectedMicrophoneID(QString());
        QStringList writes;
        QObject context;
        QObject::connect(&preferences, &PreferencesStore::microphoneChanged, &context,
                         [&] { writes << "microphone"; });
        QObject::connect(&preferences, &PreferencesStore::showClicksChanged, &context,
                         [&] { writes << "showClicks"; });
        QObject::connect(&preferences, &PreferencesStore::countdownChanged, &context,
                         [&] { writes << "countdown"; });
        QObject::connect(&preferences, &PreferencesStore::selectedMicrophoneIDChanged, &context,
                         [&] { writes << "selectedMicrophone"; });
        // Made once; the second iteration reuses the coordinator.
        if (!coordinator) {
            make();
        }
        coordinator->perform(CaptureAction::videoScreen);
        ASSERT_TRUE(waitUntil([this] { return fakes.areaPicker->lastOptions != nullptr; }));
        const auto options = fakes.areaPicker->lastOptions;
        EXPECT_EQ(options->captureMode(), RecordingCaptureMode::screen);
        options->setMicrophone(true);
        options->setShowClicks(false);
        options->setCountdown(5);
        options->setSelectedMicrophoneID(QStringLiteral("usb-mic"));
        fakes.areaPicker->answerRecording(RecordingSelectionOutcome::cancelled());
        ASSERT_TRUE(idle());
        // Cleared so the next iteration waits for a new options object.
        fakes.areaPicker->lastOptions.reset();
        if (broken) {
            EXPECT_EQ(writes, QStringList());
            EXPECT_EQ(reports(), QStringList{report(folderSentence)});
        } else {
            EXPECT_EQ(writes,
                      (QStringList{"microphone", "showClicks", "countdown", "selectedMicrophone"}));
            EXPECT_EQ(reports(), QStringList());
            // The recorder hears of the clicks and the microphone through the preferences' hook.
            EXPECT_FALSE(fakes.recording->showClicks());
            EXPECT_EQ(fakes.recording->selectedMicrophoneID(), QStringLiteral("usb-mic"));
        }
        EXPECT_TRUE(fakes.recording->starts.empty());
    }
}

// The picker first answers that microphone permission is needed. The coordinator asks once and
// opens the recording picker again. Its second answer starts a recording on display 7 with no
// area, the microphone on and the /save folder.
TEST_F(CoordinatorTest, MicrophoneQuestionIsAskedThenThePickerOpensAgain) {
    fakes.microphone->current = MicrophoneAuthorization::notDetermined;
    preferences.setMicrophone(true);
    fakes.areaPicker->scripted = {RecordingSelectionOutcome::needsMicrophonePermission(),
                                  RecordingSelectionOutcome::chosen(CaptureTarget::display(7))};
    make();
    coordinator->perform(CaptureAction::videoScreen);
    ASSERT_TRUE(waitUntil([this] { return !fakes.recording->starts.empty(); }));
    EXPECT_EQ(fakes.microphone->requests, 1);
    EXPECT_EQ(fakes.log->filter("recording choose").size(), 2);
    const auto& start = fakes.recording->starts.front();
    EXPECT_EQ(start.displayId, 7u);
    EXPECT_EQ(start.area, std::nullopt);
    EXPECT_TRUE(start.microphone);
    EXPECT_EQ(start.saveFolder, QUrl::fromLocalFile("/save"));
}

// Each run stops an active area recording with a second recording action, and its movie is
// published. A failed publication is reported with the rename sentence; a successful one with
// nothing.
TEST_F(CoordinatorTest, FinishedRecordingIsPublishedUnderTheLeaseOrSaysItWasNotRenamed) {
    for (const bool renamed : {true, false}) {
        SCOPED_TRACE(renamed ? "renamed" : "not renamed");
        fakes.log->clear();
        fakes.publication->recordingResult =
            renamed ? Result<void, CaptureStoreError>()
                    : Result<void, CaptureStoreError>(ArtifactTransferError::contentTypeMismatch);
        fakes.recording->movie = QUrl::fromLocalFile(QStringLiteral("/save/.take.mp4"));
        if (!coordinator) {
            make();
        }
        fakes.areaPicker->scripted.push_back(
            RecordingSelectionOutcome::chosen(CaptureTarget::area(3, QRectF(10, 20, 200, 100))));
        coordinator->perform(CaptureAction::videoArea);
        ASSERT_TRUE(waitUntil([this] { return fakes.recording->machine().state().isActive(); }));
        ASSERT_TRUE(idle());
        EXPECT_EQ(fakes.recording->starts.back().area, QRectF(10, 20, 200, 100));
        coordinator->perform(CaptureAction::videoScreen);
        // Not busy once the stop and its publication have both finished.
        ASSERT_TRUE(waitUntil([this] { return !coordinator->isBusy(); }));
        EXPECT_TRUE(fakes.log->contains("publish recording .take.mp4"));
        EXPECT_EQ(reports(), renamed ? QStringList() : QStringList{report(renameSentence)});
    }
}

TEST_F(CoordinatorTest, MovieFinishedWithoutALeaseStaysWhereItIs) {
    make();
    // The recorder's finished callback is called directly, with no recording started by the
    // coordinator, so no lease is held for it.
    fakes.recording->onFinished()(QUrl::fromLocalFile(QStringLiteral("/save/.stray.mp4")));
    spinBriefly();
    EXPECT_FALSE(coordinator->isPublishingVideo());
    EXPECT_FALSE(fakes.log->contains("publish recording .stray.mp4"));
    EXPECT_TRUE(reports().isEmpty());
}

// Each recording failure is reported, even a repeated one, and the last message becomes the error
// message.
TEST_F(CoordinatorTest, RecordingFailureSentenceIsShownEveryTime) {
    make();
    const auto fail = fakes.recording->onFailure();
    fail(QStringLiteral("The microphone was disconnected."));
    fail(QStringLiteral("The microphone was disconnected."));
    EXPECT_EQ(reports().size(), 2);
    EXPECT_EQ(coordinator->errorMessage(), QStringLiteral("The microphone was disconnected."));
}

// A publication refused before writing gives the save sentence and no sound.
TEST_F(CoordinatorTest, RefusedPublicationSaysSoWithoutSound) {
    fakes.publication->refuses = true;
    make();
    captureArea();
    EXPECT_FALSE(fakes.log->contains("sound"));
    EXPECT_EQ(reports(), QStringList{report(saveSentence)});
}

// Reports of failed writes follow capture order, not completion order. The second capture's
// failure is held until the first one's result is in, and every sound comes before the first
// report.
TEST_F(CoordinatorTest, FailedWritesAreReportedAfterTheSoundInCaptureOrder) {
    make();
    captureArea();
    captureArea();
    ASSERT_EQ(fakes.publication->writes.size(), 2u);
    // The second write fails first; its sentence still comes after the first capture's.
    fakes.publication->writes[1].deliver(false);
    spinBriefly();
    EXPECT_TRUE(reports().isEmpty());
    fakes.publication->writes[0].deliver(false);
    ASSERT_TRUE(waitUntil([this] { return reports().size() == 2; }));
    EXPECT_EQ(fakes.log->lastIndexOf("sound") < fakes.log->indexOf(report(saveSentence)), true);
    EXPECT_EQ(reports(), (QStringList{report(saveSentence), report(saveSentence)}));
}

// Shutdown during an open area picker cancels it without a report and asks the recorder for one
// stop. A later action starts nothing.
TEST_F(CoordinatorTest, ShutdownClosesAnOpenPickerSilently) {
    make();
    coordinator->perform(CaptureAction::area);
    ASSERT_TRUE(waitUntil([this] { return fakes.areaPicker->isOpen(); }));
    shutDown();
    EXPECT_FALSE(coordinator->isCapturing());
    EXPECT_TRUE(fakes.log->contains("area cancel"));
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_EQ(fakes.recording->stops, 1);
    coordinator->perform(CaptureAction::screen);
    EXPECT_FALSE(coordinator->isCapturing());
}

// Shutdown stops an active recording and starts publishing its movie. It does not finish until
// that publication is delivered, and the log then ends with "recording published".
TEST_F(CoordinatorTest, ShutdownStopsTheRecordingAndAwaitsItsPublication) {
    fakes.recording->movie = QUrl::fromLocalFile(QStringLiteral("/save/.last.mp4"));
    fakes.publication->recordingDone.emplace();
    make();
    fakes.areaPicker->scripted.push_back(
        RecordingSelectionOutcome::chosen(CaptureTarget::display(7)));
    coordinator->perform(CaptureAction::videoScreen);
    ASSERT_TRUE(waitUntil([this] { return fakes.recording->machine().state().isActive(); }));
    ASSERT_TRUE(idle());

    auto ends = startTask([this] { return coordinator->shutdown(); });
    ASSERT_TRUE(waitUntil([this] { return fakes.log->contains("publish recording .last.mp4"); }));
    EXPECT_EQ(fakes.recording->stops, 1);
    spinBriefly();
    EXPECT_FALSE(ends.isFinished());
    fakes.publication->recordingDone->deliver(true);
    ASSERT_TRUE(waitUntil([&] { return ends.isFinished(); }));
    EXPECT_EQ(fakes.log->back(), "recording published");
}

// Shutdown waits for a pending still write and suppresses the report of its failure.
TEST_F(CoordinatorTest, ShutdownWaitsForPendingWritesAndSilencesTheirFailure) {
    make();
    captureArea();
    auto ends = startTask([this] { return coordinator->shutdown(); });
    spinBriefly();
    EXPECT_FALSE(ends.isFinished());
    fakes.publication->writes.front().deliver(false);
    ASSERT_TRUE(waitUntil([&] { return ends.isFinished(); }));
    EXPECT_TRUE(reports().isEmpty());
}

// In preview mode start, the permission calls and both actions log nothing and never check
// permission. A recording failure still sets the error message.
TEST_F(CoordinatorTest, PreviewModeIsInert) {
    make().setPreview(true);
    fakes.permission->setGranted(false);
    coordinator->start();
    coordinator->refreshPermission();
    coordinator->requestScreenPermission();
    coordinator->perform(CaptureAction::screen);
    coordinator->perform(CaptureAction::videoArea);
    fakes.recording->onFailure()(QStringLiteral("Recording failed."));
    spinBriefly();
    EXPECT_FALSE(coordinator->isCapturing());
    EXPECT_EQ(fakes.permission->checks(), 0);
    EXPECT_EQ(*fakes.log, QStringList());
    EXPECT_EQ(coordinator->errorMessage(), QStringLiteral("Recording failed."));
}

// requestScreenPermission checks again only when not busy. The call made while the area picker is
// open leaves the check count unchanged. The call after the run has ended checks once and takes up
// the refused answer.
TEST_F(CoordinatorTest, PermissionRequestUpdatesTheAnswerUnlessBusy) {
    fakes.permission->setGranted(false);
    make().start();
    EXPECT_FALSE(coordinator->hasScreenPermission());
    fakes.permission->setGranted(true);
    coordinator->perform(CaptureAction::area);
    ASSERT_TRUE(waitUntil([this] { return fakes.areaPicker->isOpen(); }));
    const int checks = fakes.permission->checks();
    coordinator->requestScreenPermission();
    EXPECT_EQ(fakes.permission->checks(), checks);
    fakes.areaPicker->answer(std::nullopt);
    ASSERT_TRUE(idle());
    fakes.permission->setGranted(false);
    coordinator->requestScreenPermission();
    ASSERT_TRUE(waitUntil([this] { return !coordinator->hasScreenPermission(); }));
    EXPECT_EQ(fakes.permission->checks(), checks + 1);
}

} // namespace
} // namespace vimble
