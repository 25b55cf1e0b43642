// The capture service over a fake desktop: what it freezes, reuses, crops and refuses.

#include "VimbleCapture/CaptureService.h"

#include "FakeCaptureSource.h"
#include "Platform/Async/BlockingWait.h"
#include "VimbleCapture/FakeScreenPermission.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimble::test {
namespace {

constexpr std::uint32_t kLeft = 7;   // 200 x 100 pixels at scale 1
constexpr std::uint32_t kRight = 9;  // 400 x 200 pixels at scale 2, right of the left one
constexpr std::uint32_t kOther = 41; // another client's window on the right display
constexpr std::uint32_t kOurs = 42;

// Every pixel tells where on the root it came from.
QImage numberedScreen(int salt = 0) {
    // Red is x mod 256, green is y and blue is 16 per whole 256 columns plus the salt, so for
    // example (300, 40) reads (44, 40, 16), no two positions share a colour, and a different salt
    // marks a later grab.
    QImage image(600, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(x % 256, y, (x / 256) * 16 + salt));
        }
    }
    return image;
}

// The source keeps a reference to state, so each test reshapes the fake desktop by editing state;
// state and access are declared before service so they exist when it is built.
class CaptureServiceTest : public testing::Test {
protected:
    CaptureServiceTest() {
        // The displays sit side by side on a 600 x 200 root: left covers x 0 to 199, right x 200
        // to 599, which is why numberedScreen spans 600 columns.
        state.displays = {{kLeft, QRect(0, 0, 200, 100), 1.0},
                          {kRight, QRect(200, 0, 400, 200), 2.0}};
        state.windows = {{kOurs, 142, QRect(10, 10, 50, 50), true},
                         {kOther, 141, QRect(250, 20, 100, 80), false}};
        state.liveFrames = {{142, QRect(10, 10, 50, 50)}, {141, QRect(250, 20, 100, 80)}};
        state.windowImages = {{kOther, QImage(100, 80, QImage::Format_RGB32)},
                              {kOurs, QImage(50, 50, QImage::Format_RGB32)}};
        state.screen = numberedScreen();
    }

    Result<QImage, CaptureFailure> capture(const CaptureTarget& target,
                                           CancellationToken token = {}) {
        return waitBlocking(service.capture(target, std::move(token)));
    }

    FakeCaptureSource::State state;
    FakeScreenPermission access;
    CaptureService service{access, std::make_unique<FakeCaptureSource>(state)};
};

TEST_F(CaptureServiceTest, PixelScaleFollowsTheLastCaptureThatReachedItsDisplay) {
    EXPECT_EQ(service.pixelScale(CaptureTarget::display(kLeft)), 1.0);
    ASSERT_TRUE(capture(CaptureTarget::display(kRight)));
    // After a capture of kRight, asking about kLeft gives 2.0: the answer follows the last display
    // a capture reached, not the display the target names.
    EXPECT_EQ(service.pixelScale(CaptureTarget::display(kLeft)), 2.0);

    EXPECT_EQ(capture(CaptureTarget::display(kLeft + 100)).error(),
              CaptureFailure::displayUnavailable);
    // The area at (500, 500) lies outside the 200 x 100 left display, so clipping leaves no
    // pixels.
    EXPECT_EQ(capture(CaptureTarget::area(kLeft, QRectF(500, 500, 10, 10))).error(),
              CaptureFailure::emptyImage);
    EXPECT_EQ(service.pixelScale(CaptureTarget::display(kLeft)), 2.0) << "early failures";

    ASSERT_TRUE(capture(CaptureTarget::display(kLeft)));
    EXPECT_EQ(service.pixelScale(CaptureTarget::display(kLeft)), 1.0);
    // kOther's frame (250, 20, 100, 80) lies within the right display, x 200 onwards, so the scale
    // becomes 2.
    ASSERT_TRUE(capture(CaptureTarget::window(kOther, true)));
    EXPECT_EQ(service.pixelScale(CaptureTarget::display(kLeft)), 2.0) << "the window's display";
}

