/*
 * Tests CancellationSource, its tokens and the registrations that onCancel returns. Callbacks run
 * once on the first cancel, are skipped once their registration is reset, and run at once if
 * registered after cancel. A default token never cancels. Several tests copy the source into a
 * thread lambda, and cancelling the copy reaches callbacks registered through the original, so
 * copies share one cancellation state.
 */
#include "Platform/Async/Cancellation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vimble {
namespace {

TEST(CancellationTest, CallbacksRunOnceWhenCancelledAndNotAfterReset) {
    CancellationSource source;
    int kept = 0;
    int dropped = 0;
    auto keep = source.token().onCancel([&] { ++kept; });
    auto drop = source.token().onCancel([&] { ++dropped; });
    // Resetting before cancel removes the callback, so dropped stays 0.
    drop.reset();

    source.cancel();
    // A second cancel runs no callback again; kept stays 1.
    source.cancel();

    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_TRUE(source.token().isCancelled());
    EXPECT_THROW(source.token().throwIfCancelled(), CancellationError);
}

TEST(CancellationTest, RegisteringOnCancelledTokenRunsAtOnce) {
    CancellationSource source;
    source.cancel();
    int calls = 0;
    auto registration = source.token().onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(CancellationTest, DefaultTokenIsNeverCancelled) {
    const CancellationToken token;
    int calls = 0;
    auto registration = token.onCancel([&] { ++calls; });
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());
    EXPECT_EQ(calls, 0);
}

TEST(CancellationTest, CancelFromAnotherThreadReachesCallbacks) {
    CancellationSource source;
    std::atomic<int> calls = 0;
    auto registration = source.token().onCancel([&] { ++calls; });
    // The thread cancels a copy of the source, and the callback registered on the original still
    // runs once.
    std::thread([source] { source.cancel(); }).join();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(source.token().isCancelled());
}

// Once reset() returns, whatever the callback captured may be destroyed, so a callback that is
// running on the cancelling thread must have ended by then.
TEST(CancellationTest, ResetWaitsForACallbackRunningOnAnotherThread) {
    CancellationSource source;
    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    auto registration = source.token().onCancel([&] {
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
    });
    std::thread canceller([source] { source.cancel(); });
    // Spins until the callback has begun, so the reset below surely overlaps the 200 ms sleep
    // running on the other thread.
    while (!started) {
        std::this_thread::yield();
    }
    registration.reset();
    EXPECT_TRUE(finished.load());
    canceller.join();
}

TEST(CancellationTest, CallbackMayDropRegistrationsOnItsOwnThread) {
    CancellationSource source;
    int calls = 0;
    CancellationRegistration second;
    CancellationRegistration first = source.token().onCancel([&] {
        ++calls;
        // Resetting its own registration from inside the callback must not wait on itself; second
        // is reset before it can run, so calls ends at 1.
        first.reset();
        second.reset();
    });
    second = source.token().onCancel([&] { ++calls; });
    std::thread([source] { source.cancel(); }).join();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace vimble
