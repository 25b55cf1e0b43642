/*
 * Checks CropGeometry against fixed tables of named cases. normalized snaps a crop to whole pixels
 * inside a bounds rectangle, and drag moves one handle of a crop to a pointer inside fixed 300 by
 * 200 bounds. Each row holds its inputs and either the expected rectangle or nullopt where the
 * call must give no crop. The rows cover edge rounding, clipping, one-pixel minimums, negative
 * sizes, and NaN, infinite or overflowing values.
 */
#include "VimbleCore/CropGeometry.h"

#include "support/FloatEdges.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

// Lets gtest print a failing QRectF as (x, y, width, height). It sits in the global namespace
// beside QRectF so gtest's lookup can find it.
void PrintTo(const QRectF& r, std::ostream* out) {
    *out << '(' << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

namespace vimble {
namespace {

using test::inf;
using test::nan;

// An expected of nullopt means normalized must return no rectangle at all.
struct NormalizeCase {
    const char* name;
    QRectF crop;
    QRectF bounds;
    std::optional<QRectF> expected;
};

class CropNormalizeTest : public testing::TestWithParam<NormalizeCase> {};

TEST_P(CropNormalizeTest, Normalizes) {
    // EXPECT_EQ on two optionals compares both whether a value is present and the value itself, so
    // an empty result where a rectangle was expected also fails.
    EXPECT_EQ(CropGeometry::normalized(GetParam().crop, GetParam().bounds), GetParam().expected);
}

// The 200 by 100 bounds used by most normalize rows.
const QRectF image(0, 0, 200, 100);

// The rows round edges, not sizes. For example, 10.4..110.6 by 10.6..61.1 becomes 10..111 by
// 11..61, which is (10, 11, 101, 50). Halves go away from zero: 2.5..7.5 gives 3..8. A sliver at
// 199.6..200 would round to an empty span, so it is kept as the last pixel, 199..200. Fractional
// bounds 0.5..10.5 hold only the whole pixels 1..10, which gives (1, 1, 9, 9).
INSTANTIATE_TEST_SUITE_P(
    Cases, CropNormalizeTest,
    testing::Values(
        NormalizeCase{
            "rounds to whole pixels", {10.4, 10.6, 100.2, 50.5}, image, QRectF(10, 11, 101, 50)},
        NormalizeCase{"clipped to image", {-20, -20, 30, 30}, image, QRectF(0, 0, 10, 10)},
        NormalizeCase{"outside image", {-20, -20, 10, 10}, image, std::nullopt},
        NormalizeCase{"touching edge only", {200, 0, 10, 10}, image, std::nullopt},
        NormalizeCase{"sub-pixel grows to one", {5.2, 5.2, 0.5, 0.5}, image, QRectF(5, 5, 1, 1)},
        NormalizeCase{"sliver at right edge stays inside",
                      {199.6, 99.7, 0.4, 0.3},
                      image,
                      QRectF(199, 99, 1, 1)},
        NormalizeCase{"halves round away from zero", {2.5, 2.5, 5, 5}, image, QRectF(3, 3, 5, 5)},
        NormalizeCase{
            "negative size counts by extent", {110, 60, -100, -50}, image, QRectF(10, 10, 100, 50)},
        NormalizeCase{
            "fractional bounds shrink", {0, 0, 20, 20}, {0.5, 0.5, 10, 10}, QRectF(1, 1, 9, 9)},
        NormalizeCase{"whole image", image, image, image},
        NormalizeCase{"zero width", {10, 10, 0, 5}, image, std::nullopt},
        NormalizeCase{"bounds below one pixel", {0, 0, 1, 1}, {0, 0, 0.9, 10}, std::nullopt},
        NormalizeCase{
            "bounds without a whole pixel", {0, 0, 2, 2}, {0.2, 0, 1.5, 10}, std::nullopt},
        NormalizeCase{"nan crop", {nan, 0, 10, 10}, image, std::nullopt},
        NormalizeCase{"infinite bounds", {0, 0, 10, 10}, {0, 0, inf, 10}, std::nullopt},
        NormalizeCase{
            "edge overflows to infinity", {0, 0, 10, 10}, {1e308, 0, 1e308, 10}, std::nullopt}),
    test::caseName);

// One drag row: the handle grabbed, the crop before the drag, where the pointer is, and the
// expected crop or nullopt.
struct CropDragCase {
    const char* name;
    CropHandle handle;
    QRectF crop;
    QPointF pointer;
    std::optional<QRectF> expected;
};

class CropDragTest : public testing::TestWithParam<CropDragCase> {};

TEST_P(CropDragTest, Drags) {
    // Every table row is dragged inside the same 300 by 200 bounds.
    EXPECT_EQ(CropGeometry::drag(GetParam().handle, GetParam().crop, GetParam().pointer,
                                 QRectF(0, 0, 300, 200)),
              GetParam().expected);
}

using H = CropHandle;
// Spans x 10..110 and y 10..60, so each handle has a fixed opposite edge to test against.
const QRectF crop(10, 10, 100, 50);
// Rounds to the pixel (50, 31), since 30.5 goes away from zero. Dragging the top-left handle here
// gives left 50 and top 31 against the fixed right 110 and bottom 60, which is (50, 31, 60, 29).
const QPointF inside(50.4, 30.5);

// A pointer past the opposite edge leaves one pixel: x 200 against the right edge 110 puts the
// left edge at 109. Pointers outside the bounds are clipped, as with y -7.6 to 0 and x 500 to 300.
// The fractional crop is first normalised to (10, 11, 101, 50), so dragging its left edge to 0
// gives a width of 111.
INSTANTIATE_TEST_SUITE_P(
    Cases, CropDragTest,
    testing::Values(
        CropDragCase{
            "top left past the corner", H::topLeft, crop, {200, -7.6}, QRectF(109, 0, 1, 60)},
        CropDragCase{"right beyond the image", H::right, crop, {500, 0}, QRectF(10, 10, 290, 50)},
        CropDragCase{"top left inside", H::topLeft, crop, inside, QRectF(50, 31, 60, 29)},
        CropDragCase{"top inside", H::top, crop, inside, QRectF(10, 31, 100, 29)},
        CropDragCase{"top right inside", H::topRight, crop, inside, QRectF(10, 31, 40, 29)},
        CropDragCase{"right inside", H::right, crop, inside, QRectF(10, 10, 40, 50)},
        CropDragCase{"bottom right inside", H::bottomRight, crop, inside, QRectF(10, 10, 40, 21)},
        CropDragCase{"bottom inside", H::bottom, crop, inside, QRectF(10, 10, 100, 21)},
        CropDragCase{"bottom left inside", H::bottomLeft, crop, inside, QRectF(50, 10, 60, 21)},
        CropDragCase{"left inside", H::left, crop, inside, QRectF(50, 10, 60, 50)},
        CropDragCase{"bottom above the top keeps a pixel",
                     H::bottom,
                     crop,
                     {0, -50},
                     QRectF(10, 10, 100, 1)},
        CropDragCase{"fractional crop normalised first",
                     H::left,
                     {10.4, 10.6, 100.2, 50.5},
                     {0, 0},
                     QRectF(0, 11, 111, 50)},
        CropDragCase{"nan pointer", H::top, crop, {nan, 0}, std::nullopt},
        CropDragCase{"infinite pointer", H::top, crop, {0, inf}, std::nullopt},
        CropDragCase{"crop outside image", H::top, {400, 400, 10, 10}, {0, 0}, std::nullopt}),
    test::caseName);

// Bounds of 0.5 by 0.5 hold no whole pixel, so drag has no crop to start from and returns nullopt.
TEST(CropGeometryTest, DragFailsWithoutUsableBounds) {
    EXPECT_EQ(CropGeometry::drag(H::top, crop, {0, 0}, QRectF(0, 0, 0.5, 0.5)), std::nullopt);
}

} // namespace
} // namespace vimble
