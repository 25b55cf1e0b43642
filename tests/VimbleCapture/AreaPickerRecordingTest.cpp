// The recording selection over a fake desktop, fake hot keys, a fake microphone and the fake
// clock: the microphone gate, the options bar on the surface, Continue and what the caller gets.

#include "VimbleCapture/AreaPicker.h"

#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/HotKeys/FakeHotKeys.h"
#include "VimbleCapture/FakeSelectionDesktop.h"
#include "VimbleCapture/RecordingMicrophoneControl.h"
#include "VimbleCapture/RecordingSelectionBar.h"
#include "VimbleCapture/RecordingSelectionOptions.h"
#include "VimbleCapture/SelectionKeys.h"
#include "VimbleCapture/SelectionPanel.h"
#include "VimbleCapture/SelectionSurface.h"
#include "VimblePlatform/AudioInputDevices.h"
#include "VimblePlatform/FakeMicrophoneAccess.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

// The display id the screen-mode Continue test expects in its target. It has to match the id the
// fake desktop reports for its screen.
constexpr std::uint32_t kRecordingDisplay = 7;

// done is set only after outcome is assigned, so a done run always has an outcome.
struct Recording {
    bool done = false;
    std::optional<RecordingSelectionOutcome> outcome;
};

class RecordingPickerTest : public testing::Test {
protected:
    RecordingPickerTest() {
        // The device source yields an empty list, so the microphone list holds no real devices. It
        // is reset again in the destructor, so later tests are not affected.
        AudioInputDevices::setSource([] { return QList<AudioInputDevice>(); });
        // Access is authorized unless a test changes it before open(). The gate counts settings
        // opens and collects each notice shown to the user.
        microphone.current = MicrophoneAuthorization::authorized;
        picker->setMicrophoneGate({&microphone, [this] { ++settingsOpened; },
                                   [this](const QString& message) { notices << message; }});
    }
    ~RecordingPickerTest() override {
        // The picker goes first, and settle() then runs its deferred deletions while the executor
        // and clock still exist.
        picker.reset();
        settle();
        AudioInputDevices::setSource({});
    }

    std::shared_ptr<RecordingSelectionOptions>
    makeOptions(bool microphoneOn, RecordingCaptureMode mode = RecordingCaptureMode::area) {
        return std::make_shared<RecordingSelectionOptions>(microphoneOn, false, 3, QString(), mode);
    }

    std::shared_ptr<Recording> open(std::shared_ptr<RecordingSelectionOptions> options,
                                    CancellationToken token = {}) {
        // The coroutine runs on the manual executor. settle() drives it until it finishes or
        // suspends inside chooseRecording, so callers can check done right away.
        auto run = std::make_shared<Recording>();
        auto body = [this, run, options, token]() -> QCoro::Task<> {
            run->outcome = co_await picker->chooseRecording(options, token);
            run->done = true;
        };
        // The task handle stays in tasks for the whole lifetime of the fixture.
        tasks.push_back(startTask(std::move(body), executor));
        settle();
        return run;
    }

    // Runs what is due, and lets a chosen target wait out the focus hand-back.
    void settle() {
        executor.runUntilIdle();
        // Panels closed with deleteLater are deleted here, so panels() no longer lists them
        // afterwards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void finishWaits() {
        settle();
        // A chosen target waits restoreWait and then restoreSettle after the picker closes, before
        // the outcome is delivered, so both pauses are advanced.
        clock.advance(AreaPicker::restoreWait + AreaPicker::restoreSettle);
        settle();
    }

    // value(0) gives nullptr once no surface is left, so bar() is null after the selection closes.
    SelectionSurface* surface() { return picker->surfaces().value(0); }
    RecordingSelectionBar* bar() { return surface() ? surface()->recordingBar() : nullptr; }

    void mouse(QEvent::Type type, QPointF at) {
        // Moves carry no button, press and move hold the left button, and a release holds none.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                          ? Qt::MouseButtons()
                                          : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, surface()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(surface(), &event);
    }
    void key(int code, bool autoRepeat = false) {
        // autoRepeat lets a test send a key as if it were held down.
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(surface(), &event);
    }
    static RecordingSelectionOutcome::Kind kindOf(const Recording& run) {
        // Call only on a done run, since outcome is dereferenced.
        return run.outcome->kind();
    }
    void showNotification() {
        // Prepends an opaque window 60 high owned by another process. In the picker tests such a
        // window makes the selection use hot keys instead of grabbing the input.
        desktop.onScreen.prepend(CaptureWindow{90, {900, 10, 300, 60}, 300, 25, 1});
    }

