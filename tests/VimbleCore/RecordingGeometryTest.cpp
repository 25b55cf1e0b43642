/*
 * Checks RecordingGeometry::recordingRect and RecordingPlacement. recordingRect fits a selection
 * in points to a display at a backing scale and returns a rectangle whose pixel width and height
 * are whole, even and at least 2. RecordingPlacement turns a saved offset into a window origin
 * inside a visible frame for a 300 by 44 size, falls back to a fixed spot when the offset does not
 * fit, and offset inverts origin. Rectangles and points are compared with the ExactGeometry
 * helpers.
 */
#include "VimbleCore/RecordingGeometry.h"
#include "VimbleCore/RecordingPlacement.h"

#include "support/ExactGeometry.h"
#include "support/FloatEdges.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vimble {
namespace {

using test::inf;
using test::nan;

using test::expectPoint;
using test::expectRect;

// The display in points that every recordingRect call is clipped to.
const QRectF display{0, 0, 3000, 2000};

struct RecordingRectCase {
    const char* name;
    QRectF selection;
    double scale;
    std::optional<QRectF> expected;
};

class RecordingRectTest : public testing::TestWithParam<RecordingRectCase> {};

TEST_P(RecordingRectTest, Rectangle) {
    const RecordingRectCase& c = GetParam();
    const auto rect = RecordingGeometry::recordingRect(c.selection, display, c.scale);
    // Checking presence first keeps the dereference below from reaching an empty optional.
    ASSERT_EQ(rect.has_value(), c.expected.has_value());
    if (rect) {
        expectRect(*rect, *c.expected);
    }
}

// At scale 1, 101 by 51 loses its odd pixel to become 100 by 50. At scale 2, the x edges 0.3 and
// 10.6 are pixels 0.6 and 21.2, aligned to 1 and 21, so 20 pixels make 10 points starting at 0.5.
// A width of 1.4 leaves one pixel after alignment, so it is refused. A selection that only touches
// the display edge, or a scale that is zero, negative, NaN or infinite, gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingRectTest,
    testing::Values(
        RecordingRectCase{
            "odd pixels dropped at scale 1", {10, 20, 101, 51}, 1, QRectF{10, 20, 100, 50}},
        RecordingRectCase{"cut to the display", {-50, -50, 151, 101}, 1, QRectF{0, 0, 100, 50}},
        RecordingRectCase{
            "aligned before counting", {0.3, 0.3, 10.3, 5.2}, 2, QRectF{0.5, 0.5, 10, 5}},
        // 308.8 points are 386 pixels at 1.25, though the product computes a hair below.
        RecordingRectCase{
            "fractional scale keeps whole even count",
            {1719 / 1.25, 1719 / 1.25, 2105 / 1.25 - 1719 / 1.25, 2105 / 1.25 - 1719 / 1.25},
            1.25,
            QRectF{1719 / 1.25, 1719 / 1.25, 386 / 1.25, 386 / 1.25}},
        RecordingRectCase{"exactly 2 pixels", {10, 10, 2, 2}, 1, QRectF{10, 10, 2, 2}},
        RecordingRectCase{"under 2 pixels wide", {10, 10, 1, 50}, 1, std::nullopt},
        RecordingRectCase{"under 2 pixels after alignment", {10, 10, 1.4, 50}, 1, std::nullopt},
        RecordingRectCase{"outside the display", {3100, 10, 100, 100}, 1, std::nullopt},
        RecordingRectCase{"touching the display edge", {3000, 10, 100, 100}, 1, std::nullopt},
        RecordingRectCase{"scale zero", {10, 10, 100, 100}, 0, std::nullopt},
        RecordingRectCase{"negative scale", {10, 10, 100, 100}, -1, std::nullopt},
        RecordingRectCase{"NaN scale", {10, 10, 100, 100}, nan, std::nullopt},
        RecordingRectCase{"infinite scale", {10, 10, 100, 100}, inf, std::nullopt},
        RecordingRectCase{"NaN selection", {nan, 10, 100, 100}, 1, std::nullopt}),
    test::caseName);

