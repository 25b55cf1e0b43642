/*
 * Exercises annotation geometry through parameterised GoogleTest tables: style sizing, arrow
 * outlines, moving marks inside an image, hit testing, stroke paths, Shift-constrained ends, and
 * endpoint and corner dragging. Each table row is a plain struct whose name field labels the
 * generated case, and each TEST_P feeds one row to a single AnnotationStyle, AnnotationGeometry or
 * AnnotationMark call and checks the result. Marks come from one helper, so only tool, points and
 * arrow head vary between rows. Coordinates are compared with a small tolerance because expected
 * values are written to four decimals, while id and tool are compared exactly to show that edits
 * keep the mark's identity.
 */
#include "VimbleCore/AnnotationGeometry.h"
#include "VimbleCore/AnnotationStyle.h"

#include "support/CasePrinting.h"
#include "support/FloatEdges.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <type_traits>

// Lets GoogleTest failure messages and PrintToString show a QPointF as "(x, y)" instead of raw
// bytes.
void PrintTo(const QPointF& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace vimble {
namespace {

using T = AnnotationTool;
using test::inf;
using test::nan;

// Every mark gets a freshly generated id, the label "Label" and blue colour, so rows differ only
// in tool, points and arrow head; the id is what later tests check is kept across edits.
AnnotationMark makeGeometryMark(AnnotationTool tool, QPointF start, QPointF end,
                                ArrowHead head = ArrowHead::end) {
    return {AnnotationID::generate(), tool, start,       end, QStringLiteral("Label"),
            AnnotationColor::blue,    head, std::nullopt};
}

// The default tolerance of 1e-4 matches the four-decimal rounding of the table values, such as
// 5.5385 for 12 * 12 / 26; the trace message names the whole point so the failing coordinate can
// be read in context.
void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-4) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << "x of " << testing::PrintToString(actual);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << "y of " << testing::PrintToString(actual);
}

// The scale falls back to 1 when it is below 1 or not finite, including both infinities; sizes
// then grow with it, a font size of 60 at scale 3 being 20 per unit.
TEST(AnnotationStyleTest, ScaleIsNeverBelowOne) {
    EXPECT_EQ(AnnotationStyle(0.5).scale(), 1);
    EXPECT_EQ(AnnotationStyle(nan).scale(), 1);
    EXPECT_EQ(AnnotationStyle(inf).scale(), 1);
    EXPECT_EQ(AnnotationStyle(-inf).scale(), 1);
    const AnnotationStyle three(3);
    EXPECT_EQ(three.scale(), 3);
    EXPECT_EQ(three.fontSize(), 60);
    // The halo stroke must cover the shape line plus one halo width on each side.
    EXPECT_EQ(three.shapeHaloWidth(), three.shapeLineWidth() + 2 * three.haloWidth());
}

// One arrow outline expectation: the seven outline points for a tail and tip at a given scale, and
// the half-width expected at the tail.
struct OutlineCase {
    const char* name;
    double scale;
    QPointF tail;
    QPointF tip;
    std::array<QPointF, 7> points;
    double tailHalfWidth;
};

class ArrowOutlineTest : public testing::TestWithParam<OutlineCase> {};

// The seven points run from the tail on one side, through the neck and barb on that side, to the
// tip, then back along the other side to the tail.
TEST_P(ArrowOutlineTest, Points) {
    const ArrowOutline outline =
        AnnotationStyle(GetParam().scale).arrowOutline(GetParam().tail, GetParam().tip);
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        expectNear(outline.points[i], GetParam().points[i]);
    }
    EXPECT_NEAR(outline.tailHalfWidth, GetParam().tailHalfWidth, 1e-4);
}

