/*
 * Checks ImageExporter's encoding: the side and pixel-count limits for each format, and which
 * encode path a pixel layout and format lead to. It also checks that every path decodes back to
 * the source pixels and that PNG output is compressed and picks RGB or RGBA. Further tests cover
 * how unpremultiply and thumbnail treat pixel values. Most checks are parameterised suites whose
 * rows are named by caseName and built from the picture fixtures.
 */
#include "CaptureInfrastructure/ImageExporter.h"

#include "ImageFixtures.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <QColorSpace>

namespace vimble {
namespace {

using test::caseName;
using test::makePicture;

struct DimensionCase {
    const char* name;
    int width;
    int height;
    ImageFormat format;
    bool accepted;
};

class EncodeDimensionTest : public testing::TestWithParam<DimensionCase> {};

TEST_P(EncodeDimensionTest, SidesAndPixelCountAreBounded) {
    const DimensionCase& c = GetParam();
    QImage image(c.width, c.height, QImage::Format_RGB32);
    // Rejected images are left unfilled; only their size is meant to decide the result.
    if (c.accepted) {
        image.fill(Qt::white);
    }
    const auto result = ImageExporter::encode(image, c.format);
    if (c.accepted) {
        EXPECT_TRUE(result.hasValue());
    } else {
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error(), ImageExportError::invalidDimensions);
    }
}

// Bounds traced from the rows: for png and jpeg a side of 32768 passes and 32769 fails. 32768 x
// 4096 = 134,217,728 pixels pass, while one more row fails. Only webp stops at a side of 16384.
INSTANTIATE_TEST_SUITE_P(
    Limits, EncodeDimensionTest,
    testing::Values(DimensionCase{"zero width", 0, 10, ImageFormat::png, false},
                    DimensionCase{"widest png", 32768, 1, ImageFormat::png, true},
                    DimensionCase{"too wide png", 32769, 1, ImageFormat::png, false},
                    DimensionCase{"too tall jpeg", 1, 32769, ImageFormat::jpeg, false},
                    DimensionCase{"most pixels", 32768, 4096, ImageFormat::jpeg, true},
                    DimensionCase{"one row too many", 32768, 4097, ImageFormat::jpeg, false},
                    DimensionCase{"webp below its limit", 16383, 1, ImageFormat::webp, true},
                    DimensionCase{"webp at its limit", 16384, 1, ImageFormat::webp, false},
                    DimensionCase{"webp limit is png's", 16384, 1, ImageFormat::png, true},
                    DimensionCase{"webp limit is jpeg's", 1, 16384, ImageFormat::jpeg, true}),
    caseName);

// Sets pixel (3, 3) to red at alpha 128 in a straight-alpha fixture, then converts to the layout
// under test.
QImage withTranslucentPixel(QImage::Format format) {
    QImage image = makePicture(QImage::Format_ARGB32);
    image.setPixelColor(3, 3, QColor(255, 0, 0, 128));
    return image.convertToFormat(format);
}

struct PathCase {
    const char* name;
    QImage image;
    ImageFormat format;
    bool allowsDirectPath;
    EncodePath expected;
};

class EncodePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(EncodePathTest, ChoosesTheDirectPathOnlyWhereTheBytesServe) {
    const PathCase& c = GetParam();
    // Whatever path is chosen, encoding itself must also succeed.
    EXPECT_EQ(ImageExporter::encodePath(c.image, c.format, c.allowsDirectPath), c.expected);
    EXPECT_TRUE(ImageExporter::encode(c.image, c.format, c.allowsDirectPath).hasValue());
}

// Direct paths take four-byte layouts with premultiplied or no alpha, and jpeg keeps its direct
// path only while the image is opaque. Straight alpha, three-byte pixels or a disallowed direct
// path fall back to redraw.
INSTANTIATE_TEST_SUITE_P(
    Paths, EncodePathTest,
    testing::Values(
        PathCase{"bgrx png", makePicture(QImage::Format_RGB32), ImageFormat::png, true,
                 EncodePath::pngDirect},
        PathCase{"rgbx png", makePicture(QImage::Format_RGBX8888), ImageFormat::png, true,
                 EncodePath::pngDirect},
        PathCase{"rgba png", withTranslucentPixel(QImage::Format_RGBA8888_Premultiplied),
                 ImageFormat::png, true, EncodePath::pngDirect},
        PathCase{"bgrx jpeg", makePicture(QImage::Format_RGB32), ImageFormat::jpeg, true,
                 EncodePath::jpegDirect},
        PathCase{"opaque bgra jpeg", makePicture(QImage::Format_ARGB32_Premultiplied),
                 ImageFormat::jpeg, true, EncodePath::jpegDirect},
        PathCase{"translucent bgra jpeg", withTranslucentPixel(QImage::Format_ARGB32_Premultiplied),
                 ImageFormat::jpeg, true, EncodePath::redraw},
        PathCase{"translucent bgra webp", withTranslucentPixel(QImage::Format_ARGB32_Premultiplied),
                 ImageFormat::webp, true, EncodePath::webpDirect},
        PathCase{"rgbx webp", makePicture(QImage::Format_RGBX8888), ImageFormat::webp, true,
                 EncodePath::webpDirect},
        PathCase{"straight alpha", makePicture(QImage::Format_ARGB32), ImageFormat::png, true,
                 EncodePath::redraw},
        PathCase{"three bytes a pixel", makePicture(QImage::Format_RGB888), ImageFormat::webp, true,
                 EncodePath::redraw},
        PathCase{"direct path not allowed", makePicture(QImage::Format_RGB32), ImageFormat::png,
                 false, EncodePath::redraw}),
    caseName);

// Every path must keep red red: a swapped channel order or a lost un-premultiply shows here.
struct RoundTripCase {
    const char* name;
    QImage::Format layout;
    ImageFormat format;
    bool allowsDirectPath;
    int tolerance;
};

class EncodeRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(EncodeRoundTripTest, DecodedPixelsMatchTheSource) {
    const RoundTripCase& c = GetParam();
    // A 64 x 48 fixture in straight alpha, so the block below can be set with unpremultiplied
    // values.
    QImage source = makePicture(QImage::Format_ARGB32, 64, 48);
    // A translucent orange block (straight 255, 128, 0 at alpha 128).
    for (int y = 32; y < 48; ++y) {
        for (int x = 0; x < 16; ++x) {
            source.setPixel(x, y, qRgba(255, 128, 0, 128));
        }
    }
    // Converting from straight ARGB32 gives each layout its own form of the same picture,
    // including the premultiplied ones.
    const QImage image = source.convertToFormat(c.layout);
    const auto bytes = ImageExporter::encode(image, c.format, c.allowsDirectPath);
    ASSERT_TRUE(bytes.hasValue());
    const auto decoded = ImageExporter::decodeImage(bytes.value(), c.format);
    ASSERT_TRUE(decoded.hasValue());
    const QImage result = decoded.value().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(result.size(), image.size());

