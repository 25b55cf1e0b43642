/*
 * Checks that a one-shot value resumes every waiting coroutine with the first value delivered and
 * ignores later deliveries. Most tasks run on a ManualExecutor, so a coroutine resumes only when
 * runUntilIdle is called. The cross-thread case uses the default constructor and lets
 * test::waitUntil drive the real event loop instead. Cancelling one wait must not use up the value
 * for others.
 */
#include "Platform/Async/OneShot.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/Async/ThreadPool.h"

#include "EventLoop.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace vimble {
namespace {

TEST(OneShot, FirstDeliveryWinsAndEveryWaiterSeesIt) {
    ManualExecutor executor;
    OneShot<std::string> done(executor);
    auto wait = [done]() -> QCoro::Task<std::string> { co_return co_await done.wait(); };
    auto first = startTask(wait, executor);
    auto second = startTask(wait, executor);
    // Both tasks reach their wait and suspend; nothing has been delivered yet, so neither can
    // finish.
    executor.runUntilIdle();
    EXPECT_FALSE(first.isFinished());

    done.deliver("started");
    // This second delivery is ignored: both waiters, and any later one, see "started".
    done.deliver("late");
    executor.runUntilIdle();

    ASSERT_TRUE(first.isFinished() && second.isFinished());
    EXPECT_EQ(test::resultOf(first.result()), "started");
    EXPECT_EQ(test::resultOf(second.result()), "started");
    // A wait that begins after the delivery resumes at once with the same value.
    auto third = startTask(wait, executor);
    executor.runUntilIdle();
    EXPECT_EQ(test::resultOf(third.result()), "started");
}

TEST(OneShot, CancelledWaitThrowsAndLeavesTheValueForOthers) {
    ManualExecutor executor;
    OneShot<int> done(executor);
    CancellationSource source;
    auto cancelled = startTask(
        [done, token = source.token()]() -> QCoro::Task<int> {
            co_return co_await done.wait(token);
        },
        executor);
    executor.runUntilIdle();
    // The wait is already suspended when the token is cancelled, so it ends with CancellationError
    // once the executor runs again.
    source.cancel();
    executor.runUntilIdle();
    ASSERT_TRUE(cancelled.isFinished());
    EXPECT_THROW(test::resultOf(cancelled.result()), CancellationError);

    // The cancelled wait did not consume the one-shot, so this delivery still reaches a later
    // waiter.
    done.deliver(7);
    auto later =
        startTask([done]() -> QCoro::Task<int> { co_return co_await done.wait(); }, executor);
    executor.runUntilIdle();
    EXPECT_EQ(test::resultOf(later.result()), 7);
}

TEST(OneShot, DeliveryFromAnotherThreadResumesOnTheMainThread) {
    OneShot<QThread*> done;
    auto waiter = startTask([done]() -> QCoro::Task<bool> {
        QThread* const main = QThread::currentThread();
        auto report = [done] { done.deliver(QThread::currentThread()); };
        // report runs on a pool thread, so the delivered value is that thread. The wait that
        // follows finds the value already there.
        co_await runInPool(std::move(report));
        QThread* const deliverer = co_await done.wait();
        co_return deliverer != main&& QThread::currentThread() == main;
    });
    // ASSERT_TRUE fails the test if waitUntil returns false before the task has finished.
    ASSERT_TRUE(test::waitUntil([&] { return waiter.isFinished(); }));
    EXPECT_TRUE(test::resultOf(waiter.result()));
}

} // namespace
} // namespace vimble