// At scale 1 a long arrow has tail half-width 1.6, neck half-width 4.2 at 16.12 back from the tip,
// and barbs 12 out at 26 back. The 20-long arrow shrinks its head by 12 / 26, i.e. to 0.6 of its
// length, giving 26 * 12 / 26 = 12 back and 12 * 12 / 26 = 5.5385 out, while the tail keeps 1.6.
// Scale 2 doubles every size. The zero-length row expects the same shrink factor taken with a
// length of 0.001, so all points meet at the tail and the tail half-width shrinks with the neck.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrowOutlineTest,
    testing::Values(
        OutlineCase{
            "long arrow",
            1,
            {0, 0},
            {100, 0},
            {{{0, 1.6}, {83.88, 4.2}, {74, 12}, {100, 0}, {74, -12}, {83.88, -4.2}, {0, -1.6}}},
            1.6},
        OutlineCase{"short arrow scales its head",
                    1,
                    {0, 0},
                    {20, 0},
                    {{{0, 1.6},
                      {12.56, 1.9385},
                      {8, 5.5385},
                      {20, 0},
                      {8, -5.5385},
                      {12.56, -1.9385},
                      {0, -1.6}}},
                    1.6},
        OutlineCase{"pointing up at scale 2",
                    2,
                    {0, 0},
                    {0, -200},
                    {{{3.2, 0},
                      {8.4, -167.76},
                      {24, -148},
                      {0, -200},
                      {-24, -148},
                      {-8.4, -167.76},
                      {-3.2, 0}}},
                    3.2},
        OutlineCase{"zero length collapses",
                    1,
                    {5, 7},
                    {5, 7},
                    {{{5, 7}, {5, 7}, {5, 7}, {5, 7}, {5, 7}, {5, 7}, {5, 7}}},
                    4.2 * 0.6 * 0.001 / 26}),
    test::caseName);

// One move expectation: a mark, the offset applied to it, and where its two points should end up
// inside a 100 by 100 image.
struct MoveCase {
    const char* name;
    AnnotationMark mark;
    QPointF offset;
    QPointF expectedStart;
    QPointF expectedEnd;
};

class MoveTest : public testing::TestWithParam<MoveCase> {};

// Moving must keep the mark's id, so a moved mark still refers to the same annotation.
TEST_P(MoveTest, StaysInImage) {
    const AnnotationMark moved = GetParam().mark.moved(GetParam().offset, QRectF(0, 0, 100, 100));
    EXPECT_EQ(moved.start, GetParam().expectedStart);
    EXPECT_EQ(moved.end, GetParam().expectedEnd);
    EXPECT_EQ(moved.id, GetParam().mark.id);
}

// The offset is cut per axis so the mark stays inside: moving (0,0)-(10,10) by (-5, 300) gives dx
// 0 and dy 90. A mark already wider than the image, a non-finite offset, and a mark only 1 long
// are all left where they are.
INSTANTIATE_TEST_SUITE_P(Cases, MoveTest,
                         testing::Values(MoveCase{"clamped at bottom",
                                                  makeGeometryMark(T::rectangle, {0, 0}, {10, 10}),
                                                  {-5, 300},
                                                  {0, 90},
                                                  {10, 100}},
                                         MoveCase{"free move",
                                                  makeGeometryMark(T::line, {30, 40}, {10, 20}),
                                                  {5, -5},
                                                  {35, 35},
                                                  {15, 15}},
                                         MoveCase{"clamped at left and top",
                                                  makeGeometryMark(T::arrow, {20, 30}, {40, 60}),
                                                  {-50, -50},
                                                  {0, 0},
                                                  {20, 30}},
                                         MoveCase{
                                             "wider than image stays",
                                             makeGeometryMark(T::highlight, {-10, 0}, {110, 10}),
                                             {5, 5},
                                             {-10, 0},
                                             {110, 10}},
                                         MoveCase{"offset not finite stays",
                                                  makeGeometryMark(T::line, {30, 40}, {10, 20}),
                                                  {nan, 5},
                                                  {30, 40},
                                                  {10, 20}},
                                         MoveCase{"invalid mark stays",
                                                  makeGeometryMark(T::line, {30, 40}, {31, 40}),
                                                  {5, 5},
                                                  {30, 40},
                                                  {31, 40}}),
                         test::caseName);

// One hit-test expectation: a stack of marks, the tool in use, a point, scale and tolerance, and
// the index of the mark expected to be hit, or none.
struct HitCase {
    const char* name;
    QList<AnnotationMark> marks;
    AnnotationTool currentTool;
    QPointF point;
    double scale;
    double tolerance;
    std::optional<qsizetype> expected;
};

class HitTestTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitTestTest, TopmostHit) {
    // Every text measures 50 by 20, so the text mark at (10, 10) covers (10, 10) to (60, 30).
    const auto measure = [](const QString&) { return QSizeF(50, 20); };
    EXPECT_EQ(AnnotationGeometry::hitTest(GetParam().marks, GetParam().currentTool, measure,
                                          GetParam().point, GetParam().scale, GetParam().tolerance),
              GetParam().expected);
}

// Shared marks reused by the hit-test tables below; each one is created once with its own id.
const AnnotationMark longArrow = makeGeometryMark(T::arrow, {0, 0}, {100, 0});
const AnnotationMark reversedArrow = makeGeometryMark(T::arrow, {0, 0}, {100, 0}, ArrowHead::start);
const AnnotationMark box = makeGeometryMark(T::rectangle, {0, 0}, {200, 100});
const AnnotationMark oval = makeGeometryMark(T::ellipse, {0, 0}, {200, 100});
const AnnotationMark segment = makeGeometryMark(T::line, {0, 0}, {100, 0});
const AnnotationMark number = makeGeometryMark(T::number, {100, 100}, {100, 100});
const AnnotationMark label = makeGeometryMark(T::text, {10, 10}, {10, 10});
const AnnotationMark marker = makeGeometryMark(T::highlight, {0, 0}, {10, 10});
const AnnotationMark cover = makeGeometryMark(T::redact, {0, 0}, {10, 10});
const AnnotationMark tiny = makeGeometryMark(T::line, {0, 0}, {1, 0});

using L = QList<AnnotationMark>;
// Around the outline the arrow reaches a little over 3: 3 beyond the tip hits and 3.6 misses, and
// tolerance adds straight to that reach, since 0.2 brings 3.6 back in. At x = 40 the outline is
// about 2.84 wide, so 6.2 away still hits. The tail end has a round cap of radius 5, doubled to 10
// at scale 2. With the head at start the cap moves to the end point and the tip at start gets
// none.
INSTANTIATE_TEST_SUITE_P(
    Arrow, HitTestTest,
    testing::Values(
        HitCase{"inside the head", {longArrow}, T::arrow, {90, 3}, 1, 0, 0},
        HitCase{"3 beyond the tip", {longArrow}, T::arrow, {103, 0}, 1, 0, 0},
        HitCase{"3.6 beyond the tip", {longArrow}, T::arrow, {103.6, 0}, 1, 0, {}},
        HitCase{"beside the shaft", {longArrow}, T::arrow, {40, -6.2}, 1, 0, 0},
        HitCase{"past the border", {longArrow}, T::arrow, {40, -6.5}, 1, 0, {}},
        HitCase{"tail cap at 5", {longArrow}, T::arrow, {-5, 0}, 1, 0, 0},
        HitCase{"tail cap at 5.2", {longArrow}, T::arrow, {-5.2, 0}, 1, 0, {}},
        HitCase{"tolerance widens", {longArrow}, T::arrow, {103.6, 0}, 1, 0.2, 0},
        HitCase{"scale widens", {longArrow}, T::arrow, {-9, 0}, 2, 0, 0},
        HitCase{"head at start: tail cap at end", {reversedArrow}, T::arrow, {105, 0}, 1, 0, 0},
        HitCase{"head at start: tip has no cap", {reversedArrow}, T::arrow, {-5, 0}, 1, 0, {}}),
    test::caseName);

