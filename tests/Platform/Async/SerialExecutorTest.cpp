/*
 * Checks that SerialExecutor starts queued operations one at a time, in submission order, and
 * never inline at submission. When a running operation suspends, here on a FakeContinuousClock
 * sleep, the next queued one starts instead of waiting for it to end. Work runs only through the
 * ManualExecutor's runUntilIdle or clock.advance, and the log records each start and end in the
 * order they happened.
 */
#include "Platform/Async/SerialExecutor.h"
#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Async/TaskHandle.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vimble {
namespace {

using namespace std::chrono_literals;

class SerialExecutorTest : public testing::Test {
protected:
    // Submits an operation that logs its start, optionally sleeps, then logs its end.
    TaskHandle<> submit(std::string name, ContinuousDuration sleep = {}) {
        return startTask(
            [this, name, sleep]() -> QCoro::Task<> {
                auto operation = [this, name, sleep]() -> QCoro::Task<> {
                    log.push_back(name + " start");
                    if (sleep > ContinuousDuration::zero()) {
                        // Only a positive sleep suspends. With zero, the operation logs its start
                        // and end in one step, which is why "B start" and "B end" sit next to each
                        // other.
                        co_await clock.sleep(sleep);
                    }
                    log.push_back(name + " end");
                };
                co_await serial.run(std::move(operation));
            },
            executor);
    }

    // Declared first, because the clock and the serial executor below are constructed from it.
    ManualExecutor executor;
    FakeContinuousClock clock{executor};
    SerialExecutor serial{executor};
    std::vector<std::string> log;
};

TEST_F(SerialExecutorTest, NextOperationRunsWhileOneAwaitsAndOrderIsKept) {
    const auto a = submit("A", 10s);
    executor.runUntilIdle();
    // A has logged its start and is suspended on its 10s sleep.
    ASSERT_EQ(log, std::vector<std::string>{"A start"});

    const auto b = submit("B");
    const auto c = submit("C");
    executor.runUntilIdle();
    // B and C each run to completion while A is still asleep, in the order they were submitted.
    EXPECT_EQ(log, (std::vector<std::string>{"A start", "B start", "B end", "C start", "C end"}));
    EXPECT_FALSE(a.isFinished());

    // The advance itself resumes A; the next line checks the log without another runUntilIdle.
    clock.advance(10s);
    EXPECT_EQ(log.back(), "A end");
    EXPECT_TRUE(a.isFinished());
}

TEST_F(SerialExecutorTest, OperationsStartInSubmissionOrderAndNotInline) {
    const auto a = submit("A");
    const auto b = submit("B", 1s);
    const auto c = submit("C");
    EXPECT_TRUE(log.empty());
    // Submitting runs nothing: all three operations are queued until the executor runs.
    EXPECT_EQ(serial.queuedCount(), 3u);

    executor.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"A start", "A end", "B start", "C start", "C end"}));

    clock.advance(1s);
    EXPECT_EQ(log.back(), "B end");
    EXPECT_TRUE(b.isFinished());
}

TEST_F(SerialExecutorTest, FailureReachesItsCallerAndTheQueueGoesOn) {
    auto failing = startTask(
        [this]() -> QCoro::Task<int> {
            // serial.run also takes a plain, non-coroutine callable. Its exception is delivered to
            // the task that awaited it.
            co_return co_await serial.run([]() -> int { throw std::runtime_error("no space"); });
        },
        executor);
    auto next =
        startTask([this]() -> QCoro::Task<int> { co_return co_await serial.run([] { return 7; }); },
                  executor);
    executor.runUntilIdle();

    ASSERT_TRUE(failing.isFinished());
    EXPECT_THROW(test::resultOf(failing.result()), std::runtime_error);
    ASSERT_TRUE(next.isFinished());
    // The failure did not stop the queue: the next operation still ran and returned its value.
    EXPECT_EQ(test::resultOf(next.result()), 7);
}

} // namespace
} // namespace vimble