    // The reference is the converted image read back as straight ARGB32, so layouts without alpha
    // compare against their own opaque pixels.
    const QImage expected = image.convertToFormat(QImage::Format_ARGB32);
    // (8, 40) lies in the orange block, which covers x 0 to 15 and y 32 to 47.
    for (const QPoint point : {QPoint(8, 8), QPoint(50, 8), QPoint(50, 40), QPoint(8, 40)}) {
        QRgb want = expected.pixel(point);
        if (c.format == ImageFormat::jpeg) {
            // Transparency becomes white.
            const int a = qAlpha(want);
            // Blends over white with rounding; a straight (255, 128, 0) at alpha 128 becomes (255,
            // 191, 127).
            const auto over = [&](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
            want = qRgb(over(qRed(want)), over(qGreen(want)), over(qBlue(want)));
        }
        const QRgb got = result.pixel(point);
        SCOPED_TRACE(testing::Message() << "at " << point.x() << "," << point.y());
        // The tolerance is 0 for opaque png, 1 for png with alpha and 6 for the lossy formats.
        EXPECT_NEAR(qRed(got), qRed(want), c.tolerance);
        EXPECT_NEAR(qGreen(got), qGreen(want), c.tolerance);
        EXPECT_NEAR(qBlue(got), qBlue(want), c.tolerance);
        EXPECT_NEAR(qAlpha(got), qAlpha(want), c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EncodeRoundTripTest,
    testing::Values(
        RoundTripCase{"png from bgrx", QImage::Format_RGB32, ImageFormat::png, true, 0},
        RoundTripCase{"png from rgbx", QImage::Format_RGBX8888, ImageFormat::png, true, 0},
        RoundTripCase{"png from bgra", QImage::Format_ARGB32_Premultiplied, ImageFormat::png, true,
                      1},
        RoundTripCase{"png from rgba", QImage::Format_RGBA8888_Premultiplied, ImageFormat::png,
                      true, 1},
        RoundTripCase{"png redrawn", QImage::Format_ARGB32, ImageFormat::png, true, 1},
        RoundTripCase{"jpeg from bgrx", QImage::Format_RGB32, ImageFormat::jpeg, true, 6},
        RoundTripCase{"jpeg from rgbx", QImage::Format_RGBX8888, ImageFormat::jpeg, true, 6},
        RoundTripCase{"jpeg onto white", QImage::Format_ARGB32_Premultiplied, ImageFormat::jpeg,
                      true, 6},
        RoundTripCase{"webp from bgrx", QImage::Format_RGB32, ImageFormat::webp, true, 6},
        RoundTripCase{"webp from bgra", QImage::Format_ARGB32_Premultiplied, ImageFormat::webp,
                      true, 6},
        RoundTripCase{"webp from rgba", QImage::Format_RGBA8888_Premultiplied, ImageFormat::webp,
                      true, 6},
        RoundTripCase{"webp redrawn", QImage::Format_ARGB32_Premultiplied, ImageFormat::webp, false,
                      6}),
    caseName);

TEST(PngEncodeTest, OpaqueCapturesAreRgbAndCompressed) {
    // A flat 1000 x 1000 capture compresses to almost nothing; level 0 would be ~3 MB.
    QImage capture(1000, 1000, QImage::Format_RGB32);
    // A single flat colour, so the compressed size stays far under the 20,000-byte bound.
    capture.fill(QColor(30, 144, 255));
    const auto bytes = ImageExporter::encode(capture, ImageFormat::png);
    ASSERT_TRUE(bytes.hasValue());
    EXPECT_LT(bytes.value().size(), 20'000);
    // An opaque layout must be written without an alpha channel; one translucent pixel switches
    // the output to RGBA.
    EXPECT_EQ(quint8(bytes.value().at(25)), 2) << "colour type RGB";

    const auto translucent = ImageExporter::encode(
        withTranslucentPixel(QImage::Format_ARGB32_Premultiplied), ImageFormat::png);
    ASSERT_TRUE(translucent.hasValue());
    EXPECT_EQ(quint8(translucent.value().at(25)), 6) << "colour type RGBA";
}

struct UnpremultiplyCase {
    const char* name;
    quint32 premultiplied;
    quint32 straight;
};

class UnpremultiplyTest : public testing::TestWithParam<UnpremultiplyCase> {};

TEST_P(UnpremultiplyTest, RoundsToNearestAndCaps) {
    const quint32 given = GetParam().premultiplied;
    quint32 words[3] = {given, given, given};
    // Two rows of one pixel with a stride of two words: the word between must stay untouched.
    ImageExporter::unpremultiply(words, 1, 2, 2);
    // Half alpha traced: alpha 0x80 = 128; red 128 * 255 / 128 = 255; green 64 * 255 / 128 =
    // 127.5, which rounds to 128 (0x80); blue stays 0. The result is 0x80ff8000.
    EXPECT_EQ(words[0], GetParam().straight);
    EXPECT_EQ(words[1], GetParam().premultiplied);
    EXPECT_EQ(words[2], GetParam().straight);
}

// Rounding: alpha 2 with channel 1 gives 127.5, so 0x80. Capping: alpha 0x10 = 16 with channels
// 255, 32 and 16 gives 4064, 510 and 255, all held at 0xff. Alpha 0 and alpha 255 leave the word
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Pixels, UnpremultiplyTest,
    testing::Values(UnpremultiplyCase{"half alpha", 0x80804000u, 0x80ff8000u},
                    UnpremultiplyCase{"opaque unchanged", 0xff102030u, 0xff102030u},
                    UnpremultiplyCase{"transparent unchanged", 0x00102030u, 0x00102030u},
                    UnpremultiplyCase{"rounds up", 0x02010101u, 0x02808080u},
                    UnpremultiplyCase{"capped", 0x10ff2010u, 0x10ffffffu}),
    caseName);

TEST(ThumbnailTest, ScalesDownOnlyAndKeepsTheLayout) {
    const QImage wide = makePicture(QImage::Format_RGB32, 400, 200);
    // Scaled to a longer side of 100: 400 x 200 becomes 100 x 50 and keeps Format_RGB32.
    const auto small = ImageExporter::thumbnail(wide, 100, false);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->size(), QSize(100, 50));
    EXPECT_EQ(small->format(), QImage::Format_RGB32);
    EXPECT_EQ(QColor(small->pixel(10, 10)), QColor(255, 0, 0));

    const auto same = ImageExporter::thumbnail(wide, 1000, false);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->size(), wide.size());

    // A straight-alpha image and a size of 0 both give no thumbnail.
    EXPECT_EQ(ImageExporter::thumbnail(makePicture(QImage::Format_ARGB32), 10, false),
              std::nullopt);
    EXPECT_EQ(ImageExporter::thumbnail(wide, 0, false), std::nullopt);
}

TEST(ThumbnailTest, FlatteningPutsTransparencyOntoWhite) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 128));
    const auto flat = ImageExporter::thumbnail(image, 20, true);
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(flat->pixel(10, 10), qRgb(255, 255, 255));
    // Red at alpha 128 over white: green and blue become 255 * (255 - 128) / 255 = 127.
    EXPECT_EQ(flat->pixel(0, 0), qRgb(255, 127, 127));

    const auto kept = ImageExporter::thumbnail(image, 20, false);
    ASSERT_TRUE(kept.has_value());
    // Without flattening, the transparent pixels keep alpha 0.
    EXPECT_EQ(qAlpha(kept->pixel(10, 10)), 0);
}

} // namespace
} // namespace vimble
