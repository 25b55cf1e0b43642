/*
 * Checks the pixelation that redaction draws from: the block size picked from the scale and the
 * image's larger side, the outward snapping of a rectangle to that block grid, the layer of
 * rounded block means, and PixelationCache, which keeps one layer per source image and block size
 * within a byte limit and makes it once even when two threads ask together. Sources beyond the
 * size limits are refused with an allocation error and never cached.
 */
#include "CaptureInfrastructure/AnnotationPixelation.h"

#include "Platform/Async/BlockingWait.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <limits>
#include <ostream>
#include <thread>

namespace vimble {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

struct BlockCase {
    const char* name;
    double scale;
    double largerSide;
    int block;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

class BlockSizeTest : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockSizeTest, FollowsScaleAndLargerSide) {
    const BlockCase& c = GetParam();
    EXPECT_EQ(AnnotationPixelation::blockSize(c.scale, c.largerSide), c.block);
}

// The block is 14 times the scale, with scales below one or not finite counted as one, rounded
// half away from zero (1.25 × 14 = 17.5 gives 18), then capped by the larger side (scale 2 at side
// 10 gives 10 rather than 28); a side below one or not finite gives 1.
const BlockCase blockCases[] = {
    {"retina wide image", 2, 2880, 28},
    {"scale one", 1, 2880, 14},
    {"scale below one counts as one", 0.5, 2880, 14},
    {"half rounds away from zero", 1.25, 2880, 18},
    {"non finite scale", nan, 2880, 14},
    {"infinite scale", inf, 2880, 14},
    {"small image caps the block", 2, 10, 10},
    {"zero side", 2, 0, 1},
    {"negative side", 2, -4, 1},
    {"non finite side", 2, nan, 1},
    {"side below one", 2, 0.5, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, BlockSizeTest, testing::ValuesIn(blockCases), test::caseName);

struct AlignedCase {
    const char* name;
    QRectF rect;
    double scale;
    QRectF extent;
    QRectF expected; // null for none
};

void PrintTo(const AlignedCase& c, std::ostream* os) {
    *os << c.name;
}

class AlignedRectTest : public testing::TestWithParam<AlignedCase> {};

TEST_P(AlignedRectTest, SnapsOutwardAndClips) {
    const AlignedCase& c = GetParam();
    const QRectF actual = AnnotationPixelation::alignedRect(c.rect, c.scale, c.extent);
    if (c.expected.isNull()) {
        EXPECT_TRUE(actual.isNull())
            << actual.x() << "," << actual.y() << " " << actual.width() << "x" << actual.height();
    } else {
        EXPECT_EQ(actual, c.expected);
    }
}

// At scale 2 this extent gives a 28-pixel block, the grid of the scale-two cases.
const QRectF retina(0, 0, 2880, 1800);

// Worked from the clipped case: 2870 snaps down to 2856 = 102 × 28 and 2875 up to 2884, clipped to
// 2880, giving width 24; 1790 snaps to 1764 = 63 × 28 and 1795 up to 1820, clipped to 1800, giving
// height 36. Empty, outside, non-finite or infinite inputs give a null rectangle.
const AlignedCase alignedCases[] = {
    {"inside one block at scale two", {30, 30, 10, 10}, 2, retina, {28, 28, 28, 28}},
    {"whole image", retina, 2, retina, retina},
    {"clipped at right and bottom", {2870, 1790, 5, 5}, 2, retina, {2856, 1764, 24, 36}},
    {"grid starts at the extent origin", {12, 12, 1, 1}, 1, {10, 10, 100, 100}, {10, 10, 14, 14}},
    {"exact block edges stay", {14, 14, 14, 14}, 1, {0, 0, 100, 100}, {14, 14, 14, 14}},
    {"empty rectangle", {30, 30, 0, 10}, 2, retina, {}},
    {"outside the extent", {3000, 10, 10, 10}, 2, retina, {}},
    {"empty extent", {30, 30, 10, 10}, 2, {0, 0, 0, 100}, {}},
    {"non finite rectangle", {nan, 30, 10, 10}, 2, retina, {}},
    {"infinite extent", {30, 30, 10, 10}, 2, {0, 0, inf, 100}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AlignedRectTest, testing::ValuesIn(alignedCases), test::caseName);

// Red is the column, green four times the row: every block mean is known in closed form.
QImage gradient(int w, int h) {
    // In this format bytes run R, G, B, A; with alpha 255 the premultiplied bytes equal the plain
    // colour.
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[4 * x] = static_cast<uchar>(x);
            row[4 * x + 1] = static_cast<uchar>(4 * y);
            row[4 * x + 2] = 0;
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

// Layers hold four bytes a pixel, so this points at the red byte of the given cell.
const uchar* cell(const AnnotationPixelationLayer& layer, int column, int row) {
    return layer.image().constScanLine(row) + 4 * column;
}

TEST(AnnotationPixelationLayerTest, HoldsRoundedBlockMeansWithPartialEdgeCells) {
    const auto made = AnnotationPixelation::makeLayer(gradient(100, 50), 14);
    ASSERT_TRUE(made.hasValue());
    const auto& layer = *made.value();
    // Whole blocks cover the image: 100 / 14 rounds up to 8 columns and 50 / 14 to 4 rows, so the
    // extent is 8 × 14 by 4 × 14.
    EXPECT_EQ(layer.image().size(), QSize(8, 4));
    EXPECT_EQ(layer.extent(), QRectF(0, 0, 112, 56));
    EXPECT_EQ(layer.block(), 14);
    for (int c = 0; c < 8; ++c) {
        // Columns 14c..14c+13 average to 14c + 6.5, rounded up; the last holds only 98 and 99.
        const int red = c < 7 ? 14 * c + 7 : 99;
        for (int r = 0; r < 4; ++r) {
            // Rows 14r..14r+13 average 4 × (14r + 6.5); the last holds only rows 42..49.
            const int green = r < 3 ? 56 * r + 26 : 182;
            SCOPED_TRACE(testing::Message() << "cell " << c << "," << r);
            EXPECT_EQ(cell(layer, c, r)[0], red);
            EXPECT_EQ(cell(layer, c, r)[1], green);
            EXPECT_EQ(cell(layer, c, r)[2], 0);
            EXPECT_EQ(cell(layer, c, r)[3], 255);
        }
    }
}

// The transparent pixel counts in the mean: red (200 + 0) / 2 = 100, though only one pixel is
// visible.
TEST(AnnotationPixelationLayerTest, AveragesPremultipliedBytesAlphaIncluded) {
    QImage image(2, 1, QImage::Format_RGBA8888_Premultiplied);
    const uchar pixels[8] = {200, 0, 0, 255, 0, 0, 0, 0};
    std::memcpy(image.scanLine(0), pixels, 8);
    const auto layer = AnnotationPixelation::makeLayer(image, 2).value();
    const uchar* mean = cell(*layer, 0, 0);
    EXPECT_EQ(mean[0], 100);
    EXPECT_EQ(mean[3], 128); // (255 + 1) / 2
}

TEST(AnnotationPixelationLayerTest, SmallImageGivesOnePixel) {
    const QImage source = gradient(10, 6);
    PixelationCache cache;
    // Through this call the third argument is the scale: blockSize(2, 10) caps the 28-pixel block
    // at the 10-pixel larger side, one block for the whole image.
    const auto made = AnnotationPixelation::layer(cache, source, 2);
    ASSERT_TRUE(made.hasValue());
    const auto& layer = *made.value();
    EXPECT_EQ(layer.block(), 10);
    EXPECT_EQ(layer.image().size(), QSize(1, 1));
}

struct LimitCase {
    const char* name;
    int width;
    int height;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelationLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(PixelationLimitTest, RefusesSourcesOutsideTheLimits) {
    const LimitCase& c = GetParam();
    // One bit a pixel keeps the oversized sources small in memory.
    QImage source(c.width, c.height, QImage::Format_Mono);
    ASSERT_FALSE(source.isNull());
    source.fill(0);
    PixelationCache cache;
    const auto made = AnnotationPixelation::layer(cache, source, 1);
    ASSERT_FALSE(made.hasValue());
    // A refused source leaves the cache without an entry rather than holding the error.
    EXPECT_EQ(made.error(), AnnotationRenderingError::allocation);
    EXPECT_EQ(AnnotationPixelation::cachedLayer(cache, source, 1), nullptr);
}

// 32,769 is one past the side allowed; 20,000 × 20,000 keeps each side allowed but has too many
// pixels in all.
const LimitCase limitCases[] = {
    {"too wide", 32'769, 1},
    {"too tall", 1, 32'769},
    {"too many pixels", 20'000, 20'000},
};

INSTANTIATE_TEST_SUITE_P(Cases, PixelationLimitTest, testing::ValuesIn(limitCases), test::caseName);

TEST(AnnotationPixelationLayerTest, MatchesOnlyItsSourceAndScale) {
    const QImage source = gradient(100, 50);
    const auto layer = AnnotationPixelation::makeLayer(source, 14).value();
    // Made with block 14, the block blockSize gives for scale 1 at this size, the layer answers to
    // scale 1 only; matching goes by the source image itself, not its pixels.
    EXPECT_TRUE(layer->matches(source, 1));
    EXPECT_FALSE(layer->matches(source, 2));
    EXPECT_FALSE(layer->matches(gradient(100, 50), 1)) << "an equal image is another source";
}

// Turns a failed result into a null pointer so tests can compare layers by pointer.
PixelationLayerPtr layerOf(const RenderingResult<PixelationLayerPtr>& result) {
    return result.hasValue() ? result.value() : nullptr;
}

TEST(PixelationCacheTest, KeepsOneLayerPerSourceImage) {
    PixelationCache cache;
    QImage source = gradient(100, 50);
    // Here the second argument is the block size, and the cache keys on it together with the
    // source.
    const PixelationLayerPtr first = layerOf(cache.layer(source, 14));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(layerOf(cache.layer(source, 14)), first);
    EXPECT_EQ(cache.cachedLayer(source, 14), first);
    EXPECT_EQ(cache.madeCount(), 1);

    EXPECT_EQ(cache.cachedLayer(source, 28), nullptr) << "another block size is another layer";

    // 14 pixels of the first cell rise by 1 each: its red mean rises by 1.
    for (int x = 0; x < 14; ++x) {
        // Adds 14 to red in 14 pixels of the first row: 196 more over the 196 pixels of cell (0,
        // 0), a mean 1 higher; after this write the cached entry no longer matches the source.
        source.scanLine(0)[4 * x] += 14;
    }
    EXPECT_EQ(cache.cachedLayer(source, 14), nullptr);
    const PixelationLayerPtr changed = layerOf(cache.layer(source, 14));
    ASSERT_NE(changed, nullptr);
    EXPECT_NE(changed, first);
    EXPECT_EQ(cell(*changed, 0, 0)[0], cell(*first, 0, 0)[0] + 1) << "the new layer sees the edit";
    EXPECT_EQ(cache.madeCount(), 2);

    cache.purge();
    EXPECT_EQ(cache.cachedLayer(source, 14), nullptr);
}

TEST(PixelationCacheTest, ReturnsButDoesNotKeepALayerOverTheCostLimit) {
    const QImage source = gradient(100, 50); // 20,000 source bytes and 128 layer bytes
    // 100 × 50 × 4 = 20,000 source bytes plus 8 × 4 × 4 = 128 layer bytes make 20,128, one more
    // than this limit: the layer is handed back but not stored, so the next call makes it again.
    PixelationCache tight(20'127);
    EXPECT_NE(layerOf(tight.layer(source, 14)), nullptr);
    EXPECT_EQ(tight.cachedLayer(source, 14), nullptr);
    EXPECT_NE(layerOf(tight.layer(source, 14)), nullptr);
    EXPECT_EQ(tight.madeCount(), 2);

    // A cost equal to the limit is kept.
    PixelationCache exact(20'128);
    const PixelationLayerPtr kept = layerOf(exact.layer(source, 14));
    EXPECT_EQ(exact.cachedLayer(source, 14), kept);
}

TEST(PixelationCacheTest, TwoThreadsAskingAtOnceMakeTheLayerOnce) {
    PixelationCache cache;
    // A 3000 × 3000 source makes the build long, so both threads are likely to ask while it runs.
    const QImage source = gradient(250, 250).scaled(3000, 3000);
    std::latch start(2);
    PixelationLayerPtr results[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
            // The latch lets both threads go only once both have arrived, so their calls start
            // together.
            start.arrive_and_wait();
            results[i] = layerOf(cache.layer(source, 28));
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_NE(results[0], nullptr);
    EXPECT_EQ(results[0], results[1]);
    // One build serves both callers: the same pointer and one layer made.
    EXPECT_EQ(cache.madeCount(), 1);
}

TEST(AnnotationPixelationTest, PreparesTheCachedLayerInTheBackground) {
    auto cache = std::make_shared<PixelationCache>();
    const QImage source = gradient(100, 50);
    EXPECT_EQ(AnnotationPixelation::cachedLayer(*cache, source, 2), nullptr);
    // prepareLayer returns a task that builds into the shared cache; waitBlocking waits for its
    // result, so the layer is cached afterwards.
    const PixelationLayerPtr prepared =
        waitBlocking(AnnotationPixelation::prepareLayer(cache, source, 2));
    ASSERT_NE(prepared, nullptr);
    EXPECT_TRUE(prepared->matches(source, 2));
    EXPECT_EQ(AnnotationPixelation::cachedLayer(*cache, source, 2), prepared);
    cache->purge();
    EXPECT_EQ(AnnotationPixelation::cachedLayer(*cache, source, 2), nullptr);

    // An oversized source yields a null layer from the task rather than an error.
    EXPECT_EQ(waitBlocking(AnnotationPixelation::prepareLayer(
                  cache, QImage(32'769, 1, QImage::Format_Mono), 1)),
              nullptr);
}

} // namespace
} // namespace vimble
