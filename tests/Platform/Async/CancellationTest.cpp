#include "Platform/Async/Cancellation.h"

#include <gtest/gtest.h>

#include <thread>

namespace vimble {
namespace {

TEST(CancellationTest, CallbacksRunOnceWhenCancelledAndNotAfterReset) {
    CancellationSource source;
    int kept = 0;
    int dropped = 0;
    auto keep = source.token().onCancel([&] { ++kept; });
    auto drop = source.token().onCancel([&] { ++dropped; });
    drop.reset();

    source.cancel();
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
    std::thread([source] { source.cancel(); }).join();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(source.token().isCancelled());
}

} // namespace
} // namespace vimble