// Strokes hit within 5 of the outline, and inside a shape is no hit even when the current tool
// matches. A rectangle corner is rounded: (-3.4, -3.4) is about 4.81 from the corner and hits,
// (-3.7, -3.7) is about 5.23 and misses. An ellipse follows its curve, not its box, so (2, 2)
// misses. A tolerance of 2 widens the band to 7, negative and infinite tolerances act as 0, and a
// mark only 1 long is skipped.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HitTestTest,
    testing::Values(
        HitCase{"rectangle edge inside", {box}, T::arrow, {100, 4.9}, 1, 0, 0},
        HitCase{"rectangle inside is no hit", {box}, T::arrow, {100, 5.2}, 1, 0, {}},
        HitCase{"rectangle centre", {box}, T::rectangle, {100, 50}, 1, 0, {}},
        HitCase{"rectangle edge outside", {box}, T::arrow, {100, -4.9}, 1, 0, 0},
        HitCase{"rectangle round corner", {box}, T::arrow, {-3.4, -3.4}, 1, 0, 0},
        HitCase{"rectangle beyond round corner", {box}, T::arrow, {-3.7, -3.7}, 1, 0, {}},
        HitCase{"ellipse top", {oval}, T::arrow, {100, 4.9}, 1, 0, 0},
        HitCase{"ellipse inside", {oval}, T::arrow, {100, 5.2}, 1, 0, {}},
        HitCase{"ellipse left outside", {oval}, T::arrow, {-4.9, 50}, 1, 0, 0},
        HitCase{"ellipse left beyond", {oval}, T::arrow, {-5.2, 50}, 1, 0, {}},
        HitCase{"ellipse box corner", {oval}, T::arrow, {2, 2}, 1, 0, {}},
        HitCase{"line side", {segment}, T::arrow, {50, 4.9}, 1, 0, 0},
        HitCase{"line beyond side", {segment}, T::arrow, {50, 5.2}, 1, 0, {}},
        HitCase{"line round cap", {segment}, T::arrow, {-4.9, 0}, 1, 0, 0},
        HitCase{"line beyond cap", {segment}, T::arrow, {-5.2, 0}, 1, 0, {}},
        HitCase{"line with tolerance", {segment}, T::arrow, {50, 6.9}, 1, 2, 0},
        HitCase{"line beyond tolerance", {segment}, T::arrow, {50, 7.2}, 1, 2, {}},
        HitCase{"negative tolerance counts as 0", {segment}, T::arrow, {50, 4.9}, 1, -3, 0},
        HitCase{"infinite tolerance counts as 0", {segment}, T::arrow, {50, 5.2}, 1, inf, {}},
        HitCase{"invalid mark skipped", {tiny}, T::arrow, {0.5, 0}, 1, 0, {}}),
    test::caseName);

// At scale 2 with tolerance 4 a number reaches 46 but not 46.5, and at scale 1 it still hits at
// 20.9, about 21 per unit of scale plus the tolerance. Text hits inside its measured box with the
// far edges excluded, grown by the tolerance. Highlight and redact marks are only hit while their
// own tool is current. Later marks in the list lie on top, so the last overlapping match, index 2,
// wins.
INSTANTIATE_TEST_SUITE_P(
    Others, HitTestTest,
    testing::Values(
        HitCase{"number at 46 scale 2", {number}, T::arrow, {146, 100}, 2, 4, 0},
        HitCase{"number at 46.5 scale 2", {number}, T::arrow, {146.5, 100}, 2, 4, {}},
        HitCase{"scale below 1 counts as 1", {number}, T::arrow, {120.9, 100}, 0.2, 0, 0},
        HitCase{"text origin", {label}, T::arrow, {10, 10}, 1, 0, 0},
        HitCase{"text inside far corner", {label}, T::arrow, {59.9, 29.9}, 1, 0, 0},
        HitCase{"text maximum edge excluded", {label}, T::arrow, {60, 20}, 1, 0, {}},
        HitCase{"text grown by tolerance", {label}, T::arrow, {61.9, 20}, 1, 2, 0},
        HitCase{"highlight with its tool", {marker}, T::highlight, {5, 5}, 1, 0, 0},
        HitCase{"highlight with another tool", {marker}, T::redact, {5, 5}, 1, 0, {}},
        HitCase{"redact with its tool", {cover}, T::redact, {10.5, 5}, 1, 1, 0},
        HitCase{"redact with another tool", {cover}, T::highlight, {5, 5}, 1, 0, {}},
        HitCase{"topmost of overlapping", {box, segment, oval}, T::arrow, {50, 2}, 1, 0, 2},
        HitCase{"inside shapes neither hit", {segment, box}, T::arrow, {50, 30}, 1, 0, {}},
        HitCase{"lower mark hit through upper", {segment, label}, T::arrow, {3, 3}, 1, 0, 0},
        HitCase{"no marks", {}, T::arrow, {0, 0}, 1, 0, {}},
        HitCase{"point not finite", {segment}, T::arrow, {nan, 0}, 1, 0, {}}),
    test::caseName);

