/*
 * Checks that parallelFor calls the callback once for each index from 0 to count-1 on a
 * QThreadPool and returns only when all pieces have ended. The parameterized suite varies the
 * count, the pool size, how many pool threads PoolOccupier holds busy, and whether the call comes
 * from a job of the same pool. When no thread is free, or there is a single piece, it also
 * requires that the caller ran every piece itself. Separate tests cover pieces running at the same
 * moment, the first exception reaching the caller, waiting for running pieces after a throw, and
 * jobs that start after their call has returned.
 */
#include "Platform/Async/ParallelFor.h"

#include "support/NamedCase.h"

#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vimble {
namespace {

using namespace std::chrono_literals;

// Holds `count` threads of a pool until released, as other work would.
class PoolOccupier {
public:
    PoolOccupier(QThreadPool& pool, int count) {
        for (int i = 0; i < count; ++i) {
            // Each job blocks on the shared future until release sets the promise, so count
            // threads of the pool stay taken until then.
            pool.start([released = m_released] { released.wait(); });
        }
    }
    // QThreadPool's destructor waits for its jobs. Releasing here lets them end, which is why the
    // tests declare the occupier after the pool, so it is destroyed first.
    ~PoolOccupier() { release(); }
    void release() {
        // m_done stops a second set_value, which would throw std::future_error.
        if (!m_done) {
            m_done = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    // Declared after m_release, so the promise is already constructed when get_future runs. It is
    // shared so every job can hold a copy.
    std::shared_future<void> m_released = m_release.get_future().share();
    bool m_done = false;
};

struct PieceCase {
    const char* name;
    int count;
    int poolThreads;     // 0: the global pool
    int busyThreads;     // of poolThreads, held by other work during the run
    bool fromPoolThread; // called from a job of the same pool
};

class ParallelForTest : public testing::TestWithParam<PieceCase> {};

TEST_P(ParallelForTest, RunsEveryPieceOnceAndReturnsAfterAll) {
    const PieceCase& c = GetParam();
    QThreadPool local;
    QThreadPool* pool = &local;
    // The global pool's thread count is left as it is, so noThreadFree below is false for it and
    // the only-caller check is skipped.
    if (c.poolThreads == 0) {
        pool = QThreadPool::globalInstance();
    } else {
        local.setMaxThreadCount(c.poolThreads);
    }
    PoolOccupier occupier(*pool, c.busyThreads);

    // max with 0 makes a negative count give an empty vector rather than a huge size_t.
    std::vector<std::atomic<int>> runs(size_t(std::max(c.count, 0)));
    std::atomic<int> running = 0;
    std::atomic<bool> onlyCaller = true;
    QThread* caller = nullptr;
    const auto call = [&] {
        // Set inside call, so when call runs as a pool job, caller is that pool thread.
        caller = QThread::currentThread();
        parallelFor(
            c.count,
            [&](int index) {
                ++running;
                if (QThread::currentThread() != caller) {
                    onlyCaller = false;
                }
                // The short sleep keeps pieces overlapping, which gives other threads time to take
                // some.
                QThread::usleep(200);
                ++runs[size_t(index)];
                --running;
            },
            pool);
        // Read right after parallelFor returns. A piece still between ++running and --running
        // would make this nonzero.
        return running.load();
    };

    int runningAtReturn = 0;
    if (c.fromPoolThread) {
        // The packaged_task carries call's result. wait_for bounds the wait, so a parallelFor
        // stuck waiting on its own pool thread fails after 60s instead of hanging.
        std::packaged_task<int()> job(call);
        auto ended = job.get_future();
        pool->start([&job] { job(); });
        ASSERT_EQ(ended.wait_for(60s), std::future_status::ready) << "deadlocked";
        runningAtReturn = ended.get();
    } else {
        runningAtReturn = call();
    }

    EXPECT_EQ(runningAtReturn, 0);
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].load(), 1) << "piece " << i;
    }
    // Example: "from the only thread of the pool" gives 0 busy + 1 caller == 1 thread, and "every
    // thread busy" gives 2 + 0 == 2, so both require that only the caller ran pieces. "some
    // threads busy" leaves one of 4 threads free and is not checked.
    const bool noThreadFree =
        c.poolThreads > 0 && c.busyThreads + int(c.fromPoolThread) == c.poolThreads;
    if (c.count == 1 || noThreadFree) {
        EXPECT_TRUE(onlyCaller) << "no thread was free, or one piece: the caller runs it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pools, ParallelForTest,
    testing::Values(PieceCase{"none", 0, 4, 0, false}, PieceCase{"negative", -3, 4, 0, false},
                    PieceCase{"one", 1, 4, 0, false},
                    PieceCase{"many on free threads", 200, 4, 0, false},
                    PieceCase{"more threads than pieces", 3, 8, 0, false},
                    PieceCase{"global pool", 64, 0, 0, false},
                    PieceCase{"every thread busy", 50, 2, 2, false},
                    PieceCase{"some threads busy", 50, 4, 3, false},
                    PieceCase{"from the only thread of the pool", 50, 1, 0, true},
                    PieceCase{"from a pool thread beside free ones", 100, 4, 0, true}),
    test::caseName);

TEST(ParallelForRunTest, PiecesRunAtOnceWhenThreadsAreFree) {
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    std::atomic<int> arrived = 0;
    std::atomic<int> metTheOthers = 0;
    parallelFor(
        3,
        [&](int) {
            ++arrived;
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            // Each piece spins until all three have arrived, so reaching 3 needs all three running
            // at once. The deadline stops a serial run from spinning forever; such a run then
            // leaves metTheOthers below 3.
            while (arrived.load() < 3 && std::chrono::steady_clock::now() < deadline) {
                QThread::usleep(100);
            }
            if (arrived.load() == 3) {
                ++metTheOthers;
            }
        },
        &pool);
    EXPECT_EQ(metTheOthers.load(), 3);
}

TEST(ParallelForRunTest, FirstExceptionReachesTheCallerAndLaterPiecesAreSkipped) {
    // No thread free: the caller runs the pieces in order, so the skipped ones are known.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    // The pool's only thread is held, so the caller runs pieces in order. Piece 3 throws, and
    // pieces 4 to 99 never start.
    PoolOccupier occupier(pool, 1);
    std::vector<int> ran;
    EXPECT_THROW(parallelFor(
                     100,
                     [&](int index) {
                         ran.push_back(index);
                         if (index == 3) {
                             throw std::runtime_error("piece 3");
                         }
                     },
                     &pool),
                 std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));

