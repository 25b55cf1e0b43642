/*
 * Checks DesignFrame's conversion between Qt's global coordinates, where y grows downward, and a
 * frame whose origin is the bottom-left corner of the primary screen, with y growing upward. Each
 * table case goes through fromQt and toQt, for the rectangle and for a single corner point. A
 * separate test covers a rectangle with negative width and height.
 */
#include "VimblePlatform/DesignFrame.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

struct FrameCase {
    const char* name;
    QRectF primary;
    QRectF qt;
    QRectF design;
};

class DesignFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(DesignFrameTest, ConvertsBothWays) {
    const FrameCase& c = GetParam();
    EXPECT_EQ(DesignFrame::fromQt(c.qt, c.primary), c.design);
    EXPECT_EQ(DesignFrame::toQt(c.design, c.primary), c.qt);
    // A rectangle's corners are points of the same conversion.
    EXPECT_EQ(DesignFrame::fromQt(c.qt.bottomLeft(), c.primary), c.design.topLeft());
    EXPECT_EQ(DesignFrame::toQt(c.design.topLeft(), c.primary), c.qt.bottomLeft());
}

// For the first case, design y = primary bottom 900 − (50 + 200) = 650. For "screen left and
// above", x = 0 − 1920 and y = (200 + 900) − 1080 = 20.
const FrameCase kFrameCases[] = {
    {"window on primary", {0, 0, 1440, 900}, {100, 50, 300, 200}, {100, 650, 300, 200}},
    {"whole primary", {0, 0, 1440, 900}, {0, 0, 1440, 900}, {0, 0, 1440, 900}},
    // A secondary screen left of and higher than the primary puts the primary off the origin.
    {"primary off origin", {1920, 200, 1440, 900}, {1920, 200, 1440, 900}, {0, 0, 1440, 900}},
    {"screen left and above", {1920, 200, 1440, 900}, {0, 0, 1920, 1080}, {-1920, 20, 1920, 1080}},
    {"below the primary", {0, 0, 1440, 900}, {10, 900, 100, 100}, {10, -100, 100, 100}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DesignFrameTest, testing::ValuesIn(kFrameCases), caseName);

TEST(DesignFrameTest, NegativeSizeCountsByItsEdges) {
    const QRectF primary(0, 0, 1000, 800);
    // Counted by its edges, the rectangle spans x 100–110 and y 50–70, so design y is 800 − 70 =
    // 730 and the size comes out positive.
    EXPECT_EQ(DesignFrame::fromQt(QRectF(110, 70, -10, -20), primary), QRectF(100, 730, 10, 20));
}

} // namespace
} // namespace vimble::test
