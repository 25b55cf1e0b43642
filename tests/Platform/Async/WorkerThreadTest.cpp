/*
 * Checks that WorkerThread runs a function on its own thread and passes itself in, so a loop can
 * poll stopRequested. Leaving the scope requests a stop and joins the thread. Also checks that
 * Guarded lets a producer change shared state under one lock while a consumer waits for a
 * condition on it, and that sleepUntilBlocking waits until a BootClock deadline.
 */
#include "Platform/Async/WorkerThread.h"

#include <gtest/gtest.h>

#include <deque>

namespace vimble {
namespace {

using namespace std::chrono_literals;

struct Queue {
    std::deque<int> items;
    bool closed = false;
};

TEST(WorkerThread, ConsumerDrainsWhatTheProducerHandsOverThroughOneGuard) {
    Guarded<Queue> queue;
    std::vector<int> seen;
    {
        WorkerThread consumer([&](const WorkerThread&) {
            for (;;) {
                // waitUntil blocks until the predicate holds, then runs the second function under
                // the same guard. Checking and popping are therefore one step, with no gap between
                // them.
                const auto next =
                    queue.waitUntil([](Queue& q) { return !q.items.empty() || q.closed; },
                                    [](Queue& q) -> std::optional<int> {
                                        if (q.items.empty()) {
                                            // Waking to an empty queue means it was closed with
                                            // nothing left; nullopt ends the consumer.
                                            return std::nullopt;
                                        }
                                        const int item = q.items.front();
                                        q.items.pop_front();
                                        return item;
                                    });
                if (!next) {
                    return;
                }
                seen.push_back(*next);
            }
        });
        for (int i = 0; i < 1000; ++i) {
            queue.with([i](Queue& q) { q.items.push_back(i); });
        }
        // The queue is closed after the last push, so the consumer drains all 1000 items before it
        // sees closed and empty.
        queue.with([](Queue& q) { q.closed = true; });
    } // joins
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        // Items come out in the order they were pushed.
        EXPECT_EQ(seen[std::size_t(i)], i);
    }
}

TEST(WorkerThread, StopRequestEndsAPollingLoopAndDestructionJoins) {
    std::atomic<int> rounds{0};
    std::atomic<bool> ended{false};
    {
        WorkerThread loop([&](const WorkerThread& self) {
            while (!self.stopRequested()) {
                ++rounds;
                sleepUntilBlocking(BootClock::now() + 1ms);
            }
            ended = true;
        });
        // Waiting for three rounds makes sure the loop is running before leaving the scope
        // requests a stop.
        while (rounds.load() < 3) {
            sleepUntilBlocking(BootClock::now() + 1ms);
        }
    }
    EXPECT_TRUE(ended.load());
}

TEST(WorkerThread, BlockingSleepReachesItsDeadline) {
    const ContinuousInstant deadline = BootClock::now() + 20ms;
    sleepUntilBlocking(deadline);
    // The clock must have reached the deadline; overshooting it is allowed.
    EXPECT_GE(BootClock::now(), deadline);
    // A deadline in the past returns at once.
    sleepUntilBlocking(deadline - 1s);
}

} // namespace
} // namespace vimble
