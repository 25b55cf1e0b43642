// Drawing, selecting, moving and resizing marks with the pointer.

#include "EditorFixture.h"

#include "support/ExactGeometry.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

// The mark is added in one document edit, which the tests count as one undo step. A copy is
// returned so its id can be used for selection.
AnnotationMark addMark(AnnotationEditorModel& model, AnnotationTool tool, QPointF start,
                       QPointF end) {
    AnnotationMark m;
    m.id = AnnotationID::generate();
    m.tool = tool;
    m.start = start;
    m.end = end;
    model.editDocument([&](AnnotationDocument& d) { d.add(m); });
    return m;
}

const AnnotationMark& onlyMark(const Editor& e) {
    // EXPECT rather than ASSERT, so a wrong count is recorded and the first mark is still
    // returned.
    EXPECT_EQ(e.model.document().marks().size(), 1);
    return e.model.document().marks().constFirst();
}

// 800 x 600 pixels at scale 2 in 1000 x 800: fit 0.5, frame (300, 250, 400, 300).

TEST(SurfacePointer, ADragDrawsOneMarkAtTheMappedPixelsInOneUndoStep) {
    Editor e;
    e.model.setTool(AnnotationTool::rectangle);
    e.model.setColor(AnnotationColor::green);
    // View (350, 300) maps to image ((350 - 300) / 0.5, (300 - 250) / 0.5) = (100, 100). View
    // (450, 375) maps to (300, 250).
    e.drag(QPointF(350, 300), QPointF(450, 375));
    const AnnotationMark& m = onlyMark(e);
    EXPECT_EQ(m.tool, AnnotationTool::rectangle);
    EXPECT_EQ(m.color, AnnotationColor::green);
    expectPoint(m.start, QPointF(100, 100));
    expectPoint(m.end, QPointF(300, 250));
    EXPECT_EQ(e.undoSteps(), 1);
    EXPECT_FALSE(e.model.draft());
    EXPECT_FALSE(e.model.selection()); // a new mark is not selected
}

TEST(SurfacePointer, TheDraftFollowsThePointerUntilTheRelease) {
    Editor e;
    e.model.setTool(AnnotationTool::arrow);
    e.press(e.view({100, 100}));
    e.moveTo(e.view({200, 120}));
    ASSERT_TRUE(e.model.draft());
    expectPoint(e.model.draft()->end, QPointF(200, 120));
    EXPECT_TRUE(e.model.document().marks().isEmpty());
    // The draft takes its arrow head from the model's setting at the time of the press.
    EXPECT_EQ(e.model.draft()->arrowHead, e.model.arrowHead());
}

TEST(SurfacePointer, ADragLeavingTheWindowEndsClampedToTheImage) {
    Editor e;
    e.model.setTool(AnnotationTool::line);
    // View (1500, -300) would be image (2400, -1100). Each coordinate is clamped to the 800 x 600
    // image, giving (800, 0).
    e.drag(e.view({700, 500}), QPointF(1500, -300));
    const AnnotationMark& m = onlyMark(e);
    expectPoint(m.end, QPointF(800, 0));
}

struct ClickCase {
    const char* name;
    AnnotationTool tool;
    qsizetype marks;
};

class ClickWithoutDrag : public testing::TestWithParam<ClickCase> {};

// A press and release at the same point give a zero-size shape. Only the number tool, whose mark
// is a single point, adds anything, and each mark added is one undo step.
TEST_P(ClickWithoutDrag, AddsOnlyWhatIsValidAtOnePoint) {
    Editor e;
    e.model.setTool(GetParam().tool);
    e.press(e.view({100, 100}));
    e.release(e.view({100, 100}));
    EXPECT_EQ(e.model.document().marks().size(), GetParam().marks);
    EXPECT_EQ(e.undoSteps(), GetParam().marks);
}

