// The area and window pickers over a fake desktop, fake hot keys and the fake clock: what opens,
// who holds the input, how the selection ends and what the caller gets.

#include "VimbleCapture/AreaPicker.h"

#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/HotKeys/FakeHotKeys.h"
#include "VimbleCapture/FakeSelectionDesktop.h"
#include "VimbleCapture/SelectionKeys.h"
#include "VimbleCapture/SelectionLegend.h"
#include "VimbleCapture/SelectionPanel.h"
#include "VimbleCapture/SelectionSurface.h"
#include "VimbleCapture/WindowPicker.h"
#include "support/NamedCase.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

using namespace std::chrono_literals;

// The fake desktop's own process id. Windows owned by it are not offered, and a notification owned
// by it does not count.
constexpr std::int32_t kOwn = 100;
// The display id expected in area targets from the fake desktop.
constexpr std::uint32_t kDisplay = 7;

// Windows default to another owner (200), layer 0 and full opacity.
CaptureWindow window(std::uint32_t id, QRectF frame, std::int32_t owner = 200, int layer = 0,
                     double alpha = 1) {
    return CaptureWindow{id, frame, owner, layer, alpha};
}

struct Selection {
    bool done = false;
    // An empty value with done set means the selection ended without a target.
    std::optional<CaptureTarget> value;
    bool threwCancellation = false;
};

class PickerTest : public testing::Test {
protected:
    PickerTest() {
        desktop.ownProcess = kOwn;
        // Window 41 is the active one that the picker activates again after closing.
        desktop.active = 41;
        desktop.onScreen = {window(11, {100, 100, 300, 200}), window(12, {0, 0, 800, 600})};
    }
    ~PickerTest() override {
        // The picker goes first, so its deferred deletions run in settle() while its dependencies
        // still exist.
        picker.reset();
        settle();
    }

    std::shared_ptr<Selection> open(bool windowMode = false, bool permits = true,
                                    CancellationToken token = {}) {
        auto run = std::make_shared<Selection>();
        auto body = [this, run, windowMode, permits, token]() -> QCoro::Task<> {
            run->value = co_await picker->choose(windowMode, permits, token);
            run->done = true;
        };
        tasks.push_back(startTask(std::move(body), executor));
        settle();
        return run;
    }

    void settle() {
        executor.runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    SelectionSurface* surface() { return picker->surfaces().value(0); }

    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                          ? Qt::MouseButtons()
                                          : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, surface()->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(surface(), &event);
    }

    void showNotification(double height = 60, double alpha = 1, std::int32_t owner = 300) {
        // Window 90 is prepended, so it comes first in the on-screen list, at layer 25. The
        // notification cases vary its height, opacity and owner.
        desktop.onScreen.prepend(window(90, {900, 10, 300, height}, owner, 25, alpha));
    }

    ManualExecutor executor;
    FakeContinuousClock clock{executor};
    FakeSelectionDesktop desktop;
    FakeHotKeys hotKeys;
    std::unique_ptr<AreaPicker> picker =
        std::make_unique<AreaPicker>(desktop, hotKeys, nullptr, clock, executor);
    std::vector<TaskHandle<>> tasks;
};

TEST_F(PickerTest, OpensAPanelPerScreenOverItsFrozenPicture) {
    // A 4 by 4 red picture, so the frozen frame can be compared exactly.
    desktop.picture = QImage(4, 4, QImage::Format_RGB32);
    desktop.picture.fill(Qt::red);
    const auto run = open();
    ASSERT_EQ(picker->panels().size(), 1);
    EXPECT_TRUE(picker->panels()[0]->isVisible());
    EXPECT_EQ(desktop.screenGrabs, 1);
    EXPECT_EQ(picker->frozenFrame(*surface()), desktop.picture);
    EXPECT_TRUE(desktop.pointerHeld);
    EXPECT_TRUE(desktop.keyboardHeld);
    EXPECT_TRUE(picker->holdsPointer());
    // When the input is grabbed, no hot keys are registered.
    EXPECT_EQ(picker->keys(), nullptr);
    EXPECT_FALSE(run->done);
}

TEST_F(PickerTest, ADragEndsWithItsAreaAndClosesEverything) {
    const auto run = open();
    mouse(QEvent::MouseButtonPress, {100, 100});
    mouse(QEvent::MouseMove, {300, 250});
    mouse(QEvent::MouseButtonRelease, {300, 250});
    settle();
    // The run does not end on release. Advancing restoreSettle alone is enough here for it to end
    // with the dragged rectangle.
    EXPECT_FALSE(run->done); // the focus settles first
    clock.advance(AreaPicker::restoreSettle);
    ASSERT_TRUE(run->done);
    ASSERT_TRUE(run->value && run->value->asArea());
    EXPECT_EQ(run->value->asArea()->displayId, kDisplay);
    EXPECT_EQ(run->value->asArea()->rect, QRectF(100, 100, 200, 150));
    EXPECT_TRUE(picker->panels().isEmpty());
    EXPECT_FALSE(desktop.pointerHeld);
    EXPECT_FALSE(desktop.keyboardHeld);
    EXPECT_FALSE(picker->isOpen());
}