TEST_F(CaptureServiceTest, PrepareFreezesOnceAndCaptureCropsWhatWasFrozen) {
    service.discardPreparation();
    EXPECT_FALSE(service.isPrepared());
    service.prepare();
    // The second prepare reuses the freeze, so the screen is grabbed once.
    service.prepare();
    EXPECT_EQ(state.screenGrabs, 1);
    EXPECT_EQ(service.frozenFrame(kRight), numberedScreen().copy(200, 0, 400, 200));
    EXPECT_TRUE(service.frozenFrame(kLeft + 100).isNull());

    state.screen = numberedScreen(1); // the desktop changes while the user picks
    // At scale 2 the area maps to display pixels (20, 20) and 200.4 x 100, rounded to 200 x 100;
    // adding the right display's origin x 200 gives root columns 220 onward.
    const auto image = capture(CaptureTarget::area(kRight, QRectF(10, 10, 100.2, 50)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(200, 100));
    EXPECT_EQ(*image, numberedScreen().copy(220, 20, 200, 100)) << "not the frozen pixels";
    // The count staying at 1 shows this capture took no new screen grab.
    EXPECT_EQ(state.screenGrabs, 1);
    EXPECT_FALSE(service.isPrepared());

    EXPECT_EQ(*capture(CaptureTarget::display(kLeft)), numberedScreen(1).copy(0, 0, 200, 100));
    EXPECT_EQ(state.screenGrabs, 2) << "unprepared captures grab anew";
}

TEST_F(CaptureServiceTest, FrozenPicturesServeOnlyWhatTheyStillDescribe) {
    service.prepare();
    // A new display geometry means the frozen picture no longer describes the right display, so
    // the capture grabs anew (screenGrabs 2) and crops by the new 300 x 150 frame.
    state.displays[1].geometry = QRect(200, 0, 300, 150); // the right monitor changed its mode
    state.screen = numberedScreen(2);
    const auto image = capture(CaptureTarget::display(kRight));
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, numberedScreen(2).copy(200, 0, 300, 150));
    EXPECT_EQ(state.screenGrabs, 2);

    service.prepare();
    state.liveFrames[141] = QRect(260, 20, 100, 80); // moved since the freeze
    state.windows[1].frame = QRect(260, 20, 100, 80);
    ASSERT_TRUE(capture(CaptureTarget::window(kOther, true)));
    // The tally: the first prepare's content (1), the fresh grab for the changed display (2), the
    // second prepare (3) and the new lookup for the moved window (4).
    EXPECT_EQ(state.contents, 4) << "a moved window is looked up anew";

    service.prepare();
    ASSERT_TRUE(capture(CaptureTarget::window(kOther, false)));
    EXPECT_EQ(state.contents, 5) << "an unmoved window is served from the freeze";
}

TEST_F(CaptureServiceTest, EveryCapturePastTheAccessCheckEndsIdle) {
    struct Case {
        const char* name;
        CaptureTarget target;
        std::optional<CaptureFailure> failure;
    };
    // Without an image grabWindow returns a null QImage, which the closed-window case turns into a
    // failure.
    state.windowImages.remove(kOther);
    // The our window case has an image and still fails as unavailable; ids 0, 3 and 999 match no
    // listed window or display.
    const Case cases[] = {
        {"display", CaptureTarget::display(kLeft), std::nullopt},
        {"unknown display", CaptureTarget::display(3), CaptureFailure::displayUnavailable},
        {"empty area", CaptureTarget::area(kLeft, QRectF(0, 0, 0, 10)), CaptureFailure::emptyImage},
        {"our window", CaptureTarget::window(kOurs, true), CaptureFailure::windowUnavailable},
        {"closed window", CaptureTarget::window(kOther, true), CaptureFailure::windowUnavailable},
        {"no window", CaptureTarget::window(0, true), CaptureFailure::windowUnavailable},
        {"unlisted window", CaptureTarget::window(999, true), CaptureFailure::windowUnavailable},
    };
    for (const Case& c : cases) {
        service.prepare();
        const auto result = capture(c.target);
        if (c.failure) {
            // A success maps to nullopt, so it counts as a mismatch against the expected failure.
            EXPECT_EQ(result ? std::nullopt : std::optional(result.error()), c.failure) << c.name;
        } else {
            EXPECT_TRUE(result) << c.name;
        }
        EXPECT_FALSE(service.isPrepared()) << c.name;
    }

    service.prepare();
    CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_THROW(capture(CaptureTarget::display(kLeft), cancelled.token()), CancellationError);
    EXPECT_TRUE(service.isPrepared()) << "cancelled before the access check";

    access.setGranted(false);
    EXPECT_EQ(capture(CaptureTarget::display(kLeft)).error(), CaptureFailure::permission);
    EXPECT_TRUE(service.isPrepared()) << "refused access leaves the preparation";
}