// Only lines, rectangles and ellipses give a path: a line has two elements, a rectangle given as
// (30,40) to (1,2) still bounds (1, 2, 29, 38), and a filled ellipse contains its centre but not a
// box corner. Arrows, highlights and a rectangle 1 wide give no path.
TEST(AnnotationPathTest, OnlyStrokedShapesHavePaths) {
    EXPECT_EQ(AnnotationGeometry::path(makeGeometryMark(T::line, {1, 2}, {30, 40}))->elementCount(),
              2);
    EXPECT_EQ(
        AnnotationGeometry::path(makeGeometryMark(T::rectangle, {30, 40}, {1, 2}))->boundingRect(),
        QRectF(1, 2, 29, 38));
    const auto ellipse = AnnotationGeometry::path(makeGeometryMark(T::ellipse, {0, 0}, {20, 10}));
    ASSERT_TRUE(ellipse);
    EXPECT_TRUE(ellipse->contains(QPointF(10, 5)));
    EXPECT_FALSE(ellipse->contains(QPointF(1, 1)));
    EXPECT_EQ(AnnotationGeometry::path(makeGeometryMark(T::arrow, {0, 0}, {20, 0})), std::nullopt);
    EXPECT_EQ(AnnotationGeometry::path(makeGeometryMark(T::highlight, {0, 0}, {20, 20})),
              std::nullopt);
    EXPECT_EQ(AnnotationGeometry::path(makeGeometryMark(T::rectangle, {0, 0}, {1, 20})),
              std::nullopt);
}

// One Shift-constraint expectation: a tool, the start and raw end of a drag, the image, and the
// end the constraint should give.
struct ConstrainCase {
    const char* name;
    AnnotationTool tool;
    QPointF start;
    QPointF end;
    QRectF image;
    QPointF expected;
};

class ConstrainedEndTest : public testing::TestWithParam<ConstrainCase> {};

// Compared with tolerance because the expected ends come from hypot and square roots.
TEST_P(ConstrainedEndTest, End) {
    const auto& c = GetParam();
    expectNear(AnnotationGeometry::constrainedEnd(c.tool, c.start, c.end, c.image), c.expected);
}

const QRectF bigImage(0, 0, 1000, 1000);
const QRectF smallImage(0, 0, 100, 100);
// Each coordinate offset of a 45 degree end that keeps the length of a drag by (100, 90).
const double diagonal = std::hypot(100.0, 90.0) / std::sqrt(2.0);
// Arrows and lines snap to the nearest multiple of 45 degrees and keep the drag length, e.g. (100,
// 10) becomes horizontal with length hypot(100, 10). A line leaving the image is shortened along
// the snapped direction, so 45 degrees from (90, 50) stops at (100, 60). Rectangles and ellipses
// become squares with the larger side in the drag's signs, (40, 20) giving 40 and (-10, -30)
// giving 30, cut to the room left in the image: 15 below y = 85, and 0 when the start is outside.
// Text is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConstrainedEndTest,
    testing::Values(
        ConstrainCase{"arrow snaps horizontal",
                      T::arrow,
                      {50, 50},
                      {150, 60},
                      bigImage,
                      {50 + std::hypot(100.0, 10.0), 50}},
        ConstrainCase{"arrow snaps to 45",
                      T::arrow,
                      {50, 50},
                      {150, 140},
                      bigImage,
                      {50 + diagonal, 50 + diagonal}},
        ConstrainCase{
            "line 45 shortened at right edge", T::line, {90, 50}, {130, 90}, smallImage, {100, 60}},
        ConstrainCase{"vertical from the right edge keeps its length",
                      T::line,
                      {100, 50},
                      {100.3, 90},
                      smallImage,
                      {100, 50 + std::hypot(0.3, 40.0)}},
        ConstrainCase{"zero length gives start", T::arrow, {10, 10}, {10, 10}, bigImage, {10, 10}},
        ConstrainCase{
            "rectangle becomes square", T::rectangle, {10, 10}, {50, 30}, bigImage, {50, 50}},
        ConstrainCase{
            "ellipse square up and left", T::ellipse, {50, 50}, {40, 20}, bigImage, {20, 20}},
        ConstrainCase{"square limited by bottom edge",
                      T::rectangle,
                      {10, 85},
                      {50, 100},
                      smallImage,
                      {25, 100}},
        ConstrainCase{"start outside gives side 0",
                      T::rectangle,
                      {120, 50},
                      {150, 80},
                      smallImage,
                      {120, 50}},
        ConstrainCase{"other tools unchanged", T::text, {10, 10}, {57, 13}, bigImage, {57, 13}}),
    test::caseName);

