/*
 * Pins down the geometry behind selecting an area or a window. It covers dragging out a rectangle,
 * moving it within bounds, locking a drag to one axis, and snapping edges to device pixels. It
 * also covers mapping window frames to screen-local coordinates, deciding which windows can be
 * picked and which one lies under a point, and turning a selection into a rectangle and a pixel
 * size. Degenerate inputs such as NaN, infinity, bad scales and negative sizes are checked to give
 * a defined result.
 */
#include "VimbleCore/CaptureSelection.h"
#include "VimbleCore/CaptureGeometry.h"
#include "VimbleCore/CaptureWindow.h"

#include "support/ExactGeometry.h"
#include "support/FloatEdges.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace vimble {
namespace {

using CaptureSelection::Axis;
using CaptureSelection::AxisLock;

using test::inf;
using test::nan;

using test::expectPoint;
using test::expectRect;

struct DragCase {
    const char* name;
    bool centred;
    QPointF anchor;
    QPointF pointer;
    QRectF bounds;
    QRectF expected;
};

class DragRectTest : public testing::TestWithParam<DragCase> {};

TEST_P(DragRectTest, Rectangle) {
    const DragCase& c = GetParam();
    expectRect(CaptureSelection::dragRect(c.centred, c.anchor, c.pointer, c.bounds), c.expected);
}

// Plain: pointer (50, 300) is clamped to (50, 200), giving x 50..100 and y 100..200. Centred: each
// half extent is the pointer's distance from the anchor, such as 30 and 90, but never more than
// the anchor's distance to the nearer bound. An anchor at x 10 therefore caps the half width at
// 10, and a pointer 450 away inside 0..100 caps it at 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, DragRectTest,
    testing::Values(
        DragCase{"plain clamps pointer below bounds",
                 false,
                 {100, 100},
                 {50, 300},
                 {0, 0, 200, 200},
                 {50, 100, 50, 100}},
        DragCase{"plain pointer beyond top left",
                 false,
                 {50, 50},
                 {-20, -30},
                 {0, 0, 100, 100},
                 {0, 0, 50, 50}},
        DragCase{"bounds given with negative size",
                 false,
                 {100, 100},
                 {50, 300},
                 {200, 200, -200, -200},
                 {50, 100, 50, 100}},
        DragCase{"centred", true, {100, 100}, {130, 190}, {0, 0, 150, 400}, {70, 10, 60, 180}},
        DragCase{"centred shrinks at nearer edge",
                 true,
                 {10, 100},
                 {60, 100},
                 {0, 0, 200, 200},
                 {0, 100, 20, 0}},
        DragCase{"centred pointer outside bounds",
                 true,
                 {50, 50},
                 {500, 60},
                 {0, 0, 100, 100},
                 {0, 40, 100, 20}}),
    test::caseName);

struct SelectionMoveCase {
    const char* name;
    QPointF step;
    QRectF selection;
    QPointF expected;
};

class MoveDeltaTest : public testing::TestWithParam<SelectionMoveCase> {};

TEST_P(MoveDeltaTest, Offset) {
    const SelectionMoveCase& c = GetParam();
    // Every case starts at (40, 40) and moves by step inside bounds 0..100, so the returned delta
    // is step cut short where the selection would leave the bounds.
    const QPointF previous{40, 40};
    expectPoint(
        CaptureSelection::moveDelta(previous, previous + c.step, c.selection, {0, 0, 100, 100}),
        c.expected);
}

// Sliding: step (-30, 70) on a selection spanning 10..60 can go only 10 left and 40 down. A
// selection 150 wide cannot fit, and in both directions the delta is -40, putting its left edge at
// -50 and its right edge on the bounds' right edge at 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveDeltaTest,
    testing::Values(
        SelectionMoveCase{"free", {5, -5}, {10, 10, 50, 50}, {5, -5}},
        SelectionMoveCase{"slides along edges", {-30, 70}, {10, 10, 50, 50}, {-10, 40}},
        SelectionMoveCase{"wider than bounds going left", {-5, 0}, {-10, 10, 150, 20}, {-40, 0}},
        SelectionMoveCase{"wider than bounds going right", {30, 0}, {-10, 10, 150, 20}, {-40, 0}}),
    test::caseName);

