/*
 * Checks that ConversionAudit keeps one cached verdict for each pairing of colour profile and
 * pixel format, and that colour-tagged images leave the exporter in sRGB. The tests reach the
 * audit through ImageExporter::encodePath, encode and pixelLayout. They read verdictCount before
 * and after each step to see when a new verdict is stored.
 */
#include "CaptureInfrastructure/ConversionAudit.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <QColorSpace>

namespace vimble {
namespace {

// Builds a fixture picture in the given pixel format and tags it with one of Qt's named colour
// spaces.
QImage tagged(QImage::Format format, QColorSpace::NamedColorSpace space) {
    QImage image = test::makePicture(format);
    image.setColorSpace(QColorSpace(space));
    return image;
}

TEST(ConversionAuditTest, OneVerdictPerProfileAndPixelFormat) {
    ConversionAudit audit;
    // Counts are checked relative to this baseline, not to zero.
    const qsizetype before = audit.verdictCount();

    // Untagged captures (X11) and sRGB images need no audit.
    for (const QImage& image : {test::makePicture(QImage::Format_RGB32),
                                tagged(QImage::Format_RGB32, QColorSpace::SRgb)}) {
        EXPECT_NE(ImageExporter::encodePath(image, ImageFormat::png, true, &audit),
                  EncodePath::converted);
        EXPECT_EQ(ImageExporter::encodePath(image, ImageFormat::png, true, &audit),
                  EncodePath::pngDirect);
    }
    EXPECT_EQ(audit.verdictCount(), before);

    const QImage first = tagged(QImage::Format_RGB32, QColorSpace::AdobeRgb);
    QImage second = test::makePicture(QImage::Format_RGB32, 10, 10);
    // The same profile is rebuilt from its ICC bytes on a 10 x 10 image. A different size and a
    // separate QColorSpace object must still reuse the first verdict, so the count grows by one,
    // not two.
    second.setColorSpace(QColorSpace::fromIccProfile(first.colorSpace().iccProfile()));
    const bool verdict = audit.approves(first, *ImageExporter::pixelLayout(first));
    EXPECT_EQ(verdict, ConversionAudit::runTest(first.colorSpace(), QImage::Format_RGB32));
    EXPECT_EQ(audit.approves(second, *ImageExporter::pixelLayout(second)), verdict);
    EXPECT_EQ(audit.verdictCount(), before + 1);

    // The same Adobe RGB profile in another pixel format is a new pairing and adds a second
    // verdict.
    const QImage otherFormat = tagged(QImage::Format_ARGB32_Premultiplied, QColorSpace::AdobeRgb);
    (void)audit.approves(otherFormat, *ImageExporter::pixelLayout(otherFormat));
    EXPECT_EQ(audit.verdictCount(), before + 2);
}

TEST(ConversionAuditTest, TaggedImagesAreEncodedInSRGBWhicheverPathTheyTake) {
    ConversionAudit audit;
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_RGBX8888, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(int(format));
        QImage image = tagged(format, QColorSpace::DisplayP3);
        image.setPixel(5, 5, qRgb(200, 100, 50));
        // Display P3 is not sRGB, so neither direct path may be chosen.
        const EncodePath path = ImageExporter::encodePath(image, ImageFormat::png, true, &audit);
        EXPECT_TRUE(path == EncodePath::converted || path == EncodePath::redraw);
        const auto bytes = ImageExporter::encode(image, ImageFormat::png, true, &audit);
        ASSERT_TRUE(bytes.hasValue());
        const QImage decoded = ImageExporter::decodeImage(bytes.value(), ImageFormat::png)
                                   .value()
                                   .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        const QImage expected = ImageExporter::redrawnInSRGB(image);
        // Unconverted bytes would read back as they were written.
        EXPECT_EQ(decoded.pixel(5, 5), expected.pixel(5, 5));
        EXPECT_NE(decoded.pixel(5, 5), qRgb(200, 100, 50));
        EXPECT_EQ(decoded.pixel(50, 40), expected.pixel(50, 40));
    }
}

} // namespace
} // namespace vimble
