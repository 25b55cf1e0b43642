/*
 * Checks TaskHandle, the handle startTask returns. The task runs once however many coroutines
 * await its result, and each awaiter receives the same value or exception. Cancelling through an
 * awaiter's own token ends only that wait, while cancel on the handle ends the task for everyone.
 * Other tests show that dropping a handle does not stop its task, that finished() waits without
 * rethrowing, and that an empty handle counts as finished. Time moves only through a
 * FakeContinuousClock on a ManualExecutor.
 */
#include "Platform/Async/TaskHandle.h"
#include "Platform/Async/FakeContinuousClock.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vimble {
namespace {

using namespace std::chrono_literals;

// One shared operation (a slow write) and the awaiters of it, all on a manual executor and a
// fake clock so that every step is explicit.
class SharedOperationTest : public testing::Test {
protected:
    TaskHandle<int> startWrite(bool fails) {
        return startTask(
            [this, fails](CancellationToken token) -> QCoro::Task<int> {
                // Counts how many times the body started; awaiters sharing one run leave it at 1.
                ++runs;
                co_await clock.sleep(10s, token);
                if (fails) {
                    throw std::runtime_error("disk full");
                }
                co_return 42;
            },
            executor);
    }

    struct Awaiter {
        // Each awaiter has its own source, so cancelling one reaches only that awaiter's wait.
        CancellationSource source;
        TaskHandle<std::string> task;
    };

    // Each awaiter reports what it saw: the value, the domain error or the cancellation.
    void await(Awaiter& awaiter, TaskHandle<int> operation) {
        awaiter.task = startTask(
            [operation, token = awaiter.source.token()]() -> QCoro::Task<std::string> {
                try {
                    // result is given the awaiter's own token, so cancelling it ends this wait and
                    // not the operation.
                    co_return std::to_string(co_await operation.result(token));
                } catch (const CancellationError&) {
                    co_return "cancelled";
                } catch (const std::runtime_error& error) {
                    co_return std::string("error: ") + error.what();
                }
            },
            executor);
    }

    static std::string outcome(const TaskHandle<std::string>& task) {
        // resultOf throws std::logic_error unless the task has finished.
        return test::resultOf(task.result());
    }

