#include "Platform/Quit/TerminationSignals.h"

#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace vimble {
namespace {

// A SIGTERM or SIGINT while watched arrives on the event loop; one after the watch has gone (a
// second one during logout, while the process tears down) does nothing. Were the default action
// back, the second raise would end this test program.
TEST(TerminationSignalsTest, SignalsArriveWhileWatchedAndDoNothingAfterwards) {
    {
        TerminationSignals watch;
        ASSERT_TRUE(watch.isWatching());
        std::vector<int> received;
        QObject::connect(&watch, &TerminationSignals::received,
                         [&received](int signalNumber) { received.push_back(signalNumber); });
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ASSERT_EQ(std::raise(SIGINT), 0);
        ASSERT_TRUE(test::waitUntil([&received] { return received.size() == 2; }));
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
    }
    EXPECT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(std::raise(SIGINT), 0);

    // A later watch takes the signals again.
    TerminationSignals again;
    ASSERT_TRUE(again.isWatching());
    int count = 0;
    QObject::connect(&again, &TerminationSignals::received, [&count](int) { ++count; });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(test::waitUntil([&count] { return count == 1; }));
}

} // namespace
} // namespace vimble
