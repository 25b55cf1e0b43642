/*
 * Walks WelcomeFlow through its three steps, screen, shortcuts and folder. advance and back move
 * one step and stop at either end, stepNumber counts from 1, and going back to the first step
 * gives a flow equal to a new one.
 */
#include "VimbleCore/WelcomeFlow.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

TEST(WelcomeFlowTest, WalksTheStepsAndStopsAtTheEnds) {
    WelcomeFlow flow;
    EXPECT_EQ(flow.step, WelcomeStep::screen);
    EXPECT_EQ(flow.stepNumber(), 1);
    EXPECT_FALSE(flow.hasPrevious());
    flow.back();
    EXPECT_EQ(flow.step, WelcomeStep::screen);

    flow.advance();
    EXPECT_EQ(flow.step, WelcomeStep::shortcuts);
    EXPECT_EQ(flow.stepNumber(), 2);
    EXPECT_TRUE(flow.hasPrevious());
    EXPECT_FALSE(flow.isLast());

    flow.advance();
    EXPECT_EQ(flow.stepNumber(), 3);
    EXPECT_TRUE(flow.isLast());
    flow.advance();
    EXPECT_EQ(flow.step, WelcomeStep::folder);

    flow.back();
    EXPECT_EQ(flow.step, WelcomeStep::shortcuts);
    flow.back();
    EXPECT_EQ(flow, WelcomeFlow{});
}

} // namespace
} // namespace vimble
