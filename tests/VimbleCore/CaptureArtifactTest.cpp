/*
 * Tests the image formats, the content types built from them and CaptureArtifact. Raw values must
 * match exactly, while file extensions match in any case, and jpeg accepts both jpg and jpeg. A
 * content type is either an image of one format or mp4, and compares equal only to the same kind
 * and format. A CaptureArtifact keeps its id across edits, but a change in the fourth constructor
 * argument makes two artifacts unequal. Pixel scales below 1 or not finite are stored as 1.
 */
#include "VimbleCore/CaptureArtifact.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vimble {
namespace {

TEST(ImageFormatTest, RawValuesRoundTripAndOnlyExactValuesParse) {
    for (ImageFormat format : allCases<ImageFormat>()) {
        EXPECT_EQ(fromRawValue<ImageFormat>(rawValue(format)), format);
    }
    EXPECT_EQ(fromRawValue<ImageFormat>(u"jpeg"), ImageFormat::jpeg);
    // Parsing raw values is case-sensitive and does not trim, and the jpg extension is not a raw
    // value.
    for (const char* raw : {"jpg", "JPEG", "Png", "", "gif", "tiff", "webp "}) {
        EXPECT_EQ(fromRawValue<ImageFormat>(QString::fromLatin1(raw)), std::nullopt) << raw;
    }
}

TEST(ImageFormatTest, OrderExtensionsAndIdentifiers) {
    const auto cases = allCases<ImageFormat>();
    // The test pins both the count and the order of allCases.
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(cases[0], ImageFormat::webp);
    EXPECT_EQ(cases[1], ImageFormat::jpeg);
    EXPECT_EQ(cases[2], ImageFormat::png);
    EXPECT_EQ(rawValue(ImageFormat::jpeg), "jpeg");
    EXPECT_EQ(fileExtension(ImageFormat::jpeg), "jpg");
    EXPECT_EQ(typeIdentifier(ImageFormat::webp), "org.webmproject.webp");
}

TEST(ImageFormatTest, ExtensionsMatchInAnyCaseAndJpegHasTwo) {
    EXPECT_EQ(imageFormatForExtension(u"png"), ImageFormat::png);
    EXPECT_EQ(imageFormatForExtension(u"WebP"), ImageFormat::webp);
    EXPECT_EQ(imageFormatForExtension(u"jpg"), ImageFormat::jpeg);
    EXPECT_EQ(imageFormatForExtension(u"JPEG"), ImageFormat::jpeg);
    EXPECT_EQ(imageFormatForExtension(u"mp4"), std::nullopt);
    EXPECT_EQ(imageFormatForExtension(u""), std::nullopt);
    EXPECT_EQ(imageFormatForExtension(u"jpg "), std::nullopt);
}

TEST(ArtifactContentTypeTest, ExtensionsIdentifiersAndEquality) {
    const auto jpeg = ArtifactContentType::image(ImageFormat::jpeg);
    EXPECT_EQ(jpeg.fileExtension(), "jpg");
    // For webp the content type's identifier equals the format's own typeIdentifier; jpeg gives
    // public.jpeg.
    EXPECT_EQ(jpeg.typeIdentifier(), "public.jpeg");
    EXPECT_EQ(ArtifactContentType::mp4().fileExtension(), "mp4");
    EXPECT_EQ(ArtifactContentType::mp4().typeIdentifier(), "public.mpeg-4");
    EXPECT_EQ(ArtifactContentType::image(ImageFormat::webp).typeIdentifier(),
              "org.webmproject.webp");

    EXPECT_EQ(ArtifactContentType::image(ImageFormat::png),
              ArtifactContentType::image(ImageFormat::png));
    EXPECT_NE(ArtifactContentType::image(ImageFormat::png),
              ArtifactContentType::image(ImageFormat::webp));
    EXPECT_NE(ArtifactContentType::image(ImageFormat::png), ArtifactContentType::mp4());
    EXPECT_EQ(ArtifactContentType::mp4(), ArtifactContentType::mp4());
}

struct ScaleCase {
    const char* name;
    double given;
    double stored;
};

class PixelScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(PixelScaleTest, OutOfRangeScalesBecomeOne) {
    const CaptureArtifact artifact(ArtifactID::generate(), QUrl::fromLocalFile("/f/a.png"),
                                   ArtifactContentType::image(ImageFormat::png), 0,
                                   GetParam().given);
    EXPECT_EQ(artifact.pixelScale(), GetParam().stored);
}

// Half, zero, negative, NaN and infinity all store 1, so the floor is 1 itself and not mere
// positivity; a finite value of at least 1, such as 2.5, is kept.
INSTANTIATE_TEST_SUITE_P(
    Scales, PixelScaleTest,
    testing::Values(ScaleCase{"half", 0.5, 1}, ScaleCase{"zero", 0, 1},
                    ScaleCase{"negative", -2, 1}, ScaleCase{"nan", std::nan(""), 1},
                    ScaleCase{"infinity", std::numeric_limits<double>::infinity(), 1},
                    ScaleCase{"one", 1, 1}, ScaleCase{"two and a half", 2.5, 2.5}),
    test::caseName);

TEST(CaptureArtifactTest, RevisionsShareIdentityButDiffer) {
    const ArtifactID id = ArtifactID::generate();
    const QUrl url = QUrl::fromLocalFile("/home/u/Pictures/Screenshots/Screenshot 00001.png");
    const auto type = ArtifactContentType::image(ImageFormat::png);
    const CaptureArtifact first(id, url, type, 0, 2);
    const CaptureArtifact edited(id, url, type, 1, 2);
    EXPECT_NE(first, edited);
    EXPECT_EQ(first.id(), edited.id());
    EXPECT_EQ(first, CaptureArtifact(id, url, type, 0, 2));
    EXPECT_NE(ArtifactID::generate(), ArtifactID::generate());
    // fileName is the last component of the local path, space included.
    EXPECT_EQ(first.fileName(), "Screenshot 00001.png");
}

} // namespace
} // namespace vimble
