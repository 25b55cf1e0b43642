/*
 * Tests the system continuous clock against real time, and FakeContinuousClock driven by a
 * ManualExecutor. The system tests wait with generous timeouts instead of timing assertions. The
 * fake tests show that advance wakes every sleep due within the step in deadline order, with ties
 * in the order they were registered and sleeps started during the step also served. They also show
 * that suspend wakes a due sleep once with the whole step passed, and that cancellation ends a
 * sleep without moving time.
 */
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Async/TaskHandle.h"

#include "EventLoop.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vimble {
namespace {

using namespace std::chrono_literals;

TEST(SystemContinuousClockTest, CancelledLongSleepEndsPromptlyWithCancellation) {
    auto& clock = systemContinuousClock();
    CancellationSource source;
    bool cancelled = false;
    auto sleeper = startTask([&]() -> QCoro::Task<> {
        try {
            co_await clock.sleep(20s, source.token());
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    // Pumps events so the task has started its sleep, which must still be pending before the
    // cancel.
    test::pumpEvents(20);
    ASSERT_FALSE(sleeper.isFinished());

    // Ending long before the 20 s deadline shows that cancellation woke it, without a timed
    // assertion that a loaded machine could break.
    source.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return sleeper.isFinished(); }, 5000));
    EXPECT_TRUE(cancelled);
}

TEST(SystemContinuousClockTest, SleepWakesNoEarlierThanItsDeadline) {
    auto& clock = systemContinuousClock();
    // The deadline is fixed before the task starts, so the wake time is compared against one
    // instant.
    const auto deadline = clock.now() + 30ms;
    ContinuousInstant wokeAt;
    auto sleeper = startTask([&]() -> QCoro::Task<> {
        co_await clock.sleepUntil(deadline);
        wokeAt = clock.now();
    });
    ASSERT_TRUE(test::waitUntil([&] { return sleeper.isFinished(); }, 5000));
    EXPECT_GE(wokeAt, deadline);
    EXPECT_NO_THROW(test::resultOf(sleeper.result()));
}

TEST(SystemContinuousClockTest, AlreadyCancelledTokenThrowsWithoutSleeping) {
    CancellationSource source;
    source.cancel();
    auto sleep = systemContinuousClock().sleep(20s, source.token());
    // With the token already cancelled the returned task is ready at once, and reading its result
    // throws.
    ASSERT_TRUE(sleep.isReady());
    EXPECT_THROW(test::resultOf(std::move(sleep)), CancellationError);
}

TEST(FakeContinuousClockTest, OneLargeStepWakesEveryDueSleepInOrder) {
    ManualExecutor executor;
    FakeContinuousClock clock(executor);
    const auto start = clock.now();
    std::vector<std::pair<std::string, ContinuousDuration>> woken;
    std::vector<TaskHandle<>> sleepers;
    const auto sleepFor = [&](std::string name, ContinuousDuration delay) {
        sleepers.push_back(startTask(
            [&, name, delay]() -> QCoro::Task<> {
                co_await clock.sleep(delay);
                woken.emplace_back(name, clock.now() - start);
            },
            executor));
    };
    // Two sleeps share the 120 s deadline, one ends exactly at the 130 s step and one ends 1 s
    // past it.
    sleepFor("lifetime", 120s);
    sleepFor("legend", 2s);
    sleepFor("edge", 130s);
    sleepFor("late", 131s);
    sleepFor("tie", 120s);
    // A poller that sleeps again each time it wakes.
    sleepers.push_back(startTask(
        [&]() -> QCoro::Task<> {
            for (int i = 0; i < 3; ++i) {
                co_await clock.sleep(50s);
                woken.emplace_back("poll", clock.now() - start);
            }
        },
        executor));

    clock.advance(130s);

    // The poller wakes at 50 and 100 inside the same step; lifetime precedes tie at 120 because it
    // registered first, and a deadline equal to the new time counts as due.
    const std::vector<std::pair<std::string, ContinuousDuration>> expected{
        {"legend", 2s},     {"poll", 50s}, {"poll", 100s},
        {"lifetime", 120s}, {"tie", 120s}, {"edge", 130s}};
    EXPECT_EQ(woken, expected);
    EXPECT_EQ(clock.now() - start, 130s);
    // Still pending: late at 131 and the poller's third sleep at 150; the 20 s advance to 150
    // wakes both, for 8 in all.
    EXPECT_EQ(clock.sleeperCount(), 2u);

    clock.advance(20s);
    EXPECT_EQ(woken.size(), 8u);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST(FakeContinuousClockTest, SuspendWakesDueSleepsOnceWithTheWholeStepPassed) {
    ManualExecutor executor;
    FakeContinuousClock clock(executor);
    const auto start = clock.now();
    std::vector<ContinuousDuration> woken;
    auto poller = startTask(
        [&]() -> QCoro::Task<> {
            for (int i = 0; i < 3; ++i) {
                co_await clock.sleep(1s);
                woken.push_back(clock.now() - start);
            }
        },
        executor);
    // Runs the poller until it has registered its first 1 s sleep, so the suspend below finds it.
    executor.runUntilIdle();

    // The 130 s jump wakes that sleep once, reporting 130 instead of a wake for each second; the
    // next sleep counts from 130.
    clock.suspend(130s);
    EXPECT_EQ(woken, std::vector<ContinuousDuration>{130s});

    clock.advance(1s);
    EXPECT_EQ(woken, (std::vector<ContinuousDuration>{130s, 131s}));
    // The last sleep ends too, so the task is not left suspended.
    clock.advance(1s);
    EXPECT_EQ(woken.size(), 3u);
}

TEST(FakeContinuousClockTest, CancelledSleepEndsWithoutTimeMoving) {
    ManualExecutor executor;
    FakeContinuousClock clock(executor);
    CancellationSource source;
    bool cancelled = false;
    auto sleeper = startTask(
        [&]() -> QCoro::Task<> {
            try {
                co_await clock.sleep(20s, source.token());
            } catch (const CancellationError&) {
                cancelled = true;
            }
        },
        executor);
    // The cancel comes before the executor runs, so the sleep ends through the token alone, with
    // no advance and no sleeper left.
    source.cancel();
    executor.runUntilIdle();

    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(sleeper.isFinished());
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

} // namespace
} // namespace vimble
