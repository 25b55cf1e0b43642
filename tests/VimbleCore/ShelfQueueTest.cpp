/*
 * Exercises ShelfQueue and ShelfLifetime. ShelfQueue is an ordered set of identifiers with a hard
 * size limit, a smaller visible window of the newest entries and a per-entry lifetime.
 * ShelfLifetime is the countdown the queue keeps for each entry. insert and remove change
 * membership, tick advances time and returns what expired, and lifetime() exposes the countdowns.
 * Results come back as vectors in queue order, so the tests compare whole sequences.
 */
#include "VimbleCore/ShelfQueue.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

namespace vimble {
namespace {

using namespace std::chrono_literals;
using Ids = std::vector<int>;

struct LimitCase {
    const char* name;
    int visibleLimit;
    int limit;
    int expectedVisible;
    int expectedLimit;
};

class ShelfQueueLimitTest : public testing::TestWithParam<LimitCase> {};

// The constructor raises the visible limit to at least 1 and the total limit to at least the
// visible limit; the lifetime argument plays no part here.
TEST_P(ShelfQueueLimitTest, Normalises) {
    const ShelfQueue<int> queue(GetParam().visibleLimit, GetParam().limit, 120s);
    EXPECT_EQ(queue.visibleLimit(), GetParam().expectedVisible);
    EXPECT_EQ(queue.limit(), GetParam().expectedLimit);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShelfQueueLimitTest,
                         testing::Values(LimitCase{"zero visible", 0, 0, 1, 1},
                                         LimitCase{"negative visible", -3, 10, 1, 10},
                                         LimitCase{"limit below visible", 5, 2, 5, 5},
                                         LimitCase{"shelf defaults", 5, 20, 5, 20}),
                         test::caseName);

// Once 20 entries are held, each insert drops exactly one entry, the oldest: inserting 21 returns
// {1} and inserting 25 returns {5}, which leaves 6 through 25.
TEST(ShelfQueueTest, DropsOldestBeyondLimitOneAtATime) {
    ShelfQueue<int> queue(5, 20, 120s);
    for (int id = 1; id <= 20; ++id) {
        EXPECT_EQ(queue.insert(id), Ids{}) << id;
    }
    for (int id = 21; id <= 25; ++id) {
        EXPECT_EQ(queue.insert(id), Ids{id - 20}) << id;
    }
    Ids kept(20);
    std::iota(kept.begin(), kept.end(), 6);
    EXPECT_EQ(queue.ids(), kept);
    EXPECT_EQ(queue.visibleIDs(), (Ids{21, 22, 23, 24, 25}));
    // Countdowns are kept for hidden entries too, and they are dropped along with entries pushed
    // out by the limit.
    EXPECT_EQ(queue.lifetime().remaining().size(), 20u);
    EXPECT_FALSE(queue.lifetime().remaining().contains(5));

    // Hidden ones show again when newer ones leave.
    queue.remove(25);
    queue.remove(24);
    // The visible set is the newest five still held, so removing 25 and 24 pulls 19 and 20 back
    // into view.
    EXPECT_EQ(queue.visibleIDs(), (Ids{19, 20, 21, 22, 23}));
}

TEST(ShelfQueueTest, FewerThanVisibleLimitAreAllVisible) {
    ShelfQueue<int> queue(5, 20, 120s);
    queue.insert(7);
    queue.insert(3);
    EXPECT_EQ(queue.visibleIDs(), (Ids{7, 3}));
}

TEST(ShelfQueueTest, ReinsertingKeepsPlaceAndLifetime) {
    ShelfQueue<int> queue(5, 20, 120s);
    queue.insert(1);
    queue.insert(2);
    EXPECT_EQ(queue.tick(100s, false), Ids{});
    // Reinserting a held identifier drops nothing, keeps its place and does not restart its
    // countdown, so after 100s plus 20s both entries reach 120s together.
    EXPECT_EQ(queue.insert(1), Ids{});
    EXPECT_EQ(queue.ids(), (Ids{1, 2}));
    EXPECT_EQ(queue.tick(20s, false), (Ids{1, 2}));
    EXPECT_TRUE(queue.ids().empty());
}

TEST(ShelfQueueTest, RemoveForgetsLifetimeAndIgnoresUnknown) {
    ShelfQueue<int> queue(5, 20, 120s);
    queue.insert(1);
    queue.insert(2);
    // Removing 9, which was never inserted, is ignored.
    queue.remove(9);
    queue.remove(1);
    EXPECT_EQ(queue.ids(), Ids{2});
    EXPECT_FALSE(queue.lifetime().remaining().contains(1));
    // A removed identifier comes back with a fresh lifetime.
    queue.tick(60s, false);
    queue.insert(1);
    // Entry 2 has aged 60 + 60 = 120s and expires; 1 was inserted after the first 60s tick, so it
    // needs one more tick.
    EXPECT_EQ(queue.tick(60s, false), Ids{2});
    EXPECT_EQ(queue.tick(60s, false), Ids{1});
}

TEST(ShelfQueueTest, ExpiresExactlyAtZeroIncludingHiddenOnes) {
    ShelfQueue<int> queue(1, 20, 120s);
    queue.insert(1);
    queue.insert(2);
    EXPECT_EQ(queue.tick(119.5s, false), Ids{});
    // Expiry happens when the remaining time reaches exactly zero. Entry 1, hidden because the
    // visible limit is 1, expires alongside 2.
    EXPECT_EQ(queue.tick(500ms, false), (Ids{1, 2}));
}

TEST(ShelfQueueTest, ExpiredComeBackInQueueOrder) {
    ShelfQueue<int> queue(5, 100, 10s);
    const Ids order{1000, 3, 77, 5, 999, 12, 40000, 8, 61, 2, 313, 17};
    for (int id : order) {
        queue.insert(id);
    }
    // Expired identifiers come back in insertion order, not sorted by value.
    EXPECT_EQ(queue.tick(10s, false), order);
}

TEST(ShelfQueueTest, StaggeredInsertionsExpireInTurn) {
    ShelfQueue<int> queue(5, 20, 3s);
    queue.insert(1);
    queue.tick(1s, false);
    queue.insert(2);
    queue.tick(1s, false);
    queue.insert(3);
    // With a 3s lifetime, entry 1 has aged 3s here. The paused tick adds no age, so the next tick
    // brings 2 to 1 + 1 + 1 = 3s while 3 sits at 2s.
    EXPECT_EQ(queue.tick(1s, false), Ids{1});
    EXPECT_EQ(queue.tick(1s, true), Ids{});
    EXPECT_EQ(queue.tick(1s, false), Ids{2});
    EXPECT_EQ(queue.ids(), Ids{3});
}

struct IdleTickCase {
    const char* name;
    bool paused;
    double elapsedSeconds;
};

class ShelfIdleTickTest : public testing::TestWithParam<IdleTickCase> {};

// Paused, negative, infinite and NaN elapsed times are all ignored, even with a 1s lifetime:
// nothing expires and the queue still equals its earlier copy.
TEST_P(ShelfIdleTickTest, ChangesNothing) {
    ShelfQueue<int> queue(5, 20, 1s);
    queue.insert(1);
    const ShelfQueue<int> before = queue;
    EXPECT_EQ(
        queue.tick(std::chrono::duration<double>(GetParam().elapsedSeconds), GetParam().paused),
        Ids{});
    EXPECT_EQ(queue, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShelfIdleTickTest,
    testing::Values(IdleTickCase{"paused long", true, 1e9}, IdleTickCase{"negative", false, -5},
                    IdleTickCase{"infinite", false, std::numeric_limits<double>::infinity()},
                    IdleTickCase{"nan", false, std::numeric_limits<double>::quiet_NaN()}),
    test::caseName);

struct LifetimeCase {
    const char* name;
    double lifetimeSeconds;
    double expected;
};

class ShelfLifetimeInitTest : public testing::TestWithParam<LifetimeCase> {};

TEST_P(ShelfLifetimeInitTest, ExpiresOnZeroTickWhenNotPositive) {
    // A zero, negative or NaN lifetime is stored as 0, so an entry started under it expires on the
    // first tick even with zero elapsed. ShelfLifetime::tick takes the paused flag first, the
    // reverse of ShelfQueue::tick.
    ShelfLifetime<int> lifetime(GetParam().lifetimeSeconds);
    EXPECT_EQ(lifetime.lifetime(), GetParam().expected);
    lifetime.start(4);
    const auto expired = lifetime.tick(false, 0);
    EXPECT_EQ(expired, GetParam().expected > 0 ? Ids{} : Ids{4});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShelfLifetimeInitTest,
    testing::Values(LifetimeCase{"positive", 2.5, 2.5}, LifetimeCase{"zero", 0, 0},
                    LifetimeCase{"negative", -1, 0},
                    LifetimeCase{"nan", std::numeric_limits<double>::quiet_NaN(), 0}),
    test::caseName);

TEST(ShelfLifetimeTest, StartRestarts) {
    ShelfLifetime<int> lifetime(10);
    lifetime.start(1);
    lifetime.tick(false, 8);
    // Starting an identifier that is already counting resets it to the full 10. The earlier 8 are
    // forgotten, leaving 2 after another 8.
    lifetime.start(1);
    EXPECT_EQ(lifetime.tick(false, 8), Ids{});
    EXPECT_EQ(lifetime.remaining().at(1), 2);
}

} // namespace
} // namespace vimble