TEST_F(CaptureServiceTest, OurWindowsThatCannotBeLeftOutFailTheScreenNotTheWindows) {
    // The screen grab yields no picture but an exclusion failure, so prepare freezes nothing for
    // kLeft.
    state.screen = QImage();
    state.screenFailure = CaptureFailure::exclusionUnavailable;
    service.prepare();
    EXPECT_TRUE(service.frozenFrame(kLeft).isNull());
    EXPECT_EQ(capture(CaptureTarget::display(kLeft)).error(), CaptureFailure::exclusionUnavailable);
    EXPECT_EQ(state.screenGrabs, 2) << "a failed freeze is not reused";
    // The window's own image does not depend on the failed screen grab.
    EXPECT_TRUE(capture(CaptureTarget::window(kOther, true)));
}

// area is in points relative to the display; pixels is the expected rectangle in the display's own
// pixels, or nullopt when nothing remains.
struct ClipCase {
    const char* name;
    QRectF area;
    double scale;
    std::optional<QRect> pixels;
};

class AreaPixelsTest : public testing::TestWithParam<ClipCase> {};

TEST_P(AreaPixelsTest, ClipsAlignsAndSizes) {
    const ClipCase& c = GetParam();
    // The display sits at (300, 40), yet expected pixels start at 0, so its root position does not
    // shift the result; its size is 200 x 100 points times the scale.
    const CaptureDisplay display{1, QRect(300, 40, int(200 * c.scale), int(100 * c.scale)),
                                 c.scale};
    EXPECT_EQ(areaPixels(c.area, display), c.pixels);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Traces: FractionalScale gives 1 x 1.5 = 1.5, rounded to 2, and 10 x 1.5 = 15;
// HalfOutsideRightBottom at scale 2 gives (300, 160, 200, 100), clipped by the 400 x 200 display
// to 100 x 40.
INSTANTIATE_TEST_SUITE_P(
    Areas, AreaPixelsTest,
    testing::Values(
        ClipCase{"Inside", QRectF(10, 20, 30, 40), 1, QRect(10, 20, 30, 40)},
        ClipCase{"Whole", QRectF(0, 0, 200, 100), 2, QRect(0, 0, 400, 200)},
        ClipCase{"FractionAtScale2", QRectF(10, 10, 100.2, 50), 2, QRect(20, 20, 200, 100)},
        ClipCase{"HalvesAwayFromZero", QRectF(0.25, 0.25, 10, 10), 2, QRect(1, 1, 20, 20)},
        ClipCase{"FractionalScale", QRectF(1, 1, 10, 10), 1.5, QRect(2, 2, 15, 15)},
        ClipCase{"HalfOutsideLeftTop", QRectF(-50, -20, 100, 50), 1, QRect(0, 0, 50, 30)},
        ClipCase{"HalfOutsideRightBottom", QRectF(150, 80, 100, 50), 2, QRect(300, 160, 100, 40)},
        ClipCase{"WhollyOutside", QRectF(200, 0, 10, 10), 1, std::nullopt},
        ClipCase{"LessThanAPixel", QRectF(5, 5, 0.4, 10), 1, std::nullopt},
        ClipCase{"ZeroWidth", QRectF(5, 5, 0, 10), 1, std::nullopt},
        ClipCase{"NegativeSize", QRectF(50, 50, -10, -10), 1, std::nullopt},
        ClipCase{"NaN", QRectF(kNaN, 5, 10, 10), 1, std::nullopt},
        ClipCase{"Infinite", QRectF(0, 0, kInfinity, 10), 1, std::nullopt}),
    caseName);

} // namespace
} // namespace vimble::test