// One endpoint-grab expectation: a mark, a point, a tolerance, and which end, if any, should be
// grabbed.
struct EndpointCase {
    const char* name;
    AnnotationMark mark;
    QPointF point;
    double tolerance;
    std::optional<ArrowEndpoint> expected;
};

class EndpointHitTest : public testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointHitTest, Endpoint) {
    EXPECT_EQ(GetParam().mark.endpoint(GetParam().point, GetParam().tolerance),
              GetParam().expected);
}

const AnnotationMark shortLine = makeGeometryMark(T::line, {0, 0}, {4, 0});
// Distances are inclusive, so exactly the tolerance away, or exactly on the end with zero
// tolerance, still grabs. At (2, 1) both ends of the 4-long line are sqrt(5) away and the end
// wins; at (1, 1) start is sqrt(2) away against sqrt(10). A negative tolerance grabs nothing, and
// shapes other than arrows and lines have no endpoints.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointHitTest,
    testing::Values(
        EndpointCase{"tie gives end", shortLine, {2, 1}, 3, ArrowEndpoint::end},
        EndpointCase{"nearer start", shortLine, {1, 1}, 3, ArrowEndpoint::start},
        EndpointCase{"arrow end",
                     makeGeometryMark(T::arrow, {0, 0}, {40, 0}),
                     {41, 0},
                     1,
                     ArrowEndpoint::end},
        EndpointCase{"too far", shortLine, {-3, 0}, 2.9, std::nullopt},
        EndpointCase{"negative tolerance", shortLine, {0, 0}, -1, std::nullopt},
        EndpointCase{"zero tolerance exactly on start", shortLine, {0, 0}, 0, ArrowEndpoint::start},
        EndpointCase{"zero tolerance just off", shortLine, {0, 0.001}, 0, std::nullopt},
        EndpointCase{"not an arrow or line",
                     makeGeometryMark(T::rectangle, {0, 0}, {4, 4}),
                     {0, 0},
                     5,
                     std::nullopt}),
    test::caseName);

// One endpoint-drag expectation: the grabbed end, whether Shift is held, an optional limit used
// with Shift, the pointer, the image, and both resulting points.
struct EndpointDragCase {
    const char* name;
    AnnotationMark mark;
    ArrowEndpoint grabbed;
    bool shift;
    std::optional<QRectF> limit;
    QPointF pointer;
    QRectF image;
    QPointF expectedStart;
    QPointF expectedEnd;
};

class EndpointDragTest : public testing::TestWithParam<EndpointDragCase> {};

// The tight 1e-9 tolerance keeps the 2.000001 minimum length distinguishable from a plain 2.
TEST_P(EndpointDragTest, Drag) {
    const auto& c = GetParam();
    const AnnotationMark result =
        c.mark.movingEndpoint(c.grabbed, c.shift, c.limit, c.pointer, c.image);
    expectNear(result.start, c.expectedStart, 1e-9);
    expectNear(result.end, c.expectedEnd, 1e-9);
    EXPECT_EQ(result.id, c.mark.id);
    EXPECT_EQ(result.tool, c.mark.tool);
}

