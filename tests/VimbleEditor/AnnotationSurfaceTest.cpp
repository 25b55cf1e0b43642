// Layout, drawing and the background pixelation layer of the annotation surface.

#include "EditorFixture.h"

#include "CaptureInfrastructure/AnnotationPixelation.h"
#include "CaptureInfrastructure/AnnotationRasterizer.h"
#include "Platform/Async/BlockingWait.h"
#include "support/ExactGeometry.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vimble::test {
namespace {

// An image of the given pixel size, shown at pixelScale pixels per point in a view of the given
// size, with the fit scale (view points per image pixel) and frame the surface should produce. The
// cases pin down a 24-point margin on each side, a fit no larger than 1 / pixelScale, and a frame
// origin rounded half away from zero while its size stays exact.
struct LayoutCase {
    const char* name;
    QSize image;
    double pixelScale;
    QSize view;
    double fitScale;
    QRectF frame;
};

class SurfaceLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(SurfaceLayout, FitsTheImageWithAMarginAndNeverEnlarges) {
    const LayoutCase& c = GetParam();
    Editor e(c.image.width(), c.image.height(), c.pixelScale, c.view);
    EXPECT_NEAR(e.surface->fitScale(), c.fitScale, 1e-12);
    // A zero fit means the view has no room inside its margins, and these cases then leave the
    // frame unchecked.
    if (c.fitScale > 0) {
        expectRect(e.surface->imageFrame(), c.frame);
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Large capture: 1000 - 48 = 952 and 800 - 48 = 752. Since 952 / 4000 = 0.238 is below 752 / 3000
// ≈ 0.2507, width governs: height 3000 * 0.238 = 714, left (1000 - 952) / 2 = 24, top (800 - 714)
// / 2 = 43. Very wide: height 64 * 952 / 16384 ≈ 3.72, so top (800 - 3.72) / 2 ≈ 398.14 rounds to
// 398 while the height stays fractional.
const LayoutCase kLayouts[] = {
    {"retina capture at half size", {800, 600}, 2, {1000, 800}, 0.5, {300, 250, 400, 300}},
    {"large capture shrinks to the margin",
     {4000, 3000},
     1,
     {1000, 800},
     952.0 / 4000,
     {24, 43, 952, 714}},
    {"odd leftover rounds half away from zero", {100, 100}, 1, {201, 300}, 1, {51, 100, 100, 100}},
    {"view of 48 points wide", {800, 600}, 1, {48, 600}, 0, {}},
    {"view of 48 points high", {800, 600}, 1, {600, 48}, 0, {}},
    {"one pixel image", {1, 1}, 1, {1000, 800}, 1, {500, 400, 1, 1}},
    {"very wide image",
     {16384, 64},
     1,
     {1000, 800},
     952.0 / 16384,
     {24, 398, 952, 64 * 952.0 / 16384}},
    {"pixel scale 0 reads as 1", {100, 100}, 0, {1000, 800}, 1, {450, 350, 100, 100}},
    {"pixel scale NaN reads as 1", {100, 100}, kNaN, {1000, 800}, 1, {450, 350, 100, 100}},
    {"infinite pixel scale reads as 1", {100, 100}, kInf, {1000, 800}, 1, {450, 350, 100, 100}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceLayout, testing::ValuesIn(kLayouts), caseName);

// The crop is 200 x 100 at (100, 50), so the frame's centre maps to (200, 100). Clamped points
// stay inside the crop, not the whole image: (-500, 5000) lands on the crop's left and bottom
// edges at (100, 150).
TEST(AnnotationSurface, MapsViewPointsIntoTheAppliedCrop) {
    Editor e(800, 600, 2);
    e.model.editDocument([](AnnotationDocument& d) {
        d.setCrop(QRectF(100, 50, 200, 100), QRectF(0, 0, 800, 600));
    });
    const QRectF frame = e.surface->imageFrame();
    expectPoint(e.surface->imagePoint(frame.center()), QPointF(200, 100));
    expectPoint(e.surface->clampedImagePoint(QPointF(-500, 5000)), QPointF(100, 150));
    expectPoint(e.surface->clampedImagePoint(frame.bottomRight()), QPointF(300, 150));
}

QImage rendered(AnnotationSurface& surface) {
    QImage out(surface.size(), QImage::Format_ARGB32_Premultiplied);
    // The magenta fill shows any pixel the surface leaves unpainted, since magenta matches neither
    // the grey nor the image colour.
    out.fill(Qt::magenta);
    surface.render(&out);
    return out;
}

constexpr QRgb kGrey = 0xff212121; // white level 0.13

// The default editor's frame is (300, 250, 400, 300). Columns 300 to 699 and rows 250 to 549 show
// the image, and columns 299 and 700 are the first grey on either side.
TEST(AnnotationSurface, DrawsTheImageInItsFrameOnGrey) {
    Editor e(800, 600, 2);
    const QImage out = rendered(*e.surface);
    EXPECT_EQ(out.pixel(5, 5), kGrey);
    EXPECT_EQ(out.pixel(299, 400), kGrey);
    EXPECT_EQ(out.pixel(300, 250), QColor(200, 220, 240).rgb());
    EXPECT_EQ(out.pixel(699, 549), QColor(200, 220, 240).rgb());
    EXPECT_EQ(out.pixel(700, 400), kGrey);
}

// With only 48 points of width, the 24-point margins leave nothing, so the fit is 0. The surface
// then paints only grey and ignores both a rectangle drag and a text press: no mark, no text
// field, no draft.
TEST(AnnotationSurface, TooSmallAViewIsGreyAndInert) {
    Editor e(800, 600, 2, QSize(48, 600));
    const QImage out = rendered(*e.surface);
    EXPECT_EQ(out.pixel(24, 300), kGrey);
    e.model.setTool(AnnotationTool::rectangle);
    e.drag(QPointF(1, 1), QPointF(40, 500));
    e.model.setTool(AnnotationTool::text);
    e.press(QPointF(20, 300));
    EXPECT_TRUE(e.model.document().marks().isEmpty());
    EXPECT_FALSE(e.surface->textField());
    EXPECT_FALSE(e.model.draft());
}

// 248 x 198 is the 200 x 150 image plus 24 points of margin on each side. The fit is therefore 1
// and the frame starts at (24, 24).
TEST(AnnotationSurface, DrawsMarksAsTheRasterizerSavesThem) {
    // Scale 1 and a view that fits the image at its natural size: the surface's pixels inside
    // the frame are exactly the saved image.
    Editor e(200, 150, 1, QSize(248, 198));
    AnnotationMark box;
    box.id = AnnotationID::generate();
    box.tool = AnnotationTool::rectangle;
    box.start = {20, 20};
    box.end = {120, 90};
    box.color = AnnotationColor::blue;
    e.model.editDocument([&](AnnotationDocument& d) { d.add(box); });
    const QImage out = rendered(*e.surface);
    // Produces the saved image at scale 1 from the same marks and the model's pixelation cache.
    // The result must hold a value before it is compared.
    const auto saved = AnnotationRasterizer::render(e.model.image(), e.model.document().marks(), 1,
                                                    *e.model.pixelationCache());
    ASSERT_TRUE(saved.hasValue());
    const QImage expected = saved.value().convertToFormat(QImage::Format_ARGB32);
    // Cuts the frame, which starts at (24, 24), out of the rendered surface.
    const QImage shown = out.copy(24, 24, 200, 150);
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // The comparison is a bool, so each differing pixel adds exactly one.
            differing += shown.pixel(x, y) != expected.pixel(x, y);
        }
    }
    EXPECT_EQ(differing, 0);
}

// The box of the pixels that lean to the given mark colour.
QRect boxOf(const QImage& image, QColor colour) {
    // Starts as an empty QRect, so an image with no matching pixel yields an empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel matches when the summed absolute differences of its red, green and blue
            // channels are under 60. Anti-aliased edges therefore count only when they are close
            // to the colour.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60) {
                // Uniting one-pixel rectangles grows the box to the bounding rectangle of all
                // matches.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// Where the surface sits in its parent window, and the device pixel ratio of the image it is
// rendered into.
struct PlacementCase {
    const char* name;
    QPoint offset; // of the surface in its window
    double ratio;  // device pixels per point
};

class SurfaceInAWindow : public testing::TestWithParam<PlacementCase> {};

// A window paints its children into one backing store, each at its own offset, and on a
// high-density screen at its own pixel ratio: every mark must land where its saved copy lies.
TEST_P(SurfaceInAWindow, DrawsEveryMarkWhereTheSavedFileHasIt) {
    const PlacementCase& c = GetParam();
    const struct {
        AnnotationTool tool;
        QPointF start;
        QPointF end;
    } marks[] = {
        {AnnotationTool::rectangle, {20, 100}, {180, 145}},
        {AnnotationTool::ellipse, {20, 100}, {180, 145}},
        {AnnotationTool::arrow, {20, 140}, {180, 100}},
        {AnnotationTool::line, {20, 100}, {180, 145}},
        {AnnotationTool::number, {170, 135}, {170, 135}},
        {AnnotationTool::text, {20, 120}, {20, 120}},
        {AnnotationTool::highlight, {20, 120}, {180, 148}},
    };
    // Each mark gets a fresh window and editor, so every box measured holds that one mark alone.
    for (const auto& m : marks) {
        QWidget window;
        // Leaves room for the 248 x 198 surface at its offset.
        window.resize(c.offset.x() + 260, c.offset.y() + 210);
        Editor e(200, 150, 1, QSize(248, 198));
        e.surface->setParent(&window);
        e.surface->move(c.offset);
        AnnotationMark mark;
        mark.id = AnnotationID::generate();
        mark.tool = m.tool;
        mark.start = m.start;
        mark.end = m.end;
        mark.number = 1;
        mark.text = QStringLiteral("Mark");
        mark.color = AnnotationColor::blue;
        e.model.editDocument([&](AnnotationDocument& d) { d.add(mark); });

        // The target is sized in device pixels. With the ratio set, window.render paints in points
        // scaled up.
        QImage out((QSizeF(window.size()) * c.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(c.ratio);
        out.fill(Qt::magenta);
        window.render(&out);
        // Resetting the ratio to 1 makes pixel reads and boxOf work in raw device pixels.
        out.setDevicePixelRatio(1);
        const auto saved = AnnotationRasterizer::render(e.model.image(), e.model.document().marks(),
                                                        1, *e.model.pixelationCache());
        ASSERT_TRUE(saved.hasValue());
        // A highlight is read from the saved image at (100, 134), inside its band from y 120 to
        // 148, because it shows blended over the image rather than in the plain blue.
        const QColor colour = m.tool == AnnotationTool::highlight
                                  ? QColor(saved.value().pixel(100, 134))
                                  : AnnotationRasterizer::color(AnnotationColor::blue);
        const QRect savedBox = boxOf(saved.value(), colour);
        ASSERT_FALSE(savedBox.isEmpty()) << static_cast<int>(m.tool);
        // The saved box is in image pixels, at fit 1. Shifting it by the surface offset and the
        // frame origin and then scaling gives device pixels. For example, with offset (0, 40),
        // ratio 2 and a saved left of 20, the left is (20 + 0 + 24) * 2 = 88.
        const QRectF expected(
            (QPointF(savedBox.topLeft()) + c.offset + e.surface->imageFrame().topLeft()) * c.ratio,
            QSizeF(savedBox.size()) * c.ratio);
        const QRect shown = boxOf(out, colour);
        // Two points of slack, converted to device pixels, allow for anti-aliased edges.
        const double tolerance = 2 * c.ratio;
        EXPECT_NEAR(shown.left(), expected.left(), tolerance) << static_cast<int>(m.tool);
        EXPECT_NEAR(shown.top(), expected.top(), tolerance) << static_cast<int>(m.tool);
        // QRect's right and bottom are inclusive, hence the + 1 to compare with QRectF's exclusive
        // edges.
        EXPECT_NEAR(shown.right() + 1, expected.right(), tolerance) << static_cast<int>(m.tool);
        EXPECT_NEAR(shown.bottom() + 1, expected.bottom(), tolerance) << static_cast<int>(m.tool);
        // Detaches the surface so the window no longer holds it as a child. The editor's
        // unique_ptr stays its only owner as the loop body ends.
        e.surface->setParent(nullptr);
    }
}

const PlacementCase kPlacements[] = {
    {"alone", {0, 0}, 1},
    {"below a tool bar", {0, 40}, 1},
    {"below and beside bars", {17, 40}, 1},
    {"below a tool bar at two pixels per point", {0, 40}, 2},
};
INSTANTIATE_TEST_SUITE_P(Cases, SurfaceInAWindow, testing::ValuesIn(kPlacements), caseName);

TEST(AnnotationSurface, TinyAndHugeImagesDrawWithoutStalling) {
    // A 1 x 1 image and a 16384-wide, 32-high one, drawn with a draft line in each. The test
    // checks only that rendering returns and that the margin pixel (2, 2) stays grey.
    for (const QSize size : {QSize(1, 1), QSize(16384, 32)}) {
        Editor e(size.width(), size.height(), 1);
        AnnotationMark line;
        line.id = AnnotationID::generate();
        line.tool = AnnotationTool::line;
        line.start = {0, 0};
        // For the 1 x 1 image the line ends at (1, 1); for the wide image it ends at (500, 20).
        line.end = {size.width() > 1 ? 500.0 : 1.0, size.width() > 1 ? 20.0 : 1.0};
        e.model.setDraft(line);
        const QImage out = rendered(*e.surface);
        EXPECT_EQ(out.pixel(2, 2), kGrey) << size.width();
    }
}

// --- The pixelation layer ----------------------------------------------------------------

TEST(AnnotationSurface, ChoosingRedactStartsOnePreparationThatFillsTheModel) {
    Editor e(640, 480, 1);
    e.model.setTool(AnnotationTool::redact);
    EXPECT_TRUE(e.surface->isPreparingRedactions());
    // Counted after the first preparation has begun, so toggling the tool while it runs may add at
    // most one more layer.
    const int madeBefore = e.model.pixelationCache()->madeCount();
    e.model.setTool(AnnotationTool::redact);
    e.model.setTool(AnnotationTool::arrow);
    e.model.setTool(AnnotationTool::redact);
    waitBlocking(e.surface->redactionPreparationFinished());
    EXPECT_FALSE(e.surface->isPreparingRedactions());
    ASSERT_TRUE(e.model.preparedRedactions());
    EXPECT_LE(e.model.pixelationCache()->madeCount(), madeBefore + 1);
    const PixelationLayerPtr layer = e.model.preparedRedactions();
    // Once a layer is prepared, choosing redact again starts nothing and keeps the same layer
    // pointer.
    e.model.setTool(AnnotationTool::arrow);
    e.model.setTool(AnnotationTool::redact);
    EXPECT_FALSE(e.surface->isPreparingRedactions());
    EXPECT_EQ(e.model.preparedRedactions(), layer);
    EXPECT_FALSE(e.model.errorMessage());
}

TEST(AnnotationSurface, APreparationThatFailsReportsOnceAndIsNotRetried) {
    // Wider than any layer may be.
    Editor e(AnnotationPixelation::maximumSide + 1, 2, 1);
    e.model.setTool(AnnotationTool::redact);
    waitBlocking(e.surface->redactionPreparationFinished());
    EXPECT_FALSE(e.model.preparedRedactions());
    EXPECT_EQ(e.model.errorMessage(),
              QStringLiteral("Could not prepare pixelation. Close this image and try again."));
    // After the error is cleared, choosing redact again starts no new attempt and reports nothing.
    e.model.setErrorMessage(std::nullopt);
    e.model.setTool(AnnotationTool::arrow);
    e.model.setTool(AnnotationTool::redact);
    EXPECT_FALSE(e.surface->isPreparingRedactions());
    EXPECT_FALSE(e.model.errorMessage());
}

TEST(AnnotationSurface, ALayerArrivingAfterCloseIsDroppedWithTheCache) {
    Editor e(640, 480, 1);
    e.model.setTool(AnnotationTool::redact);
    // Closing the model while the layer is still being made: the result is stored neither in the
    // model nor in the cache for this image at scale 1.
    e.model.setClosed(true);
    waitBlocking(e.surface->redactionPreparationFinished());
    EXPECT_FALSE(e.model.preparedRedactions());
    EXPECT_FALSE(AnnotationPixelation::cachedLayer(*e.model.pixelationCache(), e.model.image(), 1));
}

TEST(AnnotationSurface, ALayerArrivingAfterTheSurfaceIsGoneIsDropped) {
    Editor e(640, 480, 1);
    e.model.setTool(AnnotationTool::redact);
    // The future is taken before the surface is destroyed so the test can still wait for the work
    // to end.
    auto finished = e.surface->redactionPreparationFinished();
    e.surface.reset();
    waitBlocking(std::move(finished));
    EXPECT_FALSE(e.model.preparedRedactions());
    EXPECT_FALSE(AnnotationPixelation::cachedLayer(*e.model.pixelationCache(), e.model.image(), 1));
}

// The redaction is added to the document directly, so no tool change starts a preparation. Only
// rendering, which needs the layer to draw the mark, starts it.
TEST(AnnotationSurface, ARedactionWithoutALayerStartsThePreparationWhenDrawn) {
    Editor e(640, 480, 1);
    AnnotationMark redaction;
    redaction.id = AnnotationID::generate();
    redaction.tool = AnnotationTool::redact;
    redaction.start = {0, 0};
    redaction.end = {56, 56};
    e.model.editDocument([&](AnnotationDocument& d) { d.add(redaction); });
    EXPECT_FALSE(e.surface->isPreparingRedactions());
    (void)rendered(*e.surface);
    EXPECT_TRUE(e.surface->isPreparingRedactions());
    waitBlocking(e.surface->redactionPreparationFinished());
    EXPECT_TRUE(e.model.preparedRedactions());
}

} // namespace
} // namespace vimble::test