// Selections whose edges sit exactly on device pixels must keep every even pixel at the usual
// fractional scales.
TEST(RecordingRectTest, PixelExactSelectionsKeepTheirEvenCount) {
    // Builds every selection from whole device pixels and divides back to points. The division is
    // inexact, so the test checks that such selections still keep every even pixel.
    for (double scale : {1.25, 1.5, 1.75, 2.25}) {
        for (int left = 1700; left < 1720; ++left) {
            for (int pixels = 2; pixels < 420; ++pixels) {
                const double x0 = left / scale;
                const double x1 = (left + pixels) / scale;
                const auto rect =
                    RecordingGeometry::recordingRect({x0, x0, x1 - x0, x1 - x0}, display, scale);
                ASSERT_TRUE(rect.has_value());
                // Integer division drops an odd pixel: 419 pixels expect 418.
                const int expected = pixels / 2 * 2;
                // lround absorbs the tiny error of width times scale; only the whole pixel count
                // is compared.
                ASSERT_EQ(std::lround(rect->width() * scale), expected)
                    << "scale " << scale << ", pixels " << left << " to " << left + pixels;
                ASSERT_EQ(std::lround(rect->height() * scale), expected);
            }
        }
    }
}

struct PlacementCase {
    const char* name;
    std::optional<QPointF> savedOffset;
    QRectF visibleFrame;
    QPointF expected;
};

class RecordingPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(RecordingPlacementTest, Origin) {
    const PlacementCase& c = GetParam();
    // Every row places the same 300 by 44 size.
    expectPoint(RecordingPlacement::origin(c.savedOffset, {300, 44}, c.visibleFrame), c.expected);
}

// Its origin is at y 25, so a saved offset of (100, 50) lands at (100, 75).
const QRectF frame{0, 25, 1440, 875};
const QRectF secondary{1440, 0, 1001, 1050};

// An offset fits only if the whole 300 by 44 size stays inside the frame. 1140 + 300 = 1440 and
// 831 + 44 = 875 sit flush, while 1141 or 832 fall back. The fallback is centred on x and 12 above
// the frame's y: (1440 - 300) / 2 = 570 and 25 + 12 = 37. On the secondary frame, 1440 + 701 / 2 =
// 1790.5 rounds away from zero to 1791. Its offset (900, 0) falls back because 900 + 300 exceeds
// 1001.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingPlacementTest,
    testing::Values(
        PlacementCase{"saved offset that fits", QPointF{100, 50}, frame, {100, 75}},
        PlacementCase{"saved offset flush with top right", QPointF{1140, 831}, frame, {1140, 856}},
        PlacementCase{"none centres at the bottom", std::nullopt, frame, {570, 37}},
        PlacementCase{"offset past the right edge", QPointF{1141, 50}, frame, {570, 37}},
        PlacementCase{"offset past the top", QPointF{100, 832}, frame, {570, 37}},
        PlacementCase{"negative offset", QPointF{-1, 50}, frame, {570, 37}},
        PlacementCase{"NaN offset", QPointF{nan, 50}, frame, {570, 37}},
        PlacementCase{"infinite offset", QPointF{100, inf}, frame, {570, 37}},
        PlacementCase{"offset on another display", QPointF{100, 50}, secondary, {1540, 50}},
        PlacementCase{
            "fallback rounds halves away from zero", QPointF{900, 0}, secondary, {1791, 12}}),
    test::caseName);

// The offset is the origin minus the frame origin: y 300 - 25 = 275. Feeding it back gives the
// moved point exactly, half pixel included.
TEST(RecordingPlacementTest, SavedOffsetBringsTheWindowBack) {
    const QPointF moved{812.5, 300};
    const QPointF saved = RecordingPlacement::offset(moved, frame);
    expectPoint(saved, {812.5, 275});
    expectPoint(RecordingPlacement::origin(saved, {300, 44}, frame), moved);
}

} // namespace
} // namespace vimble