// A horizontal arrow used by most drag rows, a line ending just inside the bottom right of the 100
// image, and a strip one unit high that leaves almost no vertical room.
const AnnotationMark flatArrow = makeGeometryMark(T::arrow, {10, 10}, {50, 10});
const AnnotationMark cornerLine = makeGeometryMark(T::line, {99.5, 99.5}, {90, 99.5});
const QRectF strip(0, 0, 100, 1);
using E = ArrowEndpoint;
// The pointer is clamped into the image, so (150, -10) lands on (100, 0). An end closer than
// 2.000001 to the fixed end is pushed out to that length, towards the pointer, or along the old
// direction when the pointer lies on the fixed end. Shift snaps as constrainedEnd does; in the
// corner the 45 degree way has only 0.5 of room, so the end goes 2.000001 to the left instead.
// When the stretched end will not fit, a 2-long end stays while a 3-long end is pulled in to
// 2.000001. The limit only applies with Shift, and a limit outside the image, a fixed end outside
// it, a non-arrow or a non-finite pointer leave the mark unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointDragTest,
    testing::Values(
        EndpointDragCase{
            "free drag", flatArrow, E::end, false, {}, {30, 40}, smallImage, {10, 10}, {30, 40}},
        EndpointDragCase{
            "start end", flatArrow, E::start, false, {}, {70, 80}, smallImage, {70, 80}, {50, 10}},
        EndpointDragCase{"pointer clamped into image",
                         flatArrow,
                         E::end,
                         false,
                         {},
                         {150, -10},
                         smallImage,
                         {10, 10},
                         {100, 0}},
        EndpointDragCase{"onto the fixed end keeps direction",
                         flatArrow,
                         E::end,
                         false,
                         {},
                         {10, 10},
                         smallImage,
                         {10, 10},
                         {12.000001, 10}},
        EndpointDragCase{"short drag stretches towards pointer",
                         flatArrow,
                         E::end,
                         false,
                         {},
                         {10, 11},
                         smallImage,
                         {10, 10},
                         {10, 12.000001}},
        EndpointDragCase{"shift snaps",
                         flatArrow,
                         E::end,
                         true,
                         {},
                         {40, 41},
                         smallImage,
                         {10, 10},
                         {10 + std::hypot(30.0, 31.0) / std::sqrt(2.0),
                          10 + std::hypot(30.0, 31.0) / std::sqrt(2.0)}},
        EndpointDragCase{"shift in a corner takes nearest fitting direction",
                         cornerLine,
                         E::end,
                         true,
                         {},
                         {101, 101},
                         smallImage,
                         {99.5, 99.5},
                         {97.499999, 99.5}},
        EndpointDragCase{"no room without shift keeps a short end",
                         makeGeometryMark(T::line, {50, 0}, {52, 0}),
                         E::end,
                         false,
                         {},
                         {50.3, 1},
                         strip,
                         {50, 0},
                         {52, 0}},
        EndpointDragCase{"no room without shift pulls a long end in",
                         makeGeometryMark(T::line, {50, 0}, {53, 0}),
                         E::end,
                         false,
                         {},
                         {50.3, 1},
                         strip,
                         {50, 0},
                         {52.000001, 0}},
        EndpointDragCase{"shift limited to the crop",
                         flatArrow,
                         E::end,
                         true,
                         QRectF(0, 0, 40, 40),
                         {80, 12},
                         bigImage,
                         {10, 10},
                         {40, 10}},
        EndpointDragCase{"limit ignored without shift",
                         flatArrow,
                         E::end,
                         false,
                         QRectF(0, 0, 40, 40),
                         {80, 12},
                         bigImage,
                         {10, 10},
                         {80, 12}},
        EndpointDragCase{"limit outside image",
                         flatArrow,
                         E::end,
                         true,
                         QRectF(200, 200, 40, 40),
                         {80, 12},
                         smallImage,
                         {10, 10},
                         {50, 10}},
        EndpointDragCase{"fixed end outside image",
                         makeGeometryMark(T::line, {-5, 10}, {50, 10}),
                         E::end,
                         false,
                         {},
                         {30, 30},
                         smallImage,
                         {-5, 10},
                         {50, 10}},
        EndpointDragCase{"rectangle unchanged",
                         makeGeometryMark(T::rectangle, {10, 10}, {50, 50}),
                         E::end,
                         false,
                         {},
                         {30, 30},
                         smallImage,
                         {10, 10},
                         {50, 50}},
        EndpointDragCase{"pointer not finite",
                         flatArrow,
                         E::end,
                         false,
                         {},
                         {inf, 3},
                         smallImage,
                         {10, 10},
                         {50, 10}}),
    test::caseName);