TEST_F(PickerTest, ASecondChooseGivesNoneAndLeavesTheFirstOpen) {
    const auto first = open();
    const auto second = open();
    EXPECT_TRUE(second->done);
    // The second call returns empty at once. The windows are still read only once, for the first
    // run.
    EXPECT_FALSE(second->value);
    EXPECT_FALSE(first->done);
    EXPECT_EQ(picker->panels().size(), 1);
    EXPECT_EQ(desktop.windowReads, 1);
}

TEST_F(PickerTest, ATaskCancelledBeforeShowsNothing) {
    CancellationSource source;
    source.cancel();
    // A token cancelled before the call ends the run before any window is read or screen is
    // grabbed.
    const auto run = open(false, true, source.token());
    EXPECT_TRUE(run->done);
    EXPECT_FALSE(run->value);
    EXPECT_EQ(desktop.windowReads, 0);
    EXPECT_EQ(desktop.screenGrabs, 0);

    WindowPicker windows(desktop, hotKeys, nullptr, clock, executor);
    auto threw = std::make_shared<bool>(false);
    auto body = [&windows, threw, token = source.token()]() -> QCoro::Task<> {
        try {
            // Given the cancelled token, WindowPicker::select throws CancellationError instead of
            // returning empty, and opens no panel.
            co_await windows.select(token);
        } catch (const CancellationError&) {
            *threw = true;
        }
    };
    tasks.push_back(startTask(std::move(body), executor));
    settle();
    EXPECT_TRUE(*threw);
    EXPECT_TRUE(windows.selector().panels().isEmpty());
}

TEST_F(PickerTest, CancellingTheWaitingTaskClosesThePanels) {
    CancellationSource source;
    const auto run = open(false, true, source.token());
    ASSERT_EQ(picker->panels().size(), 1);
    source.cancel();
    settle();
    EXPECT_TRUE(run->done);
    EXPECT_FALSE(run->value);
    EXPECT_TRUE(picker->panels().isEmpty());
}

TEST_F(PickerTest, EscapeEndsWithNoneAndASecondDoesNothing) {
    const auto run = open();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(surface(), &escape);
    settle();
    EXPECT_TRUE(run->done);
    EXPECT_FALSE(run->value);
    // Finishing an already closed picker changes nothing.
    picker->finish(std::nullopt); // what a second Escape would do
    settle();
    EXPECT_FALSE(picker->isOpen());
}

struct ScreenCase {
    const char* name;
    // One entry per fake screen, each reusing the primary screen, with its display id or none.
    QList<std::optional<std::uint32_t>> ids;
    int panels;
};

