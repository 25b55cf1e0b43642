/*
 * Checks that runInPool runs a callable off the main thread and resumes the awaiting coroutine on
 * the main thread with its value or exception, and that PrivatePool does the same on its own
 * threads outside the global pool. These tasks are started without a ManualExecutor, so
 * test::waitUntil drives the event loop until the awaited flag holds. A token cancelled beforehand
 * skips the work. A callable that takes a CancellationToken can also see a cancel made while it
 * runs.
 */
#include "Platform/Async/ThreadPool.h"
#include "Platform/Async/PrivatePool.h"
#include "Platform/Async/TaskHandle.h"

#include "EventLoop.h"
#include "support/EventLoopWait.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace vimble {
namespace {

using namespace std::chrono_literals;

TEST(ThreadPoolTest, WorkRunsOffTheMainThreadAndResultComesBackOnIt) {
    QThread* workThread = nullptr;
    QThread* resumedOn = nullptr;
    auto task = startTask([&]() -> QCoro::Task<int> {
        const int value = co_await runInPool([&] {
            workThread = QThread::currentThread();
            return 6 * 7;
        });
        resumedOn = QThread::currentThread();
        co_return value;
    });
    ASSERT_TRUE(test::waitUntil([&] { return task.isFinished(); }));

    EXPECT_EQ(test::resultOf(task.result()), 42);
    // The application object's thread is the main thread.
    EXPECT_NE(workThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
}

TEST(ThreadPoolTest, ExceptionOfTheWorkReachesTheAwaiter) {
    auto task = startTask([]() -> QCoro::Task<> {
        co_await runInPool([] { throw std::runtime_error("encode failed"); });
    });
    ASSERT_TRUE(test::waitUntil([&] { return task.isFinished(); }));
    EXPECT_THROW(test::resultOf(task.result()), std::runtime_error);
}

TEST(ThreadPoolTest, CancelledTokenSkipsTheWork) {
    CancellationSource source;
    // The token is already cancelled before the task starts.
    source.cancel();
    std::atomic<bool> ran = false;
    auto task = startTask(
        [&]() -> QCoro::Task<> { co_await runInPool([&] { ran = true; }, source.token()); });
    ASSERT_TRUE(test::waitUntil([&] { return task.isFinished(); }));
    // The skipped work shows up as CancellationError to the awaiter, and the callable never ran.
    EXPECT_THROW(test::resultOf(task.result()), CancellationError);
    EXPECT_FALSE(ran);
}

TEST(ThreadPoolTest, WorkSeesCancellationRequestedWhileItRuns) {
    CancellationSource source;
    std::atomic<bool> started = false;
    auto task = startTask([&]() -> QCoro::Task<int> {
        co_return co_await runInPool(
            [&](CancellationToken token) {
                started = true;
                int steps = 0;
                while (!token.isCancelled()) {
                    QThread::msleep(1);
                    ++steps;
                }
                return steps;
            },
            source.token());
    });
    ASSERT_TRUE(test::waitUntil([&] { return started.load(); }));
    // Cancelled only after the work has started, so the loop sees it while running and returns
    // normally.
    source.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return task.isFinished(); }));
    // Any count of zero or more means a value came back rather than CancellationError.
    EXPECT_GE(test::resultOf(task.result()), 0);
}

TEST(ThreadPoolTest, TenThousandShortTasksComeBackToTheMainThread) {
    constexpr int count = 10'000;
    int finished = 0;
    long long sum = 0;
    bool allOnMain = true;
    auto* mainThread = QCoreApplication::instance()->thread();
    for (int i = 0; i < count; ++i) {
        startTask([&, i]() -> QCoro::Task<> {
            const int square = co_await runInPool([i] { return i % 100 * (i % 100); });
            // The counters are plain variables. The test expects every continuation to run on the
            // main thread, which allOnMain records.
            allOnMain = allOnMain && QThread::currentThread() == mainThread;
            sum += square;
            ++finished;
        });
    }
    ASSERT_TRUE(test::waitUntil([&] { return finished == count; }, 120'000));

    long long expected = 0;
    for (int i = 0; i < count; ++i) {
        expected += i % 100 * (i % 100);
    }
    EXPECT_EQ(sum, expected);
    EXPECT_TRUE(allOnMain);
}

// Work that must not run on a global pool thread: every piece runs on the private pool's one
// thread, none on the main thread or in the global pool, and each result comes back on the main
// thread.
TEST(ThreadPoolTest, PrivatePoolKeepsItsWorkOnItsOwnThreadsOutsideTheGlobalPool) {
    constexpr int count = 8;
    // One thread, so all eight pieces must land on the same thread.
    PrivatePool pool(1);
    std::mutex mutex;
    std::set<QThread*> workThreads;
    bool inGlobalPool = false;
    int finished = 0;
    bool allOnMain = true;
    auto* mainThread = QCoreApplication::instance()->thread();
    std::vector<TaskHandle<>> tasks;
    for (int i = 0; i < count; ++i) {
        tasks.push_back(startTask([&]() -> QCoro::Task<> {
            co_await pool.run([&] {
                // Pieces run off the main thread, so the shared set and flag are changed under the
                // mutex.
                const std::lock_guard lock(mutex);
                workThreads.insert(QThread::currentThread());
                inGlobalPool = inGlobalPool ||
                               QThreadPool::globalInstance()->contains(QThread::currentThread());
            });
            allOnMain = allOnMain && QThread::currentThread() == mainThread;
            ++finished;
        }));
    }
    ASSERT_TRUE(test::waitUntil([&] { return finished == count; }));

    EXPECT_EQ(workThreads.size(), 1u);
    EXPECT_FALSE(workThreads.contains(mainThread));
    EXPECT_FALSE(inGlobalPool);
    EXPECT_TRUE(allOnMain);
}

} // namespace
} // namespace vimble