    ManualExecutor executor;
    FakeContinuousClock clock{executor};
    FakeSelectionDesktop desktop;
    FakeHotKeys hotKeys;
    FakeMicrophoneAccess microphone;
    int settingsOpened = 0;
    QStringList notices;
    std::unique_ptr<AreaPicker> picker =
        std::make_unique<AreaPicker>(desktop, hotKeys, nullptr, clock, executor);
    std::vector<TaskHandle<>> tasks;
};

TEST_F(RecordingPickerTest, ARefusedMicrophoneIsSwitchedOffAndTheUserToldWhereToAllowIt) {
    // With access denied and the microphone asked for, the selection ends cancelled before any
    // window is read. The option is switched off, a notice is shown and settings is opened once.
    microphone.current = MicrophoneAuthorization::denied;
    const auto options = makeOptions(true);
    const auto run = open(options);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(kindOf(*run), RecordingSelectionOutcome::Kind::cancelled);
    EXPECT_FALSE(options->microphone());
    EXPECT_EQ(notices, QStringList{QStringLiteral(
                           "Allow Microphone access in Settings to record your voice.")});
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(desktop.windowReads, 0);
    EXPECT_TRUE(picker->panels().isEmpty());
}

TEST_F(RecordingPickerTest, AnUnaskedMicrophoneEndsBeforeAnythingShows) {
    // With access not yet asked, the run ends needing permission before anything shows, and the
    // option stays on for the caller to use.
    microphone.current = MicrophoneAuthorization::notDetermined;
    const auto options = makeOptions(true);
    const auto run = open(options);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(kindOf(*run), RecordingSelectionOutcome::Kind::needsMicrophonePermission);
    EXPECT_TRUE(options->microphone());
    EXPECT_EQ(desktop.windowReads, 0);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(RecordingPickerTest, TheBarShowsOnTheScreenUnderThePointerWithoutLegend) {
    // With the microphone off, an unasked permission does not stop the selection from opening with
    // its bar.
    microphone.current = MicrophoneAuthorization::notDetermined;
    const auto options = makeOptions(false);
    const auto run = open(options);
    EXPECT_FALSE(run->done);
    ASSERT_NE(bar(), nullptr);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_TRUE(picker->isPreparingRecording());
    // While the bar is up, window picking is off and the legend stays hidden.
    EXPECT_FALSE(picker->permitsWindows());
    EXPECT_FALSE(picker->legendTimer().isVisible(picker->now()));
    EXPECT_EQ(surface()->currentCursor().shape(), Qt::ArrowCursor);
    // Centred, as wide as the screen allows.
    const QRect screen(QPoint(), surface()->size());
    // The bar is centred to within 1 pixel, to allow for rounding, and its width comes from
    // recordingBarWidth of the screen width.
    EXPECT_EQ(bar()->width(), SelectionSurface::recordingBarWidth(screen.width()));
    EXPECT_LE(std::abs(bar()->geometry().center().x() - screen.center().x()), 1);
    // The enable hook is installed only while the bar is open. Later tests see it cleared once the
    // run ends.
    EXPECT_TRUE(static_cast<bool>(options->onMicrophoneEnable()));
}

TEST_F(RecordingPickerTest, SwitchingTheMicrophoneOnWhileUnaskedClosesWithThatAnswer) {
    microphone.current = MicrophoneAuthorization::notDetermined;
    const auto options = makeOptions(false);
    const auto run = open(options);
    ASSERT_NE(bar(), nullptr);
    QComboBox* list = bar()->microphoneControl();
    list->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated in Qt, so the signal a user's pick would send
    // is emitted by hand.
    emit list->activated(1); // "System default"
    settle();
    ASSERT_TRUE(run->done);
    EXPECT_EQ(kindOf(*run), RecordingSelectionOutcome::Kind::needsMicrophonePermission);
    EXPECT_TRUE(picker->panels().isEmpty());
    // The run ends needing permission, the option is left off and the hook is cleared.
    EXPECT_FALSE(options->microphone());
    EXPECT_FALSE(options->onMicrophoneEnable());
}

TEST_F(RecordingPickerTest, SwitchingTheMicrophoneOnWhenRefusedEndsCancelledWithTheNotice) {
    microphone.current = MicrophoneAuthorization::denied;
    const auto options = makeOptions(false);
    const auto run = open(options);
    // The request goes straight to the options, as the bar would do. Because access is denied, it
    // ends like an early refusal.
    options->requestMicrophone(true);
    settle();
    ASSERT_TRUE(run->done);
    EXPECT_EQ(kindOf(*run), RecordingSelectionOutcome::Kind::cancelled);
    EXPECT_FALSE(options->microphone());
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(RecordingPickerTest, SwitchingTheMicrophoneOnWhenAllowedKeepsTheSelectionOpen) {
    const auto options = makeOptions(false);
    const auto run = open(options);
    // With access allowed the selection stays open, the option turns on and the list shows "System
    // default".
    options->requestMicrophone(true);
    settle();
    EXPECT_FALSE(run->done);
    EXPECT_TRUE(options->microphone());
    EXPECT_EQ(bar()->microphoneControl()->currentText(), QStringLiteral("System default"));
}

TEST_F(RecordingPickerTest, ContinueWithTheScreenGivesThatScreensDisplay) {
    const auto options = makeOptions(false, RecordingCaptureMode::screen);
    const auto run = open(options);
    ASSERT_NE(bar(), nullptr);
    bar()->continueButton()->click();
    // Continue picks a target, and the run finishes only once the restore pauses have passed.
    finishWaits();
    ASSERT_TRUE(run->done);
    ASSERT_EQ(kindOf(*run), RecordingSelectionOutcome::Kind::target);
    ASSERT_TRUE(run->outcome->target()->asDisplay());
    EXPECT_EQ(run->outcome->target()->asDisplay()->displayId, kRecordingDisplay);
    EXPECT_TRUE(picker->panels().isEmpty());
    EXPECT_FALSE(options->onMicrophoneEnable());
}

TEST_F(RecordingPickerTest, ContinueWithAnAreaTakesTheBarDownAndTheNextDragEndsWithTheArea) {
    // The notification makes hot keys stand in for the keyboard, so the keys registered here can
    // be counted.
    showNotification(); // hot keys stand in for the keyboard
    const auto options = makeOptions(false);
    const auto run = open(options);
    ASSERT_NE(picker->keys(), nullptr);
    EXPECT_FALSE(picker->keys()->hasSpace());
    // Before Continue exactly one key is registered and Space is not among them.
    EXPECT_EQ(hotKeys.keysOf(SelectionKeys::owner).size(), 1U);

    // Presses, drags and Space do nothing while the bar is up.
    mouse(QEvent::MouseButtonPress, {100, 100});
    mouse(QEvent::MouseMove, {300, 250});
    mouse(QEvent::MouseButtonRelease, {300, 250});
    picker->spaceKey(true);
    settle();
    EXPECT_FALSE(run->done);
    EXPECT_FALSE(surface()->hasDrag());
    EXPECT_FALSE(picker->isWindowMode());

    // Return continues, which takes the bar off every surface and shows the legend, but the run
    // does not end.
    key(Qt::Key_Return);
    settle();
    EXPECT_FALSE(run->done);
    EXPECT_FALSE(picker->isPreparingRecording());
    for (SelectionSurface* each : picker->surfaces()) {
        EXPECT_EQ(each->recordingBar(), nullptr);
    }
    EXPECT_TRUE(picker->legendTimer().isVisible(picker->now()));
    // The keys were given back before they were taken again, now with Space.
    ASSERT_NE(picker->keys(), nullptr);
    EXPECT_TRUE(picker->keys()->hasEscape());
    EXPECT_TRUE(picker->keys()->hasSpace());
    // The owner now holds two keys, Escape and Space, taken again after being given back.
    EXPECT_EQ(hotKeys.keysOf(SelectionKeys::owner).size(), 2U);

    // The drag runs from (100,100) to (300,250), so the area is 200 by 150 at (100,100).
    mouse(QEvent::MouseButtonPress, {100, 100});
    mouse(QEvent::MouseMove, {300, 250});
    mouse(QEvent::MouseButtonRelease, {300, 250});
    finishWaits();
    ASSERT_TRUE(run->done);
    ASSERT_EQ(kindOf(*run), RecordingSelectionOutcome::Kind::target);
    ASSERT_TRUE(run->outcome->target()->asArea());
    EXPECT_EQ(run->outcome->target()->asArea()->rect, QRectF(100, 100, 200, 150));
}

TEST_F(RecordingPickerTest, ReturnCountsOnlyWhilePreparingAndOnlyOnceWhenHeld) {
    const auto options = makeOptions(false);
    const auto run = open(options);
    // A repeated Return, as from a held key, is ignored, while a fresh Enter continues.
    key(Qt::Key_Return, true);
    EXPECT_TRUE(picker->isPreparingRecording());
    EXPECT_NE(bar(), nullptr);
    key(Qt::Key_Enter);
    EXPECT_FALSE(picker->isPreparingRecording());
    // Now in area mode: Return neither continues again nor ends the selection.
    options->setCaptureMode(RecordingCaptureMode::screen);
    key(Qt::Key_Return);
    finishWaits();
    EXPECT_FALSE(run->done);
    EXPECT_TRUE(picker->isOpen());
}

TEST_F(RecordingPickerTest, TheBarStopsTwentyFourPointsFromEveryEdge) {
    const auto run = open(makeOptions(false));
    SelectionSurface* host = surface();
    ASSERT_NE(bar(), nullptr);
    const QSize area = host->size();
    const QSize size = bar()->size();
    // A far-off move clamps the bar to 24 points from the top-left edge. The NaN and infinite
    // moves that follow leave it at (24,24).
    host->moveRecordingBar(-100000, -100000);
    EXPECT_EQ(bar()->geometry().topLeft(), QPoint(24, 24));
    host->moveRecordingBar(std::numeric_limits<double>::quiet_NaN(), 50);
    host->moveRecordingBar(std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(bar()->geometry().topLeft(), QPoint(24, 24));
    host->moveRecordingBar(100000, 100000);
    // QRect's bottomRight is inclusive, hence the +1 before comparing with the 24-point margin at
    // the bottom-right.
    EXPECT_EQ(bar()->geometry().bottomRight() + QPoint(1, 1),
              QPoint(area.width() - 24, area.height() - 24));
    EXPECT_EQ(bar()->size(), size);
}

TEST_F(RecordingPickerTest, TheBarsCancelAndEscapeEndCancelled) {
    // Both runs use one fixture, so the picker must accept a new run after a cancelled one.
    for (const bool escape : {false, true}) {
        const auto run = open(makeOptions(false));
        ASSERT_NE(bar(), nullptr);
        if (escape) {
            key(Qt::Key_Escape);
        } else {
            bar()->cancelButton()->click();
        }
        settle();
        ASSERT_TRUE(run->done);
        EXPECT_EQ(kindOf(*run), RecordingSelectionOutcome::Kind::cancelled);
    }
}

TEST_F(RecordingPickerTest, AScreenWithoutADisplayIdContinuesToNothing) {
    const auto run = open(makeOptions(false, RecordingCaptureMode::screen));
    // The surface has no display id and the picker does not list it. Continuing on it yields
    // nothing, and the run ends cancelled.
    SelectionSurface unlisted(QGuiApplication::primaryScreen(), std::nullopt, picker.get());
    EXPECT_EQ(picker->continueRecording(RecordingCaptureMode::screen, unlisted), std::nullopt);
    finishWaits();
    ASSERT_TRUE(run->done);
    EXPECT_EQ(kindOf(*run), RecordingSelectionOutcome::Kind::cancelled);
}

TEST_F(RecordingPickerTest, ACancelledTaskOrAnOpenSelectionGivesCancelled) {
    CancellationSource source;
    // A second run while the first is open is cancelled at once. The first waits until its own
    // token is cancelled.
    const auto first = open(makeOptions(false), source.token());
    const auto second = open(makeOptions(false));
    ASSERT_TRUE(second->done);
    EXPECT_EQ(kindOf(*second), RecordingSelectionOutcome::Kind::cancelled);
    EXPECT_FALSE(first->done);
    source.cancel();
    settle();
    ASSERT_TRUE(first->done);
    EXPECT_EQ(kindOf(*first), RecordingSelectionOutcome::Kind::cancelled);
    EXPECT_TRUE(picker->panels().isEmpty());
}

TEST_F(RecordingPickerTest, TheGrabsAreTakenAgainOnceAPopUpListCloses) {
    const auto run = open(makeOptions(false));
    settle();
    ASSERT_TRUE(desktop.pointerHeld && desktop.keyboardHeld);
    QComboBox* countdown = bar()->countdownList();
    countdown->showPopup();
    settle();
    // What the toolkit does when a pop-up closes: the grabs are gone.
    desktop.releaseInput();
    const int pointerTries = desktop.pointerTries;
    countdown->hidePopup();
    settle();
    EXPECT_GT(desktop.pointerTries, pointerTries);
    EXPECT_TRUE(desktop.pointerHeld);
    EXPECT_TRUE(desktop.keyboardHeld);
    EXPECT_FALSE(run->done);
}

} // namespace
} // namespace vimble::test
