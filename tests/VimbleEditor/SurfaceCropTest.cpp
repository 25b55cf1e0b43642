// Crop mode on the surface, and the selection outline and handles.

#include "EditorFixture.h"

#include "VimbleEditor/SurfaceCrop.h"
#include "VimbleEditor/SurfaceSelectionHandles.h"
#include "support/ExactGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vimble::test {
namespace {

// 1000 x 800 pixels at scale 1 in 1048 x 848: fit 1, frame (24, 24); view = image + 24.
struct CropEditor : Editor {
    // The 1048 x 848 view is the 1000 x 800 image plus 24 points of margin on each side. Crop mode
    // begins at construction, so a draft exists from the start.
    CropEditor()
        : Editor(1000, 800, 1, QSize(1048, 848)) {
        model.beginCrop();
    }
    // Returns an empty rectangle when no crop draft is set.
    [[nodiscard]] QRectF draft() const { return model.cropDraft().value_or(QRectF()); }
};

TEST(SurfaceCrop, StartsAtTheWholeImageWithHandlesOnItsEdges) {
    CropEditor e;
    expectRect(e.draft(), QRectF(0, 0, 1000, 800));
    const auto handles = SurfaceCrop::handles(e.draft());
    EXPECT_EQ(handles[1].first, CropHandle::top);
    expectPoint(handles[1].second, QPointF(500, 0));
    EXPECT_EQ(handles[3].first, CropHandle::right);
    expectPoint(handles[3].second, QPointF(1000, 400));
    EXPECT_EQ(handles[6].first, CropHandle::bottomLeft);
    expectPoint(handles[6].second, QPointF(0, 800));
}

TEST(SurfaceCrop, ThePressTakesTheNearestHandleAndTheEarlierOnATie) {
    InMemoryUserDefaults defaults;
    AnnotationEditorModel model(filledImage(1000, 800), artifactWithScale(1), defaults);
    model.beginCrop();
    model.setCropDraft(QRectF(100, 100, 20, 300));
    SurfaceCrop crop(model);
    // 10 from top (110, 100) and 11 from topLeft (100, 100).
    const double a = -3.95;
    // With a = -3.95 the point is exactly 10 from the top handle at (110, 100). Its distance to
    // topLeft at (100, 100) is sqrt(6.05² + (100 - 15.6025)) = sqrt(121) = 11, so the top handle
    // is nearer, and both lie inside the grab radius of 12.
    crop.begin(QPointF(110 + a, 100 + std::sqrt(100 - a * a)), 12);
    EXPECT_EQ(crop.handle(), CropHandle::top);
    // As far from both.
    crop.begin(QPointF(105, 110), 12);
    EXPECT_EQ(crop.handle(), CropHandle::topLeft);
    // (110, 175) is inside the 20 x 300 draft but well outside 12 of every handle, so the press
    // moves the whole draft.
    crop.begin(QPointF(110, 175), 12);
    EXPECT_FALSE(crop.handle());
    EXPECT_TRUE(crop.isMoving());
}

TEST(SurfaceCrop, AHandleStopsAtTheShownRectangle) {
    CropEditor e;
    e.model.setCropDraft(QRectF(100, 100, 300, 200));
    // The right-middle handle at image (400, 200) is dragged to view x 1400, which is image x
    // 1376. It stops at the image edge 1000, so the width becomes 900.
    e.drag(e.view({400, 200}), QPointF(1400, 230));
    expectRect(e.draft(), QRectF(100, 100, 900, 200));
    EXPECT_TRUE(e.model.isCropping());
    // Changes to the draft stay outside the document: no crop rectangle and no undo step until the
    // crop is applied.
    EXPECT_FALSE(e.model.document().cropRect());
    EXPECT_EQ(e.undoSteps(), 0);
}

TEST(SurfaceCrop, MovingTheDraftKeepsItsSizeAndStopsAtTheEdge) {
    CropEditor e;
    e.model.setCropDraft(QRectF(300, 200, 300, 200));
    // The drag moves by (-950, +20). x stops at 0 while the full 20 still applies to y, giving top
    // 220 and the same 300 x 200 size.
    e.drag(e.view({450, 300}), e.view({-500, 320}));
    expectRect(e.draft(), QRectF(0, 220, 300, 200));
}

TEST(SurfaceCrop, APressInTheDimmedAreaDrawsANewDraft) {
    CropEditor e;
    e.model.setCropDraft(QRectF(300, 200, 300, 200));
    // (700, 600) lies outside the draft (300..600, 200..400), so a new draft spans from there to
    // (650.4, 500.6). It is rounded to whole pixels: x 650..700, y 501..600.
    e.drag(e.view({700, 600}), e.view({650.4, 500.6}));
    expectRect(e.draft(), QRectF(650, 501, 50, 99));
    // A zero-width drag leaves the draft as it was.
    e.drag(e.view({100, 100}), e.view({100, 300}));
    expectRect(e.draft(), QRectF(650, 501, 50, 99));
}

TEST(SurfaceCrop, APressOutsideTheImageAwayFromHandlesDoesNothing) {
    Editor e(1000, 800, 2); // fit 0.5, frame (250, 200, 500, 400)
    e.model.beginCrop();
    e.model.setCropDraft(QRectF(300, 200, 300, 200));
    // View (100, 100) lies outside the frame (250, 200, 500, 400), and the draft's nearest handle
    // sits at view (400, 300), far beyond the grab radius.
    e.drag(QPointF(100, 100), QPointF(600, 500));
    expectRect(*e.model.cropDraft(), QRectF(300, 200, 300, 200));
}

TEST(SurfaceCrop, ARightHandleDragThenApplyCropsTheDocument) {
    CropEditor e;
    // Drags the right-middle handle from x 1000 in to x 600.
    e.drag(e.view({1000, 400}), e.view({600, 420}));
    e.model.applyCrop();
    ASSERT_TRUE(e.model.document().cropRect());
    expectRect(*e.model.document().cropRect(), QRectF(0, 0, 600, 800));
    EXPECT_FALSE(e.model.isCropping());
    EXPECT_EQ(e.undoSteps(), 1);
    // The cropped image is what is fitted now: 600 x 800 into 1000 x 800 at most 1:1.
    EXPECT_DOUBLE_EQ(e.surface->fitScale(), 1);
    // The fit is 1 because the 600 x 800 crop fits the 1000 x 800 room within the margins, and the
    // fit is capped at 1. The left edge is (1048 - 600) / 2 = 224.
    expectRect(e.surface->imageFrame(), QRectF(224, 24, 600, 800));
}

// --- Selection outline and handles ----------------------------------------------------------

AnnotationMark make(AnnotationTool tool, QPointF start, QPointF end) {
    AnnotationMark m;
    m.id = AnnotationID::generate();
    m.tool = tool;
    m.start = start;
    m.end = end;
    // Text is set so that text marks made by this helper have content to measure.
    m.text = QStringLiteral("Label");
    return m;
}

TEST(SurfaceSelection, ANumberedStepIsOutlinedByItsCircleAndRing) {
    Editor e(800, 600, 2);
    const AnnotationMark step = make(AnnotationTool::number, {100, 100}, {100, 100});
    // At scale 2 the outline is centred on the step's point, 42 pixels out on each side.
    expectRect(SurfaceSelectionHandles::outlineBox(e.model, step), QRectF(58, 58, 84, 84));
    EXPECT_TRUE(SurfaceSelectionHandles::handlePoints(e.model, step).isEmpty());
}

struct HandleCase {
    const char* name;
    AnnotationTool tool;
    qsizetype handles;
};

class SelectionHandles : public testing::TestWithParam<HandleCase> {};

TEST_P(SelectionHandles, OnlyShapesWithEndsOrCornersGetHandles) {
    Editor e;
    // For the shapes with handles, the counts match the four corners of the box and the two ends
    // of a line.
    const AnnotationMark m = make(GetParam().tool, {100, 100}, {300, 200});
    EXPECT_EQ(SurfaceSelectionHandles::handlePoints(e.model, m).size(), GetParam().handles);
}

const HandleCase kHandles[] = {
    {"rectangle", AnnotationTool::rectangle, 4}, {"ellipse", AnnotationTool::ellipse, 4},
    {"arrow", AnnotationTool::arrow, 2},         {"line", AnnotationTool::line, 2},
    {"text", AnnotationTool::text, 0},           {"highlight", AnnotationTool::highlight, 0},
    {"redact", AnnotationTool::redact, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, SelectionHandles, testing::ValuesIn(kHandles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SurfaceSelection, AfterACropOnlyTheEndInsideItHasAHandle) {
    Editor e;
    // The line runs from x 100 to 700. After the 400 x 300 crop only its start at (100, 100) is
    // inside.
    const AnnotationMark line = make(AnnotationTool::line, {100, 100}, {700, 100});
    e.model.editDocument([&](AnnotationDocument& d) {
        d.add(line);
        d.setCrop(QRectF(0, 0, 400, 300), QRectF(0, 0, 800, 600));
    });
    const auto points = SurfaceSelectionHandles::handlePoints(e.model, line);
    ASSERT_EQ(points.size(), 1);
    expectPoint(points[0], QPointF(100, 100));
}

TEST(SurfaceSelection, TheOutlineIsDrawnInTheAccentFourPointsOutside) {
    // A highlight is used here. It is the kind of mark that has no handles, so the only accent is
    // the outline.
    Editor e(200, 150, 1, QSize(248, 198)); // fit 1, frame (24, 24)
    const AnnotationMark box = make(AnnotationTool::highlight, {50, 50}, {100, 80});
    e.model.editDocument([&](AnnotationDocument& d) { d.add(box); });
    e.model.setSelection(box.id);
    QPalette accent = e.surface->palette();
    accent.setColor(QPalette::Highlight, QColor(255, 0, 0));
    e.surface->setPalette(accent);
    QImage out(e.surface->size(), QImage::Format_ARGB32_Premultiplied);
    e.surface->render(&out);
    // The top edge runs 4 pixels above the box, its first dash from x = 46 to 50.
    const auto accentAt = [&](int x) {
        // Rows 69 to 71 bracket the top edge 46 pixels into the frame, allowing one row of
        // anti-aliasing either way.
        for (int y = 24 + 45; y <= 24 + 47; ++y) {
            const QColor c = out.pixelColor(x, y);
            // The palette's Highlight was set to pure red, so a strongly red pixel with little
            // green is the accent.
            if (c.red() > 200 && c.green() < 60) {
                return true;
            }
        }
        return false;
    };
    // View x 72 is image x 48, the middle of the first dash, and view x 76 is image x 52, inside
    // the gap that follows.
    EXPECT_TRUE(accentAt(24 + 48));
    EXPECT_FALSE(accentAt(24 + 52)); // the first gap
    // Nothing drawn where no mark is selected.
    e.model.setSelection(std::nullopt);
    e.surface->render(&out);
    EXPECT_FALSE(accentAt(24 + 48));
}

} // namespace
} // namespace vimble::test