struct AxisCase {
    const char* name;
    std::optional<Axis> axis;
    QPointF pointer;
    AxisLock expected;
};

class AxisLockTest : public testing::TestWithParam<AxisCase> {};

TEST_P(AxisLockTest, Lock) {
    const AxisCase& c = GetParam();
    // With no axis yet and the start at the origin, the pointer's larger absolute offset decides
    // the axis, and the locked point keeps only that coordinate.
    const AxisLock lock = CaptureSelection::axisLocked(c.axis, c.pointer, {0, 0});
    EXPECT_EQ(lock.axis, c.expected.axis);
    expectPoint(lock.point, c.expected.point);
}

// A move of 2 by 2.9 is too small to decide, a tie at 3 goes horizontal, and NaN never decides.
// Once an axis is given it is kept, however far the pointer moves along the other.
INSTANTIATE_TEST_SUITE_P(
    Cases, AxisLockTest,
    testing::Values(AxisCase{"below threshold stays at start", {}, {2, 2.9}, {{}, {0, 0}}},
                    AxisCase{"tie decides horizontal", {}, {3, 3}, {Axis::horizontal, {3, 0}}},
                    AxisCase{"taller move decides vertical", {}, {1, 4}, {Axis::vertical, {0, 4}}},
                    AxisCase{"negative move decides too", {}, {-2, -5}, {Axis::vertical, {0, -5}}},
                    AxisCase{"NaN stays undecided", {}, {nan, 50}, {{}, {0, 0}}},
                    AxisCase{
                        "horizontal kept", Axis::horizontal, {50, 60}, {Axis::horizontal, {50, 0}}},
                    AxisCase{"vertical kept", Axis::vertical, {50, 1}, {Axis::vertical, {0, 1}}}),
    test::caseName);

struct AlignCase {
    const char* name;
    QRectF rect;
    double scale;
    QRectF expected;
};

class PixelAlignedTest : public testing::TestWithParam<AlignCase> {};

TEST_P(PixelAlignedTest, Aligned) {
    const AlignCase& c = GetParam();
    expectRect(CaptureSelection::pixelAligned(c.rect, c.scale), c.expected);
}

// At scale 2 the edges snap to the nearest half point: left 0.3 becomes 0.5 and right 10.4 becomes
// 10.5, so the width stays 10, and top 0.74 and bottom 5.74 become 0.5 and 5.5. Exact halves go
// away from zero, so -0.25 becomes -0.5. Scales that are not positive and finite, non-finite
// rectangles and products that overflow give an empty QRectF.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelAlignedTest,
    testing::Values(
        AlignCase{"edges round to half points", {0.3, 0.74, 10.1, 5}, 2, {0.5, 0.5, 10, 5}},
        AlignCase{"negative size counts by edges", {10.4, 5.74, -10.1, -5}, 2, {0.5, 0.5, 10, 5}},
        AlignCase{"halves away from zero", {0.25, -0.25, 1, 1}, 2, {0.5, -0.5, 1, 1.5}},
        AlignCase{"scale zero", {1, 1, 10, 10}, 0, {}},
        AlignCase{"negative scale", {1, 1, 10, 10}, -2, {}},
        AlignCase{"NaN scale", {1, 1, 10, 10}, nan, {}},
        AlignCase{"infinite scale", {1, 1, 10, 10}, inf, {}},
        AlignCase{"null rectangle", {inf, inf, 0, 0}, 2, {}},
        AlignCase{"infinite width", {0, 0, inf, 10}, 2, {}},
        AlignCase{"NaN height", {0, 0, 10, nan}, 2, {}},
        AlignCase{"overflows when scaled", {0, 0, DBL_MAX, 10}, 4, {}}),
    test::caseName);