    // A single piece's exception also reaches the caller.
    EXPECT_THROW(parallelFor(
                     1, [](int) { throw std::invalid_argument("alone"); }, &pool),
                 std::invalid_argument);
}

TEST(ParallelForRunTest, ExceptionWaitsForThePiecesStillRunning) {
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    std::atomic<int> running = 0;
    int runningAtThrow = -1;
    try {
        parallelFor(
            40,
            [&](int index) {
                ++running;
                QThread::msleep(2);
                --running;
                // Indices 5, 12, 19, 26 and 33 throw. Whichever throws first, the exception must
                // not reach the caller while another piece is between ++running and --running.
                if (index % 7 == 5) {
                    throw std::runtime_error("failed piece");
                }
            },
            &pool);
    } catch (const std::runtime_error&) {
        runningAtThrow = running.load();
    }
    EXPECT_EQ(runningAtThrow, 0);
}

TEST(ParallelForRunTest, JobsStartingLateLeaveTheFinishedCallAlone) {
    // Each call's pieces own a heap value freed right after the call: a job that ran a piece
    // after its call returned would touch freed memory (the sanitizer run reports it) or count
    // into the next call.
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    // Many short rounds make it likely that a pool job starts after its own call has already
    // returned.
    for (int round = 0; round < 2000; ++round) {
        auto ran = std::make_unique<std::atomic<int>>(0);
        parallelFor(
            2, [counter = ran.get()](int) { ++*counter; }, &pool);
        ASSERT_EQ(ran->load(), 2) << "round " << round;
    }
    pool.waitForDone();
}

} // namespace
} // namespace vimble
