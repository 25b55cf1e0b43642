// The camera cursor: its image, the background rendering raced by an early request, and the
// crosshair when rendering fails.

#include "VimbleCapture/CaptureCameraCursor.h"
#include "support/EventLoopWait.h"

#include <QPixmap>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>

namespace vimble::test {
namespace {

// The 64-pixel image displays as 32 points, so its device pixel ratio is 2, and the hot spot (16,
// 16) is the centre of that 32-point square.
TEST(CaptureCameraCursorTest, IsA64PixelImageShownAt32PointsWithTheHotSpotInTheCentre) {
    CaptureCameraCursor camera;
    const QCursor cursor = camera.cursor();
    ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
    const QPixmap image = cursor.pixmap();
    EXPECT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(32, 32));
    EXPECT_EQ(cursor.hotSpot(), QPoint(16, 16));

    // Converting to ARGB32 makes pixel() return unpremultiplied values, so qRgb(0, 0, 0) below
    // demands opaque black.
    const QImage pixels = image.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0) << "clear around";
    EXPECT_EQ(pixels.pixel(16, 32), qRgb(0, 0, 0)) << "the camera's body";
    // The halo: white just outside the glyph's left edge (x 12.8 at the middle).
    const QRgb halo = pixels.pixel(11, 32);
    EXPECT_GT(qAlpha(halo), 200);
    EXPECT_GT(qRed(halo), 200);
    // The shadow falls below: more ink under the glyph than above it.
    EXPECT_GT(qAlpha(pixels.pixel(32, 56)), qAlpha(pixels.pixel(32, 6)));
    // Equal cache keys show the second cursor() call handed back the same pixmap rather than
    // rendering again.
    EXPECT_EQ(camera.cursor().pixmap().cacheKey(), image.cacheKey()) << "built once";
}

TEST(CaptureCameraCursorTest, AskedBeforeTheBackgroundRenderEndsGivesTheSameImage) {
    QSemaphore started;
    QSemaphore proceed;
    std::atomic<int> calls = 0;
    CaptureCameraCursor camera([&] {
        // fetch_add returns the count before the increment, so only the first render, the one
        // prepare() starts, blocks; the render made for the early cursor() request runs straight
        // through.
        if (calls.fetch_add(1) == 0) {
            started.release();
            proceed.acquire(); // the background render waits here
        }
        return CaptureCameraCursor::render(CaptureCameraCursor::side);
    });
    camera.prepare();
    // The repeated prepare() must not start a second render: the count of two below leaves room
    // for just one background call.
    camera.prepare();
    ASSERT_TRUE(started.tryAcquire(1, 30000));
    const QImage early = camera.cursor().pixmap().toImage();
    // The background render is still held at the semaphore, so the early image came from a render
    // of its own.
    EXPECT_FALSE(camera.isRendered());
    proceed.release();
    ASSERT_TRUE(waitUntil([&] { return camera.isRendered(); }));
    EXPECT_EQ(calls.load(), 2) << "prepared once, rendered once more for the early request";
    EXPECT_EQ(early,
              QPixmap::fromImage(CaptureCameraCursor::render(CaptureCameraCursor::side)).toImage());
    EXPECT_EQ(camera.cursor().pixmap().toImage(), early) << "the first built cursor stays";
}

// A null QImage from the render function makes every render fail.
TEST(CaptureCameraCursorTest, AFailedRenderGivesTheCrosshairForTheRun) {
    std::atomic<int> calls = 0;
    CaptureCameraCursor camera([&] {
        ++calls;
        return QImage();
    });
    camera.prepare();
    ASSERT_TRUE(waitUntil([&] { return camera.isRendered(); }));
    EXPECT_EQ(camera.cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(camera.cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(calls.load(), 2) << "tried once more when first asked, never again";
}

TEST(CaptureCameraCursorTest, OutlineDilatesTheAlphaByADisc) {
    QImage dot(21, 21, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixel(10, 10, qRgba(0, 0, 0, 255));
    // With radius 3 around the dot at (10, 10): (13, 10) lies 3 away and (12, 12) about 2.83, both
    // inside; (13, 13) lies about 4.24 away and (14, 10) 4, both outside, so the dilation is
    // round.
    const QImage halo = CaptureCameraCursor::outline(dot, 3);
    EXPECT_EQ(halo.pixel(13, 10), qRgba(255, 255, 255, 255));
    EXPECT_EQ(halo.pixel(12, 12), qRgba(255, 255, 255, 255));
    EXPECT_EQ(qAlpha(halo.pixel(13, 13)), 0) << "a disc, not a square";
    EXPECT_EQ(qAlpha(halo.pixel(14, 10)), 0);
    // A null image gives a null outline rather than a blank one.
    EXPECT_TRUE(CaptureCameraCursor::outline(QImage(), 3).isNull());
}

} // namespace
} // namespace vimble::test