// Window x 100 on a screen starting at x 1440 gives -1340. With the 900-high reference and a
// 1080-high screen, the y of 50 comes out as 230. A 1440 by 900 screen at the origin leaves the
// window unchanged, and flipped measures y from the other end of a height of 100.
TEST(LocalRectTest, MeasuresFromTheScreensTopLeft) {
    const QRectF window{100, 50, 300, 200};
    expectRect(CaptureSelection::localRect(window, {1440, 0, 1920, 1080}, 900),
               {-1340, 230, 300, 200});
    expectRect(CaptureSelection::localRect(window, {0, 0, 1440, 900}, 900), window);
    expectPoint(CaptureSelection::flipped({3, 10}, 100), {3, 90});
}

struct EligibilityCase {
    const char* name;
    CaptureWindow window;
    bool selectable;
};

class WindowEligibilityTest : public testing::TestWithParam<EligibilityCase> {};

TEST_P(WindowEligibilityTest, Selectable) {
    constexpr std::int32_t ownProcess = 42;
    EXPECT_EQ(GetParam().window.isSelectable(ownProcess), GetParam().selectable);
}

// Selectable windows belong to another process, have a nonzero alpha that is not NaN, are at least
// 20 by 20 by their edges and sit on layers 0 to 19; layers 25 and 101 are accepted only once at
// least 60 high.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowEligibilityTest,
    testing::Values(EligibilityCase{"ordinary", {1, {0, 0, 400, 300}, 7, 0, 1}, true},
                    EligibilityCase{"own process", {1, {0, 0, 400, 300}, 42, 0, 1}, false},
                    EligibilityCase{"alpha zero", {1, {0, 0, 400, 300}, 7, 0, 0}, false},
                    EligibilityCase{"alpha NaN", {1, {0, 0, 400, 300}, 7, 0, nan}, false},
                    EligibilityCase{"19.5 wide", {1, {0, 0, 19.5, 300}, 7, 0, 1}, false},
                    EligibilityCase{"20 by 20 on layer 3", {1, {0, 0, 20, 20}, 7, 3, 1}, true},
                    EligibilityCase{
                        "negative size counts by edges", {1, {50, 50, -30, -30}, 7, 0, 1}, true},
                    EligibilityCase{"layer 19", {1, {0, 0, 400, 300}, 7, 19, 1}, true},
                    EligibilityCase{"layer 20", {1, {0, 0, 400, 300}, 7, 20, 1}, false},
                    EligibilityCase{"layer minus 1", {1, {0, 0, 400, 300}, 7, -1, 1}, false},
                    EligibilityCase{"status layer 59 high", {1, {0, 0, 400, 59}, 7, 25, 1}, false},
                    EligibilityCase{"status layer 60 high", {1, {0, 0, 400, 60}, 7, 25, 1}, true},
                    EligibilityCase{"pop-up layer 59 high", {1, {0, 0, 400, 59}, 7, 101, 1}, false},
                    EligibilityCase{"pop-up layer 60 high", {1, {0, 0, 400, 60}, 7, 101, 1}, true}),
    test::caseName);

TEST(TopmostWindowTest, FirstWindowContainingThePoint) {
    const CaptureWindow front{1, {0, 0, 100, 100}, 7, 0, 1};
    const CaptureWindow back{2, {50, 50, 100, 100}, 7, 0, 1};
    const QList<CaptureWindow> windows{front, back};

    EXPECT_EQ(CaptureWindow::topmost(windows, {60, 60}), front);
    EXPECT_EQ(CaptureWindow::topmost(windows, {0, 0}), front);
    // The front window's maximum x edge is outside it, so the point falls through.
    EXPECT_EQ(CaptureWindow::topmost(windows, {100, 60}), back);
    EXPECT_EQ(CaptureWindow::topmost(windows, {150, 60}), std::nullopt);
    EXPECT_EQ(CaptureWindow::topmost({}, {60, 60}), std::nullopt);
}

