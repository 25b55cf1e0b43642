/*
 * Checks that TaskGroup starts tasks that each get its cancellation token, counts the ones still
 * running, and cancels them all on request. It also checks that a coroutine awaiting finished()
 * resumes only when no task remains. Sleepers wait on a FakeContinuousClock with that token and
 * log whether they "woke" or were "cancelled", while the test advances time and the ManualExecutor
 * step by step.
 */
#include "Platform/Async/TaskGroup.h"
#include "Platform/Async/FakeContinuousClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vimble {
namespace {

using namespace std::chrono_literals;

// Tasks that sleep on the fake clock and note how they ended; the group's end is awaited by a
// task of its own, so that each step is explicit.
class TaskGroupTest : public testing::Test {
protected:
    void startSleeper(std::string name, ContinuousDuration duration) {
        group.start([this, name, duration](CancellationToken token) -> QCoro::Task<> {
            try {
                // Cancelling the group makes this sleep throw CancellationError. It is caught
                // here, so the task still ends normally.
                co_await clock.sleep(duration, token);
                ends.push_back(name + " woke");
            } catch (const CancellationError&) {
                ends.push_back(name + " cancelled");
            }
        });
    }

    TaskHandle<> awaitGroup() {
        return startTask([this]() -> QCoro::Task<> { co_await group.finished(); }, executor);
    }

    ManualExecutor executor;
    FakeContinuousClock clock{executor};
    TaskGroup group{executor};
    std::vector<std::string> ends;
};

TEST_F(TaskGroupTest, CancellingEndsEveryTaskAndTheWaitResumesOnlyAfterTheLast) {
    startSleeper("ticker", 1s);
    startSleeper("sweep", 60s);
    // start runs each task up to its first suspension, so both count as running before the
    // executor has run.
    ASSERT_EQ(group.runningCount(), 2u);
    const TaskHandle<> waiting = awaitGroup();

    group.cancel();
    // cancel only requests the end; the sleepers' resumptions wait in the executor, so the group
    // has not finished yet.
    EXPECT_FALSE(waiting.isFinished());
    executor.runUntilIdle();

    EXPECT_EQ(ends, (std::vector<std::string>{"ticker cancelled", "sweep cancelled"}));
    EXPECT_TRUE(waiting.isFinished());
    EXPECT_EQ(group.runningCount(), 0u);
    // Cancelled sleeps are gone from the clock, and no work is left pending.
    EXPECT_EQ(clock.sleeperCount(), 0u);
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(TaskGroupTest, ATaskStartedAfterTheCancelIsCancelledAtOnce) {
    group.cancel();
    // The group is already cancelled, so this task's token is cancelled from the start and its
    // sleep throws at once.
    startSleeper("late", 1s);
    executor.runUntilIdle();
    EXPECT_EQ(ends, std::vector<std::string>{"late cancelled"});
    EXPECT_EQ(group.runningCount(), 0u);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(TaskGroupTest, WithoutCancelTheWaitCoversTasksStartedWhileItWaits) {
    startSleeper("first", 1s);
    const TaskHandle<> waiting = awaitGroup();
    clock.advance(500ms);
    startSleeper("second", 2s);

    // At 1s the first sleeper wakes. The second started at 500ms and is due at 2.5s, so the group
    // stays unfinished.
    clock.advance(500ms);
    EXPECT_EQ(ends, std::vector<std::string>{"first woke"});
    EXPECT_FALSE(waiting.isFinished());

    // Time is now 3s, past the second sleeper's 2.5s.
    clock.advance(2s);
    EXPECT_EQ(ends, (std::vector<std::string>{"first woke", "second woke"}));
    EXPECT_TRUE(waiting.isFinished());
}

TEST_F(TaskGroupTest, AnEmptyGroupIsFinishedAtOnce) {
    // The task ends inside start, so the group is already empty and finished when it is awaited,
    // and no runUntilIdle is needed.
    group.start([]() -> QCoro::Task<> { co_return; });
    EXPECT_EQ(group.runningCount(), 0u);
    const TaskHandle<> waiting = awaitGroup();
    EXPECT_TRUE(waiting.isFinished());
}

} // namespace
} // namespace vimble
