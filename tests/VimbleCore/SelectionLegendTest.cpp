/*
 * Checks the selection legend's pure helpers: which lines and key hints each capture mode shows,
 * how the show, fade or hide decision follows from four flags, when a pointer movement counts as a
 * drag, where the legend box sits next to the pointer, how its visibility deadline is kept, and
 * how the contrast ratio between two levels is computed. Each helper is called directly with plain
 * values, so no window or real clock is involved. The table-driven suites name each row through
 * test::caseName.
 */
#include "VimbleCore/SelectionLegend.h"
#include "VimbleCore/SelectionLegendInk.h"
#include "VimbleCore/SelectionLegendTimer.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vimble {
namespace {

using namespace std::chrono_literals;
using Hint = SelectionLegendHint;
using Display = SelectionLegendDisplay;

TEST(SelectionLegendModeTest, LinesPerMode) {
    const auto modes = allCases<SelectionLegendMode>();
    // allCases lists the modes in declaration order, so these index checks pin that order as well
    // as the count of three.
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0], SelectionLegendMode::area);
    EXPECT_EQ(modes[1], SelectionLegendMode::window);
    EXPECT_EQ(modes[2], SelectionLegendMode::recording);

    EXPECT_TRUE(showsCoordinates(SelectionLegendMode::area));
    // Window mode is the only one of the three that hides coordinates, and recording offers only
    // the cancel hint with no switch.
    EXPECT_FALSE(showsCoordinates(SelectionLegendMode::window));
    EXPECT_TRUE(showsCoordinates(SelectionLegendMode::recording));
    EXPECT_EQ(hints(SelectionLegendMode::area), (QList<Hint>{Hint::switchToWindow, Hint::cancel}));
    EXPECT_EQ(hints(SelectionLegendMode::window), (QList<Hint>{Hint::switchToArea, Hint::cancel}));
    EXPECT_EQ(hints(SelectionLegendMode::recording), QList<Hint>{Hint::cancel});
}

// One row of the display table: the four flags in the order resolveSelectionLegendDisplay takes
// them, plus the expected result.
struct LegendDisplayCase {
    const char* name;
    bool inPlace;
    bool timerRunning;
    bool dragCounted;
    bool fading;
    Display expected;
};

class LegendDisplayTest : public testing::TestWithParam<LegendDisplayCase> {};

TEST_P(LegendDisplayTest, Resolve) {
    const LegendDisplayCase& c = GetParam();
    EXPECT_EQ(resolveSelectionLegendDisplay(c.inPlace, c.timerRunning, c.dragCounted, c.fading),
              c.expected);
}

// All sixteen flag combinations are listed. In place, the timer alone decides: running shows and
// expired fades, whatever the other two flags say. Away from the pointer the legend fades only
// when fading is set and no drag was counted; every other away row hides.
INSTANTIATE_TEST_SUITE_P(
    AllFlags, LegendDisplayTest,
    testing::Values(
        LegendDisplayCase{"in place running", true, true, false, false, Display::show},
        LegendDisplayCase{"in place running fading", true, true, false, true, Display::show},
        LegendDisplayCase{"in place running drag", true, true, true, false, Display::show},
        LegendDisplayCase{"in place running drag fading", true, true, true, true, Display::show},
        LegendDisplayCase{"in place expired", true, false, false, false, Display::fade},
        LegendDisplayCase{"in place expired fading", true, false, false, true, Display::fade},
        LegendDisplayCase{"in place expired drag", true, false, true, false, Display::fade},
        LegendDisplayCase{"in place expired drag fading", true, false, true, true, Display::fade},
        LegendDisplayCase{"away running", false, true, false, false, Display::hide},
        LegendDisplayCase{"away running fading", false, true, false, true, Display::fade},
        LegendDisplayCase{"away running drag", false, true, true, false, Display::hide},
        LegendDisplayCase{"away running drag fading", false, true, true, true, Display::hide},
        LegendDisplayCase{"away expired", false, false, false, false, Display::hide},
        LegendDisplayCase{"away expired fading", false, false, false, true, Display::fade},
        LegendDisplayCase{"away expired drag", false, false, true, false, Display::hide},
        LegendDisplayCase{"away expired drag fading", false, false, true, true, Display::hide}),
    test::caseName);

TEST(SelectionDragTest, BothSidesMustReachTheThreshold) {
    EXPECT_TRUE(SelectionDrag::isDrag(QRectF(0, 0, 4, 4)));
    // A negative width and height count by their magnitude, so a 4 by 4 drag up and to the left is
    // a drag. Each side must reach 4: 3.9 on either side fails even when the other side is 100.
    EXPECT_TRUE(SelectionDrag::isDrag(QRectF(10, 10, -4, -4)));
    EXPECT_FALSE(SelectionDrag::isDrag(QRectF(0, 0, 3.9, 100)));
    EXPECT_FALSE(SelectionDrag::isDrag(QRectF(0, 0, 100, 3.9)));
    EXPECT_FALSE(SelectionDrag::isDrag(std::nullopt));
}

// Inputs to SelectionLegendPlacement::origin, with the expected top-left corner of the legend box.
struct LegendPlacementCase {
    const char* name;
    QPointF pointer;
    QSizeF size;
    QRectF bounds;
    double topInset;
    QPointF expected;
};