TEST(CaptureWindowTest, EqualityComparesFramesByEdges) {
    const CaptureWindow window{1, {0, 0, 10, 10}, 7, 0, 1};
    // A frame with negative size equals the same area given from its opposite corner, but any
    // change in size, alpha or process makes windows unequal.
    EXPECT_EQ(window, (CaptureWindow{1, {10, 10, -10, -10}, 7, 0, 1}));
    EXPECT_NE(window, (CaptureWindow{1, {0, 0, 10, 10.5}, 7, 0, 1}));
    EXPECT_NE(window, (CaptureWindow{1, {0, 0, 10, 10}, 7, 0, 0.5}));
    EXPECT_NE(window, (CaptureWindow{1, {0, 0, 10, 10}, 8, 0, 1}));
}

struct SelectionRectCase {
    const char* name;
    QPointF a;
    QPointF b;
    std::optional<QRectF> expected;
};

class SelectionRectTest : public testing::TestWithParam<SelectionRectCase> {};

TEST_P(SelectionRectTest, Rectangle) {
    const SelectionRectCase& c = GetParam();
    const auto rect = CaptureGeometry::selectionRect(c.a, c.b, {0, 0, 100, 100});
    ASSERT_EQ(rect.has_value(), c.expected.has_value());
    if (rect) {
        expectRect(*rect, *c.expected);
    }
}

// The rectangle spanned by a and b is cut to the bounds and must then be at least 2 wide. 10 to 12
// passes and 10 to 11 fails, while 99 to 150 fails because only 99..100 remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionRectTest,
    testing::Values(
        SelectionRectCase{"less than 2 wide", {10, 10}, {11, 50}, std::nullopt},
        SelectionRectCase{"exactly 2 wide", {10, 10}, {12, 50}, QRectF{10, 10, 2, 40}},
        SelectionRectCase{"cut to bounds", {-5, -5}, {20, 20}, QRectF{0, 0, 20, 20}},
        SelectionRectCase{"points in any order", {20, 20}, {-5, -5}, QRectF{0, 0, 20, 20}},
        SelectionRectCase{"sliver at the bounds edge", {99, 10}, {150, 50}, std::nullopt},
        SelectionRectCase{"outside bounds", {120, 120}, {150, 150}, std::nullopt}),
    test::caseName);

struct PixelSizeCase {
    const char* name;
    QRectF rect;
    double scale;
    QSize expected;
};

class PixelSizeTest : public testing::TestWithParam<PixelSizeCase> {};

TEST_P(PixelSizeTest, Size) {
    const PixelSizeCase& c = GetParam();
    EXPECT_EQ(CaptureGeometry::pixelSize(c.rect, c.scale), c.expected);
}

// Each side is scaled and rounded half away from zero, with at least 1 pixel: 100.3 by 0.2 at
// scale 2 gives 200.6 and 0.4, so 201 by 1. A scale below 1, not finite or absurdly large counts
// as 1, and a side that is not finite or too large gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelSizeTest,
    testing::Values(PixelSizeCase{"scale 2", {0, 0, 100.3, 0.2}, 2, {201, 1}},
                    PixelSizeCase{"scale below 1 counts as 1", {0, 0, 100.3, 0.2}, 0.5, {100, 1}},
                    PixelSizeCase{"halves away from zero", {0, 0, 1.25, 1.25}, 2, {3, 3}},
                    PixelSizeCase{
                        "negative size counts by edges", {0, 0, -100.3, -0.2}, 2, {201, 1}},
                    PixelSizeCase{"NaN scale counts as 1", {0, 0, 100.3, 0.2}, nan, {100, 1}},
                    PixelSizeCase{"infinite scale counts as 1", {0, 0, 100.3, 0.2}, inf, {100, 1}},
                    PixelSizeCase{"absurd scale counts as 1", {0, 0, 100.3, 0.2}, 1e300, {100, 1}},
                    PixelSizeCase{"infinite side gives 1", {0, 0, inf, 10}, 2, {1, 20}},
                    PixelSizeCase{"NaN side gives 1", {0, 0, 10, nan}, 2, {20, 1}},
                    PixelSizeCase{"absurd side gives 1", {0, 0, 1e300, 10}, 2, {1, 20}}),
    test::caseName);

} // namespace
} // namespace vimble