// Corners run top-left, top-right, bottom-right, bottom-left of the normalised box, whatever order
// start and end were given in; lines have none. A corner is found within its tolerance
// inclusively: sqrt(2) is inside 1.5, 2 is outside 1.9, and negative or NaN tolerance finds
// nothing.
TEST(AnnotationCornersTest, CornersInOrderAndNearestWithinTolerance) {
    const AnnotationMark rectangle = makeGeometryMark(T::rectangle, {50, 40}, {10, 20});
    EXPECT_EQ(rectangle.corners(), (QList<QPointF>{{10, 20}, {50, 20}, {50, 40}, {10, 40}}));
    EXPECT_TRUE(makeGeometryMark(T::line, {0, 0}, {10, 10}).corners().isEmpty());
    EXPECT_EQ(rectangle.corner({49, 39}, 3), QPointF(50, 40));
    EXPECT_EQ(rectangle.corner({51, 19}, 1.5), QPointF(50, 20));
    EXPECT_EQ(rectangle.corner({12, 20}, 1.9), std::nullopt);
    EXPECT_EQ(rectangle.corner({10, 20}, -1), std::nullopt);
    EXPECT_EQ(rectangle.corner({10, 20}, nan), std::nullopt);

    // Equal distances: the first corner in order wins.
    const AnnotationMark small = makeGeometryMark(T::ellipse, {0, 0}, {2, 2});
    EXPECT_EQ(small.corner({1, 1}, 2), QPointF(0, 0));
    // (2, 1) is 1 from both right-hand corners, and top-right comes before bottom-right.
    EXPECT_EQ(small.corner({2, 1}, 2), QPointF(2, 0));
}

// One corner-drag expectation: a box mark, whether Shift is held, the grabbed corner, the pointer,
// and the resulting start and end in the 100 image.
struct CornerDragCase {
    const char* name;
    AnnotationMark mark;
    bool shift;
    QPointF grabbed;
    QPointF pointer;
    QPointF expectedStart;
    QPointF expectedEnd;
};

class CornerDragTest : public testing::TestWithParam<CornerDragCase> {};

TEST_P(CornerDragTest, Drag) {
    const auto& c = GetParam();
    // The corner opposite the grabbed one becomes the fixed start and the pointer the new end, so
    // the result's start and end need not keep the mark's original order.
    const AnnotationMark result = c.mark.movingCorner(c.shift, c.grabbed, c.pointer, smallImage);
    EXPECT_EQ(result.start, c.expectedStart);
    EXPECT_EQ(result.end, c.expectedEnd);
    EXPECT_EQ(result.id, c.mark.id);
}

const AnnotationMark frameMark = makeGeometryMark(T::rectangle, {10, 10}, {50, 30});
// Grabbing (50, 10) fixes (10, 30), and the pointer may cross it freely. Shift turns (60, 30) into
// a square of side 60, and a square is cut to the room in the image, 90 from (10, 10). A drag that
// would leave the box only 1 wide or 1 high is refused, as are non-boxes and a non-finite pointer,
// and the mark is returned unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, CornerDragTest,
    testing::Values(
        CornerDragCase{"bottom right", frameMark, false, {50, 30}, {70, 80}, {10, 10}, {70, 80}},
        CornerDragCase{"top left", frameMark, false, {10, 10}, {5, 2}, {50, 30}, {5, 2}},
        CornerDragCase{
            "across the fixed corner", frameMark, false, {50, 10}, {0, 60}, {10, 30}, {0, 60}},
        CornerDragCase{
            "clamped into image", frameMark, false, {50, 30}, {170, 180}, {10, 10}, {100, 100}},
        CornerDragCase{
            "shift makes a square", frameMark, true, {50, 30}, {70, 40}, {10, 10}, {70, 70}},
        CornerDragCase{
            "square limited by image", frameMark, true, {50, 30}, {90, 300}, {10, 10}, {100, 100}},
        CornerDragCase{
            "collapse to 1 wide stays", frameMark, false, {50, 30}, {11, 60}, {10, 10}, {50, 30}},
        CornerDragCase{"ellipse collapse to 1 high stays",
                       makeGeometryMark(T::ellipse, {10, 10}, {50, 30}),
                       false,
                       {10, 10},
                       {0, 29},
                       {10, 10},
                       {50, 30}},
        CornerDragCase{"not a box",
                       makeGeometryMark(T::line, {10, 10}, {50, 30}),
                       false,
                       {50, 30},
                       {70, 80},
                       {10, 10},
                       {50, 30}},
        CornerDragCase{
            "pointer not finite", frameMark, false, {50, 30}, {nan, 80}, {10, 10}, {50, 30}}),
    test::caseName);

} // namespace
} // namespace vimble
