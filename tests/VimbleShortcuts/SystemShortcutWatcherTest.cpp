/*
 * Tests the shortcut watcher against a fake desktop event source and a fake clock driven by a
 * manual executor. While the settings app is in front the watcher reads every two seconds, and it
 * reads once more when that app leaves. It also reads on wake and on app activation, but only
 * while the session is active. Each helper runs the executor until idle after acting, so the
 * watcher has reacted to an event before the next expectation is checked.
 */
#include "VimbleShortcuts/SystemShortcutWatcher.h"

#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Desktop/DesktopEventSource.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

using namespace std::chrono_literals;
using Desktop = DesktopEventSource;

const QString settingsApp = QStringLiteral("settings");
const QString otherApp = QStringLiteral("editor");

// Keeps the last handler even after stop(), so that late events can be sent.
class FakeDesktopEvents final : public DesktopEventSource {
public:
    void start(Handler handler) override {
        ++starts;
        m_handler = std::move(handler);
    }
    void stop() override { ++stops; }
    [[nodiscard]] std::optional<QString> frontAppID() const override { return front; }

    void send(const Desktop::Event& event) const { m_handler(event); }

    // Defaults to another app, so a watcher started without changing this is not polling; tests
    // set settingsApp before start() to begin with settings in front.
    std::optional<QString> front = otherApp;
    int starts = 0;
    int stops = 0;

private:
    Handler m_handler;
};

class SystemShortcutWatcherTest : public testing::Test {
protected:
    // A cancelled poll finishes on the executor: run it, or its sleep is never freed.
    ~SystemShortcutWatcherTest() override {
        watcher.stop();
        executor.runUntilIdle();
    }

    void start() {
        watcher.start([this] { ++reads; });
        executor.runUntilIdle();
    }
    void send(const Desktop::Event& event) {
        events.send(event);
        executor.runUntilIdle();
    }

    ManualExecutor executor;
    FakeContinuousClock clock{executor};
    FakeDesktopEvents events;
    // Declared last among the collaborators, so it is destroyed first, after the fixture
    // destructor has already stopped it and drained its cancelled poll.
    SystemShortcutWatcher watcher{events, clock, settingsApp, executor};
    int reads = 0;
};

TEST_F(SystemShortcutWatcherTest, SettingsInFrontPollsEveryTwoSecondsAndLeavingReadsOnce) {
    start();
    send(Desktop::FrontAppChanged{settingsApp});
    EXPECT_EQ(reads, 0);
    // 1999ms stops one millisecond short of the two-second deadline; the next 1ms reaches it and
    // gives the first read.
    clock.advance(1999ms);
    EXPECT_EQ(reads, 0);
    clock.advance(1ms);
    EXPECT_EQ(reads, 1);
    clock.advance(2s);
    EXPECT_EQ(reads, 2);

    // Leaving settings reads at once (the third read) and cancels the poll, so no sleep stays
    // registered with the clock.
    send(Desktop::FrontAppChanged{otherApp});
    EXPECT_EQ(reads, 3);
    EXPECT_FALSE(watcher.isPolling());
    clock.advance(10s);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(SystemShortcutWatcherTest, StartingWithSettingsInFrontPollsWithoutReading) {
    events.front = settingsApp;
    start();
    EXPECT_TRUE(watcher.isPolling());
    EXPECT_EQ(reads, 0);
    clock.advance(2s);
    EXPECT_EQ(reads, 1);
}

TEST_F(SystemShortcutWatcherTest, SleepingScreensStopThePollAndWakingRestartsItWithoutARead) {
    events.front = settingsApp;
    start();
    send(Desktop::Screens{true});
    EXPECT_FALSE(watcher.isPolling());
    clock.advance(5s);
    EXPECT_EQ(reads, 0);

    // Waking the screens restarts the poll because settings is still the front app from start();
    // the first read then comes only after a full two seconds.
    send(Desktop::Screens{false});
    EXPECT_TRUE(watcher.isPolling());
    EXPECT_EQ(reads, 0);
    clock.advance(2s);
    EXPECT_EQ(reads, 1);
}

TEST_F(SystemShortcutWatcherTest, WakeAndActivationReadOnlyWhileTheSessionIsActive) {
    start();
    send(Desktop::Woke{});
    EXPECT_EQ(reads, 1);
    send(Desktop::AppBecameActive{});
    EXPECT_EQ(reads, 2);

    // With the session inactive, wake, activation and settings coming to front neither read nor
    // poll.
    send(Desktop::Session{false});
    send(Desktop::Woke{});
    send(Desktop::AppBecameActive{});
    send(Desktop::FrontAppChanged{settingsApp});
    EXPECT_FALSE(watcher.isPolling());
    clock.advance(5s);
    EXPECT_EQ(reads, 2);

    // Settings came to front while the session was inactive, so reactivating the session starts
    // polling at once.
    send(Desktop::Session{true});
    EXPECT_TRUE(watcher.isPolling());
    send(Desktop::AppBecameActive{});
    EXPECT_EQ(reads, 3);
}

TEST_F(SystemShortcutWatcherTest, StartsOnceAndIgnoresEventsAfterStop) {
    start();
    // A second start() leaves the event source alone: it is started only once.
    start();
    EXPECT_EQ(events.starts, 1);

    watcher.stop();
    EXPECT_EQ(events.stops, 1);
    // The fake keeps its handler after stop(), so these events reach the stopped watcher, which
    // must ignore them.
    send(Desktop::FrontAppChanged{settingsApp});
    send(Desktop::AppBecameActive{});
    EXPECT_FALSE(watcher.isPolling());
    clock.advance(5s);
    EXPECT_EQ(reads, 0);

    // And it can be started again.
    start();
    EXPECT_EQ(events.starts, 2);
    send(Desktop::AppBecameActive{});
    EXPECT_EQ(reads, 1);
}

TEST_F(SystemShortcutWatcherTest, StoppingWhilePollingEndsThePoll) {
    events.front = settingsApp;
    start();
    watcher.stop();
    clock.advance(10s);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

} // namespace
} // namespace vimble