class LegendPlacementTest : public testing::TestWithParam<LegendPlacementCase> {};

TEST_P(LegendPlacementTest, Origin) {
    const LegendPlacementCase& c = GetParam();
    // The last two arguments act as a 16-point gap from the pointer and an 8-point margin from the
    // edges, as the expected values show: a pointer at (100, 100) puts the box at (116, 116).
    const QPointF origin =
        SelectionLegendPlacement::origin(c.pointer, c.size, c.bounds, c.topInset, 16, 8);
    EXPECT_DOUBLE_EQ(origin.x(), c.expected.x());
    EXPECT_DOUBLE_EQ(origin.y(), c.expected.y());
}

const QRectF screen{0, 0, 800, 600};
const QSizeF legend{120, 40};

// Flip example: at pointer x 700 the box would end at 700 + 16 + 120 = 836, past 800 − 8, so it
// goes left to 700 − 16 − 120 = 564; y 570 likewise flips up to 570 − 16 − 40 = 514. The top inset
// adds to the margin (30 + 8 = 38), an oversize box is pinned at the margin, and offset bounds
// move the right limit to 900 − 8, so x 850 flips to 714.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegendPlacementTest,
    testing::Values(
        LegendPlacementCase{
            "right of and below the pointer", {100, 100}, legend, screen, 0, {116, 116}},
        LegendPlacementCase{"left near the right edge", {700, 100}, legend, screen, 0, {564, 116}},
        LegendPlacementCase{
            "above near the bottom edge", {100, 570}, legend, screen, 0, {116, 514}},
        LegendPlacementCase{"corner flips both", {790, 595}, legend, screen, 0, {654, 539}},
        LegendPlacementCase{"kept below the top inset", {100, 0}, legend, screen, 30, {116, 38}},
        LegendPlacementCase{
            "wider than bounds at left margin", {100, 100}, {900, 40}, screen, 0, {8, 116}},
        LegendPlacementCase{
            "taller than area at top margin", {100, 100}, {120, 700}, screen, 24, {116, 32}},
        LegendPlacementCase{
            "bounds away from origin", {850, 60}, legend, {100, 50, 800, 600}, 0, {714, 76}}),
    test::caseName);

TEST(SelectionLegendTimerTest, ShowRefreshAndExpiry) {
    // Instants are durations on a shared clock; 1000s is only a starting point away from zero.
    const SelectionLegendTimer::Instant t0 = 1000s;
    SelectionLegendTimer timer;
    EXPECT_FALSE(timer.isVisible(t0));

    timer.show(t0);
    // show gives two seconds of visibility, and the deadline itself already counts as hidden.
    EXPECT_TRUE(timer.isVisible(t0 + 1999ms));
    EXPECT_FALSE(timer.isVisible(t0 + 2s));

    // A refresh while still visible moves the deadline to two seconds after the refresh time:
    // 1500ms + 2s = 3500ms.
    timer.refresh(t0 + 1500ms);
    EXPECT_EQ(timer.hidesAt, t0 + 3500ms);
    EXPECT_TRUE(timer.isVisible(t0 + 3s));

    // Once the deadline has passed, refreshing does not bring the legend back.
    timer.refresh(t0 + 3500ms);
    EXPECT_EQ(timer.hidesAt, t0 + 3500ms);
    EXPECT_FALSE(timer.isVisible(t0 + 3500ms));

    timer.show(t0 + 10s);
    // hide returns the timer to its default state, and a later refresh does not revive it.
    timer.hide();
    EXPECT_EQ(timer, SelectionLegendTimer{});
    timer.refresh(t0 + 10s);
    EXPECT_FALSE(timer.isVisible(t0 + 10s));
}

struct ContrastCase {
    const char* name;
    double a;
    double b;
    double expected;
};

class LegendContrastTest : public testing::TestWithParam<ContrastCase> {};

// Both argument orders are checked, so the ratio must not depend on which level is the lighter
// one.
TEST_P(LegendContrastTest, Ratio) {
    const ContrastCase& c = GetParam();
    EXPECT_NEAR(SelectionLegendInk::contrast(c.a, c.b), c.expected, 1e-9);
    EXPECT_NEAR(SelectionLegendInk::contrast(c.b, c.a), c.expected, 1e-9);
}

// Levels are sRGB-encoded: below the threshold they are divided by 12.92, above it they go through
// ((v + 0.055) / 1.055)^2.4. The ratio is (lighter + 0.05) / (darker + 0.05), so white on black
// gives 1.05 / 0.05 = 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegendContrastTest,
    testing::Values(ContrastCase{"white on black", 1, 0, 21},
                    ContrastCase{"equal levels", 0.4, 0.4, 1},
                    // 0.04045 lies in the linear part, 0.5 in the power curve.
                    ContrastCase{"linear segment", 0.04045, 0, (0.04045 / 12.92 + 0.05) / 0.05},
                    ContrastCase{"curve", 0.5, 0, (std::pow(0.555 / 1.055, 2.4) + 0.05) / 0.05}),
    test::caseName);

} // namespace
} // namespace vimble
