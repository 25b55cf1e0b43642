/*
 * Checks AnnotationRasterizer pixel by pixel on flat grey or white images: each tool draws its
 * colour over a white halo with a shadow below, text and numbers sit and scale as expected, the
 * highlight multiplies, and redaction paints only the means of a pixelation layer snapped to its
 * block grid. It also checks that marks far off, not finite or too small draw nothing, that draw()
 * follows the painter's transform and reports a redaction it could not fill, and that render()
 * fails on unusable sources. Several cases run at scale 1 and 2, since sizes and offsets grow with
 * the scale.
 */
#include "CaptureInfrastructure/AnnotationRasterizer.h"

#include "Platform/Async/BlockingWait.h"
#include "support/NamedCase.h"

#include <QColorSpace>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace vimble {
namespace {

using T = AnnotationTool;
const QColor grey(128, 128, 128);

QImage filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

AnnotationMark mark(AnnotationTool tool, QPointF start, QPointF end,
                    AnnotationColor colour = AnnotationColor::red) {
    AnnotationMark m;
    m.id = AnnotationID::generate();
    m.tool = tool;
    m.start = start;
    m.end = end;
    m.color = colour;
    return m;
}

AnnotationMark numberMark(QPointF centre, std::optional<std::int64_t> number = std::nullopt) {
    AnnotationMark m = mark(T::number, centre, centre);
    m.number = number;
    return m;
}

QImage rendered(const QImage& image, const QList<AnnotationMark>& marks, double scale,
                PixelationCache* pixelation = nullptr) {
    // Used when the caller hands no cache, so such a render starts from an empty one.
    PixelationCache own;
    auto result = AnnotationRasterizer::render(image, marks, scale,
                                               pixelation != nullptr ? *pixelation : own);
    // A failed render is recorded as a test failure and gives a null image, so the checks after it
    // fail instead of reading a missing result.
    if (!result.hasValue()) {
        ADD_FAILURE() << "render failed";
        return {};
    }
    return result.value();
}

// Compares red, green and blue only, each within the tolerance; alpha is not checked.
testing::AssertionResult near(QRgb actual, QColor expected, int tolerance = 2) {
    const int dr = qRed(actual) - expected.red();
    const int dg = qGreen(actual) - expected.green();
    const int db = qBlue(actual) - expected.blue();
    if (std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "got (" << qRed(actual) << ", " << qGreen(actual) << ", "
                                       << qBlue(actual) << "), expected (" << expected.red() << ", "
                                       << expected.green() << ", " << expected.blue() << ")";
}

// A point near a mark: an anchor on the mark plus an offset that grows with the scale.
struct Probe {
    QPointF anchor;
    QPointF offset;

    // Floors rather than rounds so a probe lands on the pixel that contains the point.
    [[nodiscard]] QPoint at(double scale) const {
        const QPointF p = anchor + offset * scale;
        return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
    }
};

// Where a mark of each tool must show its colour and its white halo, and where it must leave
// the image alone.
struct ToolCase {
    const char* name;
    AnnotationTool tool;
    QPointF start;
    QPointF end;
    ArrowHead head;
    AnnotationColor colour;
    Probe coloured;
    Probe halo;
    QPoint untouched;
};

struct ToolAtScale {
    const char* name;
    ToolCase tool;
    double scale;
};

void PrintTo(const ToolAtScale& c, std::ostream* os) {
    *os << c.name;
}

class ToolPixelTest : public testing::TestWithParam<ToolAtScale> {};

TEST_P(ToolPixelTest, DrawsColourOverWhiteHalo) {
    const ToolCase& c = GetParam().tool;
    const double scale = GetParam().scale;
    AnnotationMark m = mark(c.tool, c.start, c.end, c.colour);
    m.arrowHead = c.head;
    const QImage out = rendered(filled(300, 200, grey), {m}, scale);
    ASSERT_FALSE(out.isNull());
    const QColor colour = AnnotationRasterizer::color(c.colour);
    const QPoint coloured = c.coloured.at(scale);
    const QPoint halo = c.halo.at(scale);
    EXPECT_TRUE(near(out.pixel(coloured), colour))
        << "colour at " << coloured.x() << "," << coloured.y();
    EXPECT_TRUE(near(out.pixel(halo), Qt::white, 4)) << "halo at " << halo.x() << "," << halo.y();
    EXPECT_TRUE(near(out.pixel(c.untouched), grey, 0));
}

// Each halo probe lies past the coloured probe by 4 pixels at scale 1 and 8 at scale 2 (2.5 and 5
// beyond an arrow tip, 4.5 and 9 beyond the number probe), and each untouched pixel lies far away
// or inside an outline, where the grey must stay exact.
const ToolCase tools[] = {
    {"line",
     T::line,
     {40, 100},
     {240, 100},
     ArrowHead::end,
     AnnotationColor::blue,
     {{140, 100}, {0, 0}},
     {{140, 100}, {0, -4}},
     {140, 20}},
    {"black line is dark grey",
     T::line,
     {40, 100},
     {240, 100},
     ArrowHead::end,
     AnnotationColor::black,
     {{140, 100}, {0, 0}},
     {{140, 100}, {0, -4}},
     {140, 20}},
    {"rectangle outline",
     T::rectangle,
     {40, 50},
     {240, 150},
     ArrowHead::end,
     AnnotationColor::green,
     {{40, 100}, {0, 0}},
     {{40, 100}, {-4, 0}},
     {140, 100}},
    {"ellipse outline",
     T::ellipse,
     {40, 50},
     {240, 150},
     ArrowHead::end,
     AnnotationColor::pink,
     {{40, 100}, {0, 0}},
     {{40, 100}, {-4, 0}},
     {140, 100}},
    {"arrow head at end",
     T::arrow,
     {40, 100},
     {240, 100},
     ArrowHead::end,
     AnnotationColor::red,
     {{225, 100}, {0, 0}},
     {{240, 100}, {2.5, 0}},
     {140, 20}},
    {"arrow head at start",
     T::arrow,
     {40, 100},
     {240, 100},
     ArrowHead::start,
     AnnotationColor::yellow,
     {{55, 100}, {0, 0}},
     {{40, 100}, {-2.5, 0}},
     {140, 20}},
    {"arrow tail disc",
     T::arrow,
     {40, 100},
     {240, 100},
     ArrowHead::end,
     AnnotationColor::green,
     {{40, 100}, {0, 0}},
     {{40, 100}, {-4, 0}},
     {140, 20}},
    {"number disc",
     T::number,
     {150, 100},
     {150, 100},
     ArrowHead::end,
     AnnotationColor::blue,
     {{150, 100}, {0, -15}},
     {{150, 100}, {0, -19.5}},
     {150, 20}},
};

std::vector<ToolAtScale> toolsAtScales() {
    // Static so the names outlive this call: the cases keep pointers into these strings for the
    // whole run.
    static std::vector<std::string> names;
    std::vector<ToolAtScale> cases;
    for (const ToolCase& tool : tools) {
        for (double scale : {1.0, 2.0}) {
            names.push_back(std::string(tool.name) + " at scale " + std::to_string(int(scale)));
        }
    }
    // Pointers are taken only after every name is in place, since a push_back that grows the
    // vector can move the strings and leave earlier c_str() pointers dangling.
    std::size_t i = 0;
    for (const ToolCase& tool : tools) {
        for (double scale : {1.0, 2.0}) {
            cases.push_back({names[i++].c_str(), tool, scale});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolPixelTest, testing::ValuesIn(toolsAtScales()), test::caseName);

TEST(AnnotationRasterizerTest, ShadowFallsBelowAStroke) {
    for (double scale : {1.0, 2.0}) {
        const QImage out =
            rendered(filled(300, 200, grey), {mark(T::line, {40, 100}, {240, 100})}, scale);
        // The white halo ends 5s from the line; the shadow is offset down by s.
        const int below = 100 + static_cast<int>(5 * scale) + 1;
        const int above = 100 - static_cast<int>(5 * scale) - 2;
        SCOPED_TRACE(scale);
        // Below the line the shadow takes the grey 128 under 120.
        EXPECT_LT(qRed(out.pixel(140, below)), 120);
        EXPECT_LT(qRed(out.pixel(140, below)), qRed(out.pixel(140, above)) - 2)
            << "the shadow is heavier below than above";
    }
}

// Box of pixels close to the colour, the one thing of text that does not depend on the font.
QRect inkBox(const QImage& image, QColor colour) {
    // Starts null, so the first matching pixel sets the box and later ones grow it.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A loose tolerance of 40 per channel, so glyph pixels a little off the pure colour
            // still count.
            if (near(image.pixel(x, y), colour, 40)) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

TEST(AnnotationRasterizerTest, TextStartsAtItsTopLeftAndGrowsWithScale) {
    AnnotationMark text = mark(T::text, {30, 40}, {30, 40}, AnnotationColor::blue);
    text.text = QStringLiteral("Hello");
    QRect boxes[2];
    for (int i = 0; i < 2; ++i) {
        const double scale = i + 1;
        const QImage out = rendered(filled(400, 200, grey), {text}, scale);
        const QRect box = inkBox(out, AnnotationRasterizer::color(AnnotationColor::blue));
        // The box the ink is checked against, measured at 20 × scale: 20 at scale 1, 40 at scale
        // 2.
        const QSizeF size = AnnotationRasterizer::textSize(text.text, 20 * scale);
        SCOPED_TRACE(scale);
        ASSERT_FALSE(box.isEmpty());
        EXPECT_GE(box.left(), 30);
        // The ink may begin up to 4 × scale right of the mark's x: by 34 at scale 1, by 38 at
        // scale 2.
        EXPECT_LE(box.left(), 30 + 4 * scale);
        EXPECT_GE(box.top(), 40);
        EXPECT_LE(box.bottom(), 40 + size.height());
        EXPECT_LE(box.width(), size.width() + 1);
        // At least 70% of the measured width must be inked, so a smaller font would fail.
        EXPECT_GE(box.width(), size.width() * 0.7);
        EXPECT_TRUE(near(out.pixel(box.left() - 1 - static_cast<int>(scale), box.center().y()),
                         Qt::white, 60))
            << "white outline left of the glyphs";
        boxes[i] = box;
    }
    // Doubling the scale doubles the ink box within 3 pixels.
    EXPECT_NEAR(boxes[1].width(), 2.0 * boxes[0].width(), 3);
    EXPECT_NEAR(boxes[1].height(), 2.0 * boxes[0].height(), 3);
}

TEST(AnnotationRasterizerTest, TextSizeScalesWithTheFontSize) {
    const QSizeF small = AnnotationRasterizer::textSize(QStringLiteral("Wide text"), 20);
    const QSizeF large = AnnotationRasterizer::textSize(QStringLiteral("Wide text"), 40);
    EXPECT_GT(small.width(), AnnotationRasterizer::textSize(QStringLiteral("Wide"), 20).width());
    // Doubling the font size doubles both dimensions within half a pixel.
    EXPECT_NEAR(large.width(), 2 * small.width(), 0.5);
    EXPECT_NEAR(large.height(), 2 * small.height(), 0.5);
    EXPECT_GT(small.height(), 20);
}

TEST(AnnotationRasterizerTest, HighlightMultipliesAndIgnoresTheMarkColour) {
    QImage image = filled(100, 40, Qt::white);
    // The right half is black, where multiplying must leave black unchanged.
    QPainter(&image).fillRect(50, 0, 50, 40, Qt::black);
    AnnotationMark highlight = mark(T::highlight, {10, 10}, {90, 30}, AnnotationColor::blue);
    const QImage out = rendered(image, {highlight}, 1);
    // White × (1, 0.86, 0.1) at 0.7 over 0.3 of white; black stays black.
    EXPECT_TRUE(near(out.pixel(30, 20), QColor(255, 230, 94)));
    EXPECT_TRUE(near(out.pixel(70, 20), Qt::black, 0));
    // (5, 5) lies outside the mark's 10..90 by 10..30 and stays white.
    EXPECT_TRUE(near(out.pixel(5, 5), Qt::white, 0));
    // The corner is rounded with radius 3: its corner pixel is only partly covered.
    EXPECT_GT(qBlue(out.pixel(10, 10)), qBlue(out.pixel(12, 12)) + 20);
}

TEST(AnnotationRasterizerTest, NumbersCountInDocumentOrderAndKeepStoredOnes) {
    const QImage image = filled(300, 100, grey);
    const QPointF a(50, 50), b(150, 50), c(250, 50);
    const QImage counted = rendered(image, {numberMark(a), numberMark(b, 7), numberMark(c)}, 1);
    // Unset numbers take their place in document order with the stored 7 counted: a shows 1 and c
    // shows 3, not 2.
    EXPECT_EQ(counted, rendered(image, {numberMark(a, 1), numberMark(b, 7), numberMark(c, 3)}, 1));
    // c drawn as 1 differs, so the stored number moved the count on.
    EXPECT_NE(counted, rendered(image, {numberMark(a, 1), numberMark(b, 7), numberMark(c, 1)}, 1))
        << "the stored number still counts";
}

TEST(AnnotationRasterizerTest, LongNumbersStayInsideTheDisc) {
    const QImage out = rendered(filled(100, 100, grey), {numberMark({50, 50}, 123456)}, 1);
    // White digit fill or black digit outline never reach the white ring at 18..21.
    const QColor blue = AnnotationRasterizer::color(AnnotationColor::red);
    // Pixels 16 and 17 from the centre on both sides, inside the ring, must show the disc colour.
    for (int x : {33, 34, 66, 67}) {
        EXPECT_TRUE(near(out.pixel(x, 50), blue, 40)) << "at " << x;
    }
}

TEST(AnnotationRasterizerTest, InvalidShapesAreSkipped) {
    const QImage image = filled(100, 100, grey);
    // A rectangle 1.5 wide and a line about 1.4 long leave the image unchanged.
    EXPECT_EQ(rendered(image, {mark(T::rectangle, {10, 10}, {11.5, 60})}, 1), image);
    EXPECT_EQ(rendered(image, {mark(T::line, {10, 10}, {11, 11})}, 1), image);
}

// Coordinates far beyond any picture (a document edited by hand, a dragged point gone wild) are
// clipped in floating point before any integer rectangle is made from them.
TEST(AnnotationRasterizerTest, FarOffAndNonFiniteMarksDrawNothing) {
    const QImage image = filled(100, 100, grey);
    const double far = 3e9; // beyond the int range
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each of the eight tools meets each of the five far-off or non-finite point pairs.
    for (const AnnotationTool tool : {T::arrow, T::line, T::rectangle, T::ellipse, T::number,
                                      T::text, T::highlight, T::redact}) {
        SCOPED_TRACE(rawValue(tool).toStdString());
        for (const auto& [start, end] : std::initializer_list<std::pair<QPointF, QPointF>>{
                 {{far, far}, {far + 50, far + 50}},
                 {{-far, -far}, {-far + 50, -far + 50}},
                 {{1e300, 10}, {1e300, 60}},
                 {{inf, 10}, {20, 60}},
                 {{nan, 10}, {20, 60}}}) {
            AnnotationMark m = mark(tool, start, end);
            // Gives text marks something to draw, so only the coordinates can keep them off the
            // image.
            m.text = QStringLiteral("far");
            EXPECT_EQ(rendered(image, {m}, 1), image) << start.x() << ", " << end.x();
        }
    }
}

TEST(AnnotationRasterizerTest, MarkReachingFarBeyondThePictureDrawsItsVisiblePart) {
    const QImage image = filled(100, 100, grey);
    // Clipping keeps the part over the 100-pixel image, so the line shows from edge to edge.
    const QImage out = rendered(image, {mark(T::line, {-3e9, 50}, {3e9, 50})}, 1);
    for (int x : {1, 50, 98}) {
        EXPECT_TRUE(near(out.pixel(x, 50), AnnotationRasterizer::color(AnnotationColor::red)))
            << "at " << x;
    }
}

// Dark words on white, big enough to be found again by their dark pixels.
QImage secretImage() {
    QImage image = filled(240, 80, Qt::white);
    QPainter painter(&image);
    // The system's general font at 40 pixels; only the dark pixels matter, not the glyph shapes.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 240, 80), Qt::AlignCenter, QStringLiteral("SECRET"));
    return image;
}

TEST(AnnotationRasterizerTest, RedactionLeavesOnlyBlockMeans) {
    const QImage source = secretImage();
    PixelationCache pixelation;
    const QImage out = rendered(source, {mark(T::redact, {0, 0}, {240, 80})}, 1, &pixelation);
    const auto layer = AnnotationPixelation::cachedLayer(pixelation, source, 1);
    ASSERT_NE(layer, nullptr);
    // At scale 1 on a 240-pixel image the block is 14.
    const int block = layer->block();
    int darkInSource = 0;
    int darkInOutput = 0;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // Every output pixel must equal the mean of its block, found by integer division of
            // its position.
            const QRgb mean = layer->image().pixel(x / block, y / block);
            ASSERT_EQ(out.pixel(x, y), mean) << "at " << x << "," << y;
            // Red under 64 counts as dark; the source must have over 300 such pixels and the
            // output none.
            darkInSource += qRed(source.pixel(x, y)) < 64;
            darkInOutput += qRed(out.pixel(x, y)) < 64;
        }
    }
    EXPECT_GT(darkInSource, 300);
    EXPECT_EQ(darkInOutput, 0) << "no glyph survives";
}

TEST(AnnotationRasterizerTest, RedactionDependsOnlyOnTheBlockMeans) {
    // Two sources that differ inside blocks but have the same block means.
    QImage first = filled(28, 28, Qt::white);
    QImage second = filled(28, 28, Qt::white);
    // Both black bars lie in the top-left 14-pixel block, the block for a 28-pixel image at scale
    // 1, and each covers 7 × 14 = 98 of its 196 pixels, so both means are the same grey.
    QPainter(&first).fillRect(0, 0, 7, 14, Qt::black);
    QPainter(&second).fillRect(7, 0, 7, 14, Qt::black);
    const auto redact = mark(T::redact, {0, 0}, {28, 28});
    const QImage a = rendered(first, {redact}, 1);
    const QImage b = rendered(second, {redact}, 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(a, b);
}

TEST(AnnotationRasterizerTest, RedactionSnapsToTheBlockGrid) {
    const QImage source = secretImage();
    // The block under the mark has ink, so a uniform result there shows pixelation took place.
    ASSERT_NE(source.copy(98, 28, 14, 14), filled(14, 14, Qt::white)) << "ink under the mark";
    // With block 14, x 100..110 snaps to 98..112 (7 × 14 to 8 × 14) and y 30..35 to 28..42 (2 × 14
    // to 3 × 14).
    const QImage out = rendered(source, {mark(T::redact, {100, 30}, {110, 35})}, 1);
    // Snapped to (98, 28)-(112, 42): one block, uniform; everything around keeps its pixels.
    EXPECT_EQ(out.copy(98, 28, 14, 14), filled(14, 14, out.pixel(98, 28)));
    // These four copies cover everything outside the snapped block: left, right, above and below.
    EXPECT_EQ(out.copy(0, 0, 98, 80), source.copy(0, 0, 98, 80));
    EXPECT_EQ(out.copy(112, 0, 128, 80), source.copy(112, 0, 128, 80));
    EXPECT_EQ(out.copy(98, 0, 14, 28), source.copy(98, 0, 14, 28));
    EXPECT_EQ(out.copy(98, 42, 14, 38), source.copy(98, 42, 14, 38));
}

TEST(AnnotationRasterizerTest, RedactionWithoutALayerIsBlackAndReported) {
    const QImage source = secretImage();
    auto pixelation = std::make_shared<PixelationCache>();
    // draw takes the cache through this struct as a plain pointer; the shared_ptr keeps it alive
    // and is what prepareLayer needs.
    const AnnotationRasterizer::DrawCaches caches{pixelation.get()};
    const QList<AnnotationMark> marks{mark(T::redact, {0, 0}, {100, 60})};
    QImage canvas = filled(240, 80, Qt::white);
    {
        // Each painter lives in its own block so it ends before the canvas is read or taken by the
        // next, as a paint device takes one active painter at a time.
        QPainter painter(&canvas);
        // With no layer handed in and none cached, draw returns false and the area is painted
        // black.
        EXPECT_FALSE(AnnotationRasterizer::draw(painter, source, marks, nullptr, 2, caches));
    }
    EXPECT_TRUE(near(canvas.pixel(50, 30), Qt::black, 0));

    // Block 14 is the scale-1 block for this 240-pixel image.
    const PixelationLayerPtr forScaleOne = AnnotationPixelation::makeLayer(source, 14).value();
    {
        QPainter painter(&canvas);
        EXPECT_FALSE(AnnotationRasterizer::draw(painter, source, marks, forScaleOne, 2, caches))
            << "a layer for scale 1 does not serve scale 2";
    }

    const PixelationLayerPtr prepared =
        waitBlocking(AnnotationPixelation::prepareLayer(pixelation, source, 2));
    {
        QPainter painter(&canvas);
        EXPECT_TRUE(AnnotationRasterizer::draw(painter, source, marks, prepared, 2, caches));
    }
    // At scale 2 the block is 28, so pixel (50, 30) reads cell (1, 1) of the prepared layer.
    EXPECT_EQ(canvas.pixel(50, 30), prepared->image().pixel(50 / 28, 30 / 28));
    {
        QPainter painter(&canvas);
        EXPECT_TRUE(AnnotationRasterizer::draw(painter, source, marks, nullptr, 2, caches))
            << "the cached layer serves when none is handed in";
    }
    QImage plain = canvas;
    QPainter painter(&plain);
    // Without a redaction, draw succeeds with no caches passed at all.
    EXPECT_TRUE(
        AnnotationRasterizer::draw(painter, source, {mark(T::line, {0, 0}, {9, 9})}, nullptr, 2));
}

TEST(AnnotationRasterizerTest, DrawsThroughThePainterTransform) {
    // The editor paints at a zoom: the same marks at twice the size land twice as far.
    const QImage source = filled(100, 50, grey);
    const QList<AnnotationMark> marks{mark(T::rectangle, {20, 10}, {80, 40})};
    QImage zoomed(200, 100, QImage::Format_ARGB32_Premultiplied);
    zoomed.fill(Qt::transparent);
    {
        QPainter painter(&zoomed);
        painter.scale(2, 2);
        AnnotationRasterizer::draw(painter, source, marks, nullptr, 1);
    }
    const QColor red = AnnotationRasterizer::color(AnnotationColor::red);
    // The rectangle's left edge at x 20 lands at 40 in the zoomed image; (40, 50) is its middle, y
    // 25 in the source.
    EXPECT_TRUE(near(zoomed.pixel(40, 50), red));
    // The zoomed image started transparent, so grey at its centre, (50, 25) in the source, shows
    // that draw paints the source too.
    EXPECT_TRUE(near(zoomed.pixel(100, 50), grey, 0));
}

TEST(AnnotationRasterizerTest, RenderFailsOnUnusableSources) {
    PixelationCache pixelation;
    // A null image fails even without marks.
    const auto empty = AnnotationRasterizer::render(QImage(), {}, 1, pixelation);
    ASSERT_FALSE(empty.hasValue());
    QImage wide(32'769, 1, QImage::Format_Mono);
    wide.fill(0);
    // A source 32,769 wide, one past the side the pixelation accepts, must fail when a redaction
    // is drawn on it.
    const auto tooWide =
        AnnotationRasterizer::render(wide, {mark(T::redact, {0, 0}, {10, 1})}, 1, pixelation);
    ASSERT_FALSE(tooWide.hasValue());
}

} // namespace
} // namespace vimble