    ManualExecutor executor;
    FakeContinuousClock clock{executor};
    int runs = 0;
};

TEST_F(SharedOperationTest, ThreeAwaitersSeeOneRunAndTheSameResult) {
    const auto write = startWrite(false);
    Awaiter awaiters[3];
    for (auto& awaiter : awaiters) {
        await(awaiter, write);
    }
    executor.runUntilIdle();
    // All three awaiters are suspended while the write sleeps.
    EXPECT_FALSE(awaiters[0].task.isFinished());

    // The advance resumes the write and then its awaiters, with no further runUntilIdle.
    clock.advance(10s);

    EXPECT_EQ(runs, 1);
    for (auto& awaiter : awaiters) {
        ASSERT_TRUE(awaiter.task.isFinished());
        EXPECT_EQ(outcome(awaiter.task), "42");
    }
}

TEST_F(SharedOperationTest, ThreeAwaitersSeeTheSameError) {
    const auto write = startWrite(true);
    Awaiter awaiters[3];
    for (auto& awaiter : awaiters) {
        await(awaiter, write);
    }
    clock.advance(10s);

    EXPECT_EQ(runs, 1);
    for (auto& awaiter : awaiters) {
        ASSERT_TRUE(awaiter.task.isFinished());
        EXPECT_EQ(outcome(awaiter.task), "error: disk full");
    }
}

TEST_F(SharedOperationTest, CancellingOneAwaiterLeavesTheOthersAndTheOperation) {
    const auto write = startWrite(false);
    Awaiter awaiters[3];
    for (auto& awaiter : awaiters) {
        await(awaiter, write);
    }
    clock.advance(4s);

    // At 4s of the 10s write, the middle awaiter gives up.
    awaiters[1].source.cancel();
    executor.runUntilIdle();

    ASSERT_TRUE(awaiters[1].task.isFinished());
    EXPECT_EQ(outcome(awaiters[1].task), "cancelled");
    EXPECT_FALSE(write.isFinished());
    // The awaiter's cancel neither finished nor cancelled the shared operation.
    EXPECT_FALSE(write.isCancelled());
    EXPECT_FALSE(awaiters[0].task.isFinished());

    // The total reaches 10s, so the write finishes and the two remaining awaiters get its value.
    clock.advance(6s);
    EXPECT_EQ(outcome(awaiters[0].task), "42");
    EXPECT_EQ(outcome(awaiters[2].task), "42");
    EXPECT_EQ(runs, 1);
}

TEST_F(SharedOperationTest, AwaitingAFinishedOperationGivesItsValue) {
    const auto write = startWrite(false);
    clock.advance(10s);
    ASSERT_TRUE(write.isFinished());

    Awaiter late;
    // The operation is already finished, so the wait resumes at once with the stored value.
    await(late, write);
    executor.runUntilIdle();
    EXPECT_EQ(outcome(late.task), "42");
}

TEST_F(SharedOperationTest, EveryAwaiterGetsItsOwnCopyOfAValueThatOwnsMemory) {
    // A value moved out for the first awaiter would reach the next ones empty.
    const auto name =
        startTask([]() -> QCoro::Task<std::string> { co_return "segment 0.mp4"; }, executor);
    executor.runUntilIdle();
    for (int i = 0; i < 2; ++i) {
        // Two reads in turn. If the first had moved the string out, the second would get it empty.
        auto read = startTask(
            [name]() -> QCoro::Task<std::string> { co_return co_await name.result(); }, executor);
        executor.runUntilIdle();
        EXPECT_EQ(outcome(read), "segment 0.mp4");
    }
}

TEST_F(SharedOperationTest, CancellingTheHandleCancelsTheOperationForEveryAwaiter) {
    const auto write = startWrite(false);
    Awaiter awaiters[2];
    for (auto& awaiter : awaiters) {
        await(awaiter, write);
    }
    // This cancels the operation's own token. Its CancellationError reaches both awaiters, which
    // map it to "cancelled".
    write.cancel();
    executor.runUntilIdle();

    EXPECT_TRUE(write.isFinished());
    EXPECT_EQ(clock.sleeperCount(), 0u);
    for (auto& awaiter : awaiters) {
        EXPECT_EQ(outcome(awaiter.task), "cancelled");
    }
}

TEST(TaskHandleTest, DroppedHandleLetsTheTaskFinish) {
    ManualExecutor executor;
    FakeContinuousClock clock(executor);
    bool finished = false;
    {
        // The handle is destroyed at the closing brace, yet the task keeps sleeping and completes
        // on the advance below.
        auto dropped = startTask(
            [&](CancellationToken token) -> QCoro::Task<> {
                co_await clock.sleep(5s, token);
                finished = true;
            },
            executor);
    }
    clock.advance(5s);
    EXPECT_TRUE(finished);
}

TEST(TaskHandleTest, FinishedWaitsWithoutRethrowing) {
    ManualExecutor executor;
    FakeContinuousClock clock(executor);
    auto failing = startTask(
        [&](CancellationToken token) -> QCoro::Task<> {
            co_await clock.sleep(1s, token);
            throw std::runtime_error("boom");
        },
        executor);
    bool waited = false;
    auto waiter = startTask(
        [&]() -> QCoro::Task<> {
            // finished() resumes even though the task threw. The exception is kept for result(),
            // which rethrows it below.
            co_await failing.finished();
            waited = true;
        },
        executor);

    clock.advance(1s);

    EXPECT_TRUE(waited);
    EXPECT_THROW(test::resultOf(failing.result()), std::runtime_error);
}

TEST(TaskHandleTest, EmptyHandleCountsAsFinished) {
    const TaskHandle<int> empty;
    // A default handle has no task, so cancel has nothing to stop.
    empty.cancel();
    EXPECT_FALSE(empty.valid());
    EXPECT_TRUE(empty.isFinished());
    // finished() on an empty handle is already ready, so resultOf neither throws std::logic_error
    // nor rethrows.
    EXPECT_NO_THROW(test::resultOf(empty.finished()));
}

} // namespace
} // namespace vimble