const ClickCase kClicks[] = {
    {"arrow", AnnotationTool::arrow, 0},         {"line", AnnotationTool::line, 0},
    {"rectangle", AnnotationTool::rectangle, 0}, {"ellipse", AnnotationTool::ellipse, 0},
    {"highlight", AnnotationTool::highlight, 0}, {"number", AnnotationTool::number, 1},
    {"redact", AnnotationTool::redact, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ClickWithoutDrag, testing::ValuesIn(kClicks), caseName);

TEST(SurfacePointer, ANumberedStepFollowsThePointerAndTakesTheNextNumber) {
    Editor e;
    e.model.setTool(AnnotationTool::number);
    e.press(e.view({50, 50}));
    e.release(e.view({50, 50}));
    // The dragged step is placed where the pointer was released, with start and end both at (300,
    // 200). It is numbered after the first step.
    e.dragImage({100, 100}, {300, 200});
    ASSERT_EQ(e.model.document().marks().size(), 2);
    const AnnotationMark& second = e.model.document().marks()[1];
    EXPECT_EQ(second.number, 2);
    expectPoint(second.start, QPointF(300, 200));
    expectPoint(second.end, QPointF(300, 200));
}

TEST(SurfacePointer, ShiftDrawsASquare) {
    Editor e;
    e.model.setTool(AnnotationTool::rectangle);
    // The drag spans 200 x 60 and comes out 200 x 200, so here the longer side sets both.
    e.dragImage({100, 100}, {300, 160}, Qt::ShiftModifier);
    const AnnotationMark& m = onlyMark(e);
    EXPECT_DOUBLE_EQ(m.rect().width(), 200);
    EXPECT_DOUBLE_EQ(m.rect().height(), 200);
}

TEST(SurfacePointer, SelectingAMarkRecordsNoUndoStepAndMovingItKeepsItsSize) {
    Editor e;
    const AnnotationMark box = addMark(e.model, AnnotationTool::rectangle, {100, 100}, {200, 180});
    e.model.setTool(AnnotationTool::arrow);
    // Press on its outline, release without moving.
    e.press(e.view({100, 140}));
    e.release(e.view({100, 140}));
    EXPECT_EQ(e.model.selection(), box.id);
    // The one undo step is the one addMark made. Selecting adds none.
    EXPECT_EQ(e.undoSteps(), 1);

    // A drag from the edge moves the mark by (60, 60), and the move is a second undo step.
    e.dragImage({100, 140}, {160, 200});
    const AnnotationMark& moved = onlyMark(e);
    expectPoint(moved.start, QPointF(160, 160));
    expectPoint(moved.end, QPointF(260, 240));
    EXPECT_EQ(e.undoSteps(), 2);
    EXPECT_FALSE(e.model.moving());
}

TEST(SurfacePointer, AMoveStopsAtTheEdgeOfTheShownRectangle) {
    Editor e;
    addMark(e.model, AnnotationTool::rectangle, {100, 100}, {200, 180});
    // The mark is moved with the editor's starting tool. The move of -500 stops when the start
    // reaches x 0, and the 100 x 80 size is kept.
    e.dragImage({100, 140}, {-400, 140});
    const AnnotationMark& moved = onlyMark(e);
    expectPoint(moved.start, QPointF(0, 100));
    expectPoint(moved.end, QPointF(100, 180));
}

TEST(SurfacePointer, AfterACropAMarkLargerThanTheCropDoesNotMove) {
    Editor e;
    addMark(e.model, AnnotationTool::rectangle, {100, 100}, {500, 400});
    // A 400 x 300 mark cannot fit inside the 200 x 200 crop, so a drag on it leaves it where it
    // is.
    e.model.editDocument(
        [](AnnotationDocument& d) { d.setCrop(QRectF(50, 50, 200, 200), QRectF(0, 0, 800, 600)); });
    e.dragImage({100, 200}, {150, 220});
    const AnnotationMark& m = onlyMark(e);
    expectPoint(m.start, QPointF(100, 100));
    EXPECT_EQ(e.undoSteps(), 2); // the mark and the crop
}

TEST(SurfacePointer, PressingEmptySpaceClearsTheSelectionButNotOutsideTheFrame) {
    Editor e;
    const AnnotationMark box = addMark(e.model, AnnotationTool::rectangle, {100, 100}, {200, 180});
    e.model.setSelection(box.id);
    // View (50, 50) is outside the frame that starts at (300, 250), so the selection survives the
    // press.
    e.press(QPointF(50, 50)); // outside the frame, far from any handle
    e.release(QPointF(50, 50));
    EXPECT_EQ(e.model.selection(), box.id);
    e.model.setTool(AnnotationTool::ellipse);
    e.model.setSelection(box.id);
    // Image (600, 500) is empty and inside the frame. With a drawing tool, a press there clears
    // the selection.
    e.press(e.view({600, 500}));
    e.release(e.view({600, 500}));
    EXPECT_FALSE(e.model.selection());
}

TEST(SurfacePointer, HighlightsAndRedactionsAreGrabbedOnlyWithTheirOwnTool) {
    Editor e;
    addMark(e.model, AnnotationTool::highlight, {100, 100}, {300, 200});
    e.model.setTool(AnnotationTool::rectangle);
    // The drag starts inside the highlight, but with the rectangle tool it draws a new rectangle
    // instead of grabbing the highlight.
    e.dragImage({150, 150}, {250, 190});
    ASSERT_EQ(e.model.document().marks().size(), 2);
    EXPECT_EQ(e.model.document().marks()[1].tool, AnnotationTool::rectangle);
}

TEST(SurfacePointer, AnArrowEndIsGrabbedFromTwelvePointsAndTheOtherEndStays) {
    Editor e;
    const AnnotationMark arrow = addMark(e.model, AnnotationTool::arrow, {100, 100}, {300, 100});
    e.model.setSelection(arrow.id);
    // 11 view points (22 pixels) below the end.
    e.drag(e.view({300, 122}), e.view({300, 222}));
    const AnnotationMark& m = onlyMark(e);
    expectPoint(m.start, QPointF(100, 100));
    expectPoint(m.end, QPointF(300, 200));
    // The undo steps are the add and the resize. The arrow stays selected afterwards.
    EXPECT_EQ(e.undoSteps(), 2);
    EXPECT_EQ(e.model.selection(), arrow.id);
}

TEST(SurfacePointer, AnEndOutsideTheCropCannotBeGrabbed) {
    Editor e;
    const AnnotationMark line = addMark(e.model, AnnotationTool::line, {100, 100}, {700, 100});
    e.model.editDocument(
        [](AnnotationDocument& d) { d.setCrop(QRectF(0, 0, 400, 300), QRectF(0, 0, 800, 600)); });
    e.model.setSelection(line.id);
    // Near the right edge of the crop, on the line but 300 pixels from its end.
    e.drag(e.view({399, 100}), e.view({399, 250}));
    const AnnotationMark& m = onlyMark(e);
    expectPoint(m.end, QPointF(700, 100));
}

TEST(SurfacePointer, ACornerDragKeepsTheOppositeCornerAndStaysInTheImage) {
    Editor e;
    const AnnotationMark box = addMark(e.model, AnnotationTool::ellipse, {100, 100}, {200, 180});
    e.model.setSelection(box.id);
    // View (990, 790) is image (1380, 1080). The dragged corner is clamped to the image's corner
    // (800, 600) while the start stays fixed.
    e.drag(e.view({200, 180}), QPointF(990, 790));
    const AnnotationMark& m = onlyMark(e);
    expectPoint(m.start, QPointF(100, 100));
    expectPoint(m.end, QPointF(800, 600));
}

// Image 1904 x 1504 at scale 1: fit exactly 0.5, block 14.
struct RedactionEditor : Editor {
    // (1000 - 48) / 1904 and (800 - 48) / 1504 both equal 0.5.
    RedactionEditor()
        : Editor(1904, 1504, 1) {
        model.setTool(AnnotationTool::redact);
    }
};

TEST(SurfacePointer, RedactionsSnapOutwardToWholeBlocks) {
    RedactionEditor e;
    EXPECT_EQ(e.surface->pixelationBlock(), 14);
    // The grid extent is whole blocks: 1904 = 136 * 14, and 1504 rounds up to 108 * 14 = 1512,
    // which is 8 past the image.
    expectRect(e.surface->pixelationExtent(), QRectF(0, 0, 1904, 1512));
    // The drag snaps outward to the grid. Start (3, 6) goes down to (0, 0). End x 30 goes up to 3
    // * 14 = 42 and end y 20 goes up to 2 * 14 = 28.
    e.dragImage({3, 6}, {30, 20});
    const AnnotationMark& m = onlyMark(e);
    expectPoint(m.start, QPointF(0, 0));
    expectPoint(m.end, QPointF(42, 28));
}

struct RedactionMoveCase {
    const char* name;
    double offset;
    double moved;
};

class RedactionMove : public testing::TestWithParam<RedactionMoveCase> {};

TEST_P(RedactionMove, MovesInWholeBlocks) {
    RedactionEditor e;
    addMark(e.model, AnnotationTool::redact, {140, 140}, {182, 168});
    // The offset is divided by the block of 14 and rounded half away from zero. 20 / 14 ≈ 1.43
    // gives 1 block, 21 / 14 = 1.5 gives 2, and 6 / 14 gives 0.
    e.dragImage({150, 150}, {150 + GetParam().offset, 150});
    const AnnotationMark& m = onlyMark(e);
    expectPoint(m.start, QPointF(140 + GetParam().moved, 140));
    EXPECT_DOUBLE_EQ(m.rect().width(), 42);
}

const RedactionMoveCase kRedactionMoves[] = {
    {"twenty pixels move one block", 20, 14},
    {"twenty one pixels round half away to two", 21, 28},
    {"back by twenty one", -21, -28},
    {"six pixels stay", 6, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, RedactionMove, testing::ValuesIn(kRedactionMoves), caseName);

TEST(SurfacePointer, ARedactionMovesWithinTheGridNotTheImage) {
    RedactionEditor e;
    addMark(e.model, AnnotationTool::redact, {14, 1456}, {56, 1484});
    // Dragging down 43 pixels would round to 3 blocks (42) and put the end at 1526. The move stops
    // at the grid's bottom 1512, so the mark moves 2 blocks.
    e.dragImage({20, 1460}, {20, 1503});
    const AnnotationMark& m = onlyMark(e);
    // The grid reaches 8 pixels past the image's bottom edge.
    expectPoint(m.end, QPointF(56, 1512));
}

struct CursorCase {
    const char* name;
    AnnotationTool tool;
    QPointF imagePoint;
    Qt::CursorShape shape;
};

class SurfaceCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(SurfaceCursor, FollowsWhatAPressWouldDo) {
    Editor e;
    const AnnotationMark arrow = addMark(e.model, AnnotationTool::arrow, {100, 100}, {300, 100});
    // The arrow runs from (100, 100) to (300, 100). The rectangle covers (400, 300) to (600, 500),
    // so image point (400, 400) lies on it.
    addMark(e.model, AnnotationTool::rectangle, {400, 300}, {600, 500});
    e.model.setTool(GetParam().tool);
    if (GetParam().tool == AnnotationTool::arrow) {
        // The arrow is selected only in the handle case. There, (300, 110) is 10 pixels (5 points)
        // from its end, inside the grab distance, so the cursor is a cross.
        e.model.setSelection(arrow.id);
    }
    EXPECT_EQ(e.surface->cursorShape(e.view(GetParam().imagePoint)), GetParam().shape);
}

const CursorCase kCursors[] = {
    {"empty image with a drawing tool", AnnotationTool::line, {50, 50}, Qt::CrossCursor},
    {"empty image with the text tool", AnnotationTool::text, {50, 50}, Qt::IBeamCursor},
    {"over a mark", AnnotationTool::line, {400, 400}, Qt::OpenHandCursor},
    {"outside the frame", AnnotationTool::line, {-100, 50}, Qt::ArrowCursor},
    {"on a handle of the selection", AnnotationTool::arrow, {300, 110}, Qt::CrossCursor},
};

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceCursor, testing::ValuesIn(kCursors), caseName);

TEST(SurfacePointer, ThePointerIsIgnoredWhileSaving) {
    Editor e;
    e.model.setTool(AnnotationTool::rectangle);
    // While saving, a drag adds nothing and the cursor stays an arrow even over the image.
    e.model.setSaving(true);
    e.dragImage({100, 100}, {300, 200});
    EXPECT_TRUE(e.model.document().marks().isEmpty());
    EXPECT_EQ(e.surface->cursorShape(e.view({100, 100})), Qt::ArrowCursor);
}

} // namespace
} // namespace vimble::test