class ScreenTest : public PickerTest, public testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenTest, OnlyScreensWithADisplayIdGetAPanel) {
    desktop.allScreens.clear();
    for (const auto& id : GetParam().ids) {
        desktop.allScreens.append({QGuiApplication::primaryScreen(), id});
    }
    const auto run = open();
    EXPECT_EQ(picker->panels().size(), GetParam().panels);
    // When no panel opens, choose returns empty at once.
    EXPECT_EQ(run->done, GetParam().panels == 0);
    EXPECT_FALSE(run->value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenTest,
                         testing::Values(ScreenCase{"one without", {std::nullopt, 7}, 1},
                                         ScreenCase{"none left", {std::nullopt}, 0},
                                         ScreenCase{"no screens", {}, 0}),
                         caseName);

TEST_F(PickerTest, WindowModeOffersOnlySelectableWindowsAndClicksTheHoveredOne) {
    // Window 13 is owned by the picker's own process and window 14 is 3 by 3, so both are left
    // out. The order 11, 12 follows the on-screen list.
    desktop.onScreen.append(window(13, {10, 10, 200, 200}, kOwn)); // ours
    desktop.onScreen.prepend(window(14, {0, 0, 3, 3}));            // too small
    // The pointer at (150,150) lies inside both 11 and 12, and the first of them in the list, 11,
    // is the hovered one.
    desktop.pointerAt = {150, 150};
    const auto run = open(true);
    QList<std::uint32_t> ids;
    for (const auto& w : picker->windows()) {
        ids << w.id;
    }
    EXPECT_EQ(ids, (QList<std::uint32_t>{11, 12}));
    ASSERT_TRUE(picker->hoveredWindow());
    EXPECT_EQ(picker->hoveredWindow()->id, 11u);
    // The press carries Alt, and the chosen window comes back with shadow off.
    mouse(QEvent::MouseButtonPress, {150, 150}, Qt::AltModifier);
    settle();
    clock.advance(AreaPicker::restoreSettle);
    ASSERT_TRUE(run->done && run->value && run->value->asWindow());
    EXPECT_EQ(run->value->asWindow()->windowId, 11u);
    EXPECT_FALSE(run->value->asWindow()->shadow);
}

TEST_F(PickerTest, AClickOverNoWindowEndsNothing) {
    // With no windows, a click in window mode picks nothing and the run stays open.
    desktop.onScreen.clear();
    const auto run = open(true);
    mouse(QEvent::MouseButtonPress, {150, 150});
    mouse(QEvent::MouseButtonRelease, {150, 150});
    settle();
    EXPECT_FALSE(run->done);
}

TEST_F(PickerTest, SpaceTogglesOnlyWithWindowsPermittedAndNoDrag) {
    open(false, true);
    // Each Space press toggles window mode and a release does nothing, so press, release, press
    // ends back in area mode.
    picker->spaceKey(true);
    EXPECT_TRUE(picker->isWindowMode());
    picker->spaceKey(false);
    EXPECT_TRUE(picker->isWindowMode());
    picker->spaceKey(true);
    EXPECT_FALSE(picker->isWindowMode());

    mouse(QEvent::MouseButtonPress, {10, 10});
    mouse(QEvent::MouseMove, {100, 100});
    // During a drag, Space moves the selection instead of switching mode, and releasing Space
    // stops the move.
    picker->spaceKey(true);
    EXPECT_FALSE(picker->isWindowMode());
    EXPECT_TRUE(surface()->isMoving());
    picker->spaceKey(false);
    EXPECT_FALSE(surface()->isMoving());

    picker->cancel();
    settle();
    // With windows not permitted, Space never switches mode.
    open(false, false);
    picker->spaceKey(true);
    EXPECT_FALSE(picker->isWindowMode());
}

TEST_F(PickerTest, TheLegendHidesTwoSecondsAfterOpeningPushedBackByAModeSwitch) {
    open();
    surface()->setReducesMotion([] { return true; });
    surface()->setPreviewPointer(QPointF(200, 200));
    surface()->updateAdornments();
    // The legend hides 2 s after opening. A mode switch at 1.5 s moves this to 3.5 s, so it still
    // shows at 2.5 s and is hidden at 3.5 s.
    EXPECT_EQ(picker->legendTimer().hidesAt, picker->now() + 2s);
    clock.advance(1500ms);
    picker->spaceKey(true);
    EXPECT_EQ(picker->legendTimer().hidesAt, picker->now() + 2s);
    clock.advance(1000ms);
    settle();
    EXPECT_TRUE(picker->legendTimer().hidesAt);
    EXPECT_FALSE(surface()->legend().isHidden());
    clock.advance(1000ms);
    settle();
    EXPECT_TRUE(surface()->legend().isHidden());
}

TEST_F(PickerTest, TheRestoreWaitsOnlyAfterATarget) {
    const auto cancelled = open();
    desktop.active = 99; // the overlay took the focus
    picker->cancel();
    settle();
    EXPECT_TRUE(cancelled->done);
    // A cancel activates window 41 again and ends the run at once.
    EXPECT_EQ(desktop.activations, (std::vector<std::uint32_t>{41}));

    desktop.active = 41;
    const auto chosen = open();
    desktop.active = 99;
    picker->finish(CaptureTarget::area(kDisplay, {0, 0, 10, 10}));
    settle();
    // A chosen target also activates 41 at once, but the run is not done after 500 ms and ends
    // only 50 ms later, at 550 ms, after the settling pause.
    EXPECT_EQ(desktop.activations, (std::vector<std::uint32_t>{41, 41}));
    clock.advance(490ms);
    EXPECT_FALSE(chosen->done);
    clock.advance(10ms);
    EXPECT_FALSE(chosen->done); // then the settling pause
    clock.advance(50ms);
    EXPECT_TRUE(chosen->done);
}

TEST_F(PickerTest, NothingIsRestoredWhenOurOwnWindowWasActive) {
    // When the active window at opening is one of ours, nothing is activated after closing.
    desktop.ownWindows = {41};
    const auto run = open();
    desktop.active = 99;
    picker->cancel();
    settle();
    EXPECT_TRUE(run->done);
    EXPECT_TRUE(desktop.activations.empty());
}

TEST_F(PickerTest, ThePointerIsTriedTwentyTimesTheKeyboardUntilItIsFree) {
    desktop.pointerBusy = true;
    desktop.keyboardBusy = true;
    QSignalSpy ready(picker.get(), &AreaPicker::ready);
    const auto run = open();
    // Thirty steps of 25 ms: pointer tries stop at 20, while the keyboard gets one try at opening
    // plus one per step, 31 in all.
    for (int i = 0; i < 30; ++i) {
        clock.advance(25ms);
    }
    EXPECT_EQ(desktop.pointerTries, 20);
    EXPECT_EQ(desktop.keyboardTries, 31);
    EXPECT_FALSE(picker->holdsPointer());
    // ready is not emitted until the keyboard is held. The 32nd try holds it, and no further try
    // follows in the next 250 ms.
    EXPECT_EQ(ready.count(), 0);
    desktop.keyboardBusy = false;
    clock.advance(25ms);
    EXPECT_TRUE(picker->holdsKeyboard());
    EXPECT_EQ(ready.count(), 1);
    clock.advance(250ms);
    EXPECT_EQ(desktop.keyboardTries, 32);
    EXPECT_FALSE(run->done);
}

struct NotificationCase {
    const char* name;
    double height;
    double alpha;
    std::int32_t owner;
    bool activates;
};

class NotificationTest : public PickerTest, public testing::WithParamInterface<NotificationCase> {};

TEST_P(NotificationTest, DecidesWhetherTheSelectionTakesTheInput) {
    const auto& param = GetParam();
    showNotification(param.height, param.alpha, param.owner);
    open();
    // A window that counts as a notification means no pointer try at all, and two hot keys (Escape
    // and Space) instead of grabbed keys.
    EXPECT_EQ(picker->isActivating(), param.activates);
    EXPECT_EQ(desktop.pointerTries > 0, param.activates);
    EXPECT_EQ(picker->keys() == nullptr, param.activates);
    EXPECT_EQ(hotKeys.keysOf(SelectionKeys::owner).size(), param.activates ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotificationTest,
                         testing::Values(NotificationCase{"tall enough", 60, 1, 300, false},
                                         NotificationCase{"too low", 59, 1, 300, true},
                                         NotificationCase{"invisible", 60, 0, 300, true},
                                         NotificationCase{"ours", 60, 1, kOwn, true}),
                         caseName);

TEST_F(PickerTest, WithANotificationTheHotKeysDriveTheSelection) {
    showNotification();
    const auto run = open();
    EXPECT_EQ(desktop.pointerTries + desktop.keyboardTries, 0);
    EXPECT_FALSE(picker->holdsPointer());
    // The Space hot key toggles window mode, as the Space key does when grabbed.
    hotKeys.deliver(SelectionKeys::owner, SelectionKeys::spaceId, true);
    EXPECT_TRUE(picker->isWindowMode());
    hotKeys.deliver(SelectionKeys::owner, SelectionKeys::spaceId, false);
    hotKeys.deliver(SelectionKeys::owner, SelectionKeys::escapeId, true);
    settle();
    EXPECT_TRUE(run->done);
    EXPECT_FALSE(run->value);
    // Escape ends the run empty, gives the hot keys back and activates nothing. A later Escape is
    // not delivered to anything.
    EXPECT_TRUE(hotKeys.keysOf(SelectionKeys::owner).empty());
    EXPECT_TRUE(desktop.activations.empty());
    hotKeys.deliver(SelectionKeys::owner, SelectionKeys::escapeId, true); // reaches nothing
}

TEST_F(PickerTest, WithoutTheEscapeHotKeyTheKeyboardIsTakenAsSoonAsItIsFree) {
    showNotification();
    // When the Escape hot key is refused, the picker grabs the keyboard alone, never the pointer,
    // and takes it 25 ms after the keyboard is freed.
    hotKeys.refused = {CaptureShortcut(SelectionKeys::escapeKeyCode, 0)};
    desktop.keyboardBusy = true;
    const auto run = open();
    clock.advance(2s);
    EXPECT_EQ(desktop.pointerTries, 0);
    EXPECT_FALSE(desktop.keyboardHeld);
    desktop.keyboardBusy = false;
    clock.advance(25ms);
    EXPECT_TRUE(desktop.keyboardHeld);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(surface(), &escape);
    settle();
    EXPECT_TRUE(run->done);
    // Escape through the grabbed keyboard ends the run and releases the keyboard.
    EXPECT_FALSE(desktop.keyboardHeld);
}

} // namespace
} // namespace vimble::test
