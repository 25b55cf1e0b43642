/*
 * Checks that ImageExporter decodes only complete, well-formed files of the named format, and that
 * thumbnails scale to a requested longer side. It also checks that file reading refuses anything
 * but a regular file within maxFileBytes. Damaged inputs are made by editing encoded fixtures byte
 * by byte. Parameterised suites pair each input with the error it must produce, and caseName turns
 * the case names into test names.
 */
#include "CaptureInfrastructure/ImageExporter.h"
#include "CaptureInfrastructure/PngEncoder.h"

#include "ImageFixtures.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

using test::caseName;
using test::encodedPicture;

// Adds delta to the little-endian 32-bit size stored at byte offset 4, so the header no longer
// matches the real length.
QByteArray withRiffSize(QByteArray bytes, int delta) {
    auto* size = reinterpret_cast<uchar*>(bytes.data() + 4);
    qToLittleEndian<quint32>(qFromLittleEndian<quint32>(size) + quint32(delta), size);
    return bytes;
}

QByteArray tooWidePng() {
    // One pixel wider than the widest accepted side, 32768.
    QImage row(32769, 1, QImage::Format_RGB32);
    row.fill(Qt::gray);
    const PixelLayout layout{false, false, false, row.bytesPerLine(), true};
    // Encoded with encodePng directly, giving an over-wide file that encode itself refuses to
    // make.
    return encodePng({row.constBits(), row.width(), row.height(), layout}).value();
}

// libjpeg reads these as warnings and fills in grey; they are no complete picture.
QByteArray withHalfScan(const QByteArray& jpeg) {
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    // Keeps everything before the scan plus half of what follows, then appends the end marker. For
    // a scan at offset 100 in 1000 bytes, 550 bytes are kept.
    return jpeg.left(scan + (jpeg.size() - scan) / 2) + "\xff\xd9";
}

QByteArray withDamagedScan(QByteArray jpeg) {
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    // Same midpoint as withHalfScan, but the length is kept and two bytes are overwritten.
    const qsizetype middle = scan + (jpeg.size() - scan) / 2;
    // A marker in the middle of the entropy-coded data ends the scan early.
    jpeg[middle] = '\xff';
    jpeg[middle + 1] = '\xd0';
    return jpeg;
}

struct CompletenessCase {
    const char* name;
    ImageFormat format;
    std::function<QByteArray()> bytes;
    std::optional<ImageExportError> expected;
};

class DecodeCompletenessTest : public testing::TestWithParam<CompletenessCase> {};

TEST_P(DecodeCompletenessTest, OnlyCompleteFilesOfTheNamedTypeDecode) {
    const CompletenessCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    // Each verdict must hold both for a full decode and for a one-pixel thumbnail.
    for (const std::optional<int> maxPixelSize : {std::optional<int>(), std::optional<int>(1)}) {
        const auto result = ImageExporter::decode(bytes, c.format, maxPixelSize);
        if (!c.expected) {
            ASSERT_TRUE(result.hasValue());
            // The fixture is 64 x 48; a thumbnail capped at 1 shrinks to 1 x 1.
            EXPECT_EQ(result.value().size(), maxPixelSize ? QSize(1, 1) : QSize(64, 48));
        } else {
            ASSERT_FALSE(result.hasValue());
            EXPECT_EQ(result.error(), *c.expected);
        }
    }
}

const auto pngPicture = [] { return encodedPicture(ImageFormat::png); };
const auto jpegPicture = [] { return encodedPicture(ImageFormat::jpeg); };
const auto webpPicture = [] { return encodedPicture(ImageFormat::webp); };
constexpr auto failed = ImageExportError::decodingFailed;

// Each row names its input, the format it is claimed to be, and either no error or the expected
// one. A wrong format name, a byte too few or too many, and an empty buffer all fail.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodeCompletenessTest,
    testing::Values(
        CompletenessCase{"png", ImageFormat::png, pngPicture, std::nullopt},
        CompletenessCase{"png minus one byte", ImageFormat::png,
                         [] { return pngPicture().chopped(1); }, failed},
        CompletenessCase{"png plus one byte", ImageFormat::png, [] { return pngPicture() + 'x'; },
                         failed},
        CompletenessCase{"png wider than the limit", ImageFormat::png, tooWidePng,
                         ImageExportError::invalidDimensions},
        CompletenessCase{"jpeg", ImageFormat::jpeg, jpegPicture, std::nullopt},
        CompletenessCase{"jpeg without end marker", ImageFormat::jpeg,
                         [] { return jpegPicture().chopped(2); }, failed},
        CompletenessCase{"jpeg cut in half", ImageFormat::jpeg,
                         [] { return jpegPicture().left(jpegPicture().size() / 2); }, failed},
        CompletenessCase{"jpeg missing half its scan but ending in its end marker",
                         ImageFormat::jpeg, [] { return withHalfScan(jpegPicture()); }, failed},
        CompletenessCase{"jpeg with a damaged scan", ImageFormat::jpeg,
                         [] { return withDamagedScan(jpegPicture()); }, failed},
        CompletenessCase{"webp", ImageFormat::webp, webpPicture, std::nullopt},
        CompletenessCase{"webp riff size one more", ImageFormat::webp,
                         [] { return withRiffSize(webpPicture(), 1); }, failed},
        CompletenessCase{"webp riff size one less", ImageFormat::webp,
                         [] { return withRiffSize(webpPicture(), -1); }, failed},
        CompletenessCase{"webp plus one byte", ImageFormat::webp,
                         [] { return webpPicture() + '\0'; }, failed},
        CompletenessCase{"animated webp", ImageFormat::webp, test::animatedWebP, failed},
        CompletenessCase{"png named jpeg", ImageFormat::jpeg, pngPicture, failed},
        CompletenessCase{"jpeg named png", ImageFormat::png, jpegPicture, failed},
        CompletenessCase{"webp named png", ImageFormat::png, webpPicture, failed},
        CompletenessCase{"empty", ImageFormat::png, [] { return QByteArray(); }, failed}),
    caseName);

TEST(DecodeTest, AnimatedFixtureIsARealAnimation) {
    // Guards the animated case above against passing for a broken fixture.
    const QByteArray animation = test::animatedWebP();
    ASSERT_GT(animation.size(), 12);
    EXPECT_TRUE(animation.contains("ANIM"));
    // The RIFF size plus the 8 bytes before it must equal the whole file, the same rule the
    // riff-size cases break.
    EXPECT_EQ(qFromLittleEndian<quint32>(animation.constData() + 4) + 8, quint32(animation.size()));
}

TEST(DecodeTest, ThumbnailsScaleToTheLongerSide) {
    const QImage wide = test::makePicture(QImage::Format_RGB32, 400, 200);
    for (ImageFormat format : allCases<ImageFormat>()) {
        SCOPED_TRACE(rawValue(format).toStdString());
        const auto bytes = ImageExporter::encode(wide, format);
        ASSERT_TRUE(bytes.hasValue());
        const auto thumb = ImageExporter::decode(bytes.value(), format, 100);
        ASSERT_TRUE(thumb.hasValue());
        // 400 x 200 capped at 100 keeps the 2:1 ratio: 100 x 50.
        EXPECT_EQ(thumb.value().size(), QSize(100, 50));
        const QColor topLeft = thumb.value().pixelColor(10, 10);
        // The fixture's top-left area is red, so a swapped channel order after the scaled decode
        // would show here.
        EXPECT_GT(topLeft.red(), 240);
        EXPECT_LT(topLeft.blue(), 16);
        const auto larger = ImageExporter::decode(bytes.value(), format, 1000);
        ASSERT_TRUE(larger.hasValue());
        // A cap above both sides leaves the image at full size.
        EXPECT_EQ(larger.value().size(), QSize(400, 200));
    }
}

TEST(DecodeTest, ThumbnailSizeIsCheckedBeforeTheFileIsOpened) {
    const QUrl missing = test::fileUrl(test::makeTempDir() / "missing.png");
    // 0 and 32769 are rejected as invalidDimensions although the file does not exist, so the size
    // is checked first. 32768 passes that check and fails only on opening.
    for (int size : {0, 32769}) {
        const auto result = ImageExporter::loadThumbnail(missing, ImageFormat::png, size);
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error(), ImageExportError::invalidDimensions) << size;
    }
    EXPECT_EQ(ImageExporter::loadThumbnail(missing, ImageFormat::png, 32768).error(),
              ImageExportError::unreadableFile);
}

TEST(DecodeTest, LoadersReadStoredFiles) {
    const auto folder = test::makeTempDir();
    test::writeBytes(folder / "a.webp", encodedPicture(ImageFormat::webp));
    const auto image =
        ImageExporter::loadImage(test::fileUrl(folder / "a.webp"), ImageFormat::webp);
    ASSERT_TRUE(image.hasValue());
    EXPECT_EQ(image.value().size(), QSize(64, 48));
    const auto thumb =
        ImageExporter::loadThumbnail(test::fileUrl(folder / "a.webp"), ImageFormat::webp, 32);
    ASSERT_TRUE(thumb.hasValue());
    // 64 x 48 capped at 32 gives 32 x 24.
    EXPECT_EQ(thumb.value().size(), QSize(32, 24));
}

struct ReadCase {
    const char* name;
    // Makes the item at the path given.
    std::function<void(const std::filesystem::path&)> make;
    bool readable;
};

class ReadFileTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFileTest, OnlyRegularFilesWithinTheLimitAreRead) {
    const auto path = test::makeTempDir() / "item";
    GetParam().make(path);
    const auto result = ImageExporter::readFile(test::fileUrl(path));
    if (GetParam().readable) {
        ASSERT_TRUE(result.hasValue());
        // A readable item is returned whole, up to the file's size.
        EXPECT_EQ(result.value().size(), qsizetype(std::filesystem::file_size(path)));
    } else {
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error(), ImageExportError::unreadableFile);
    }
}

void sparseFile(const std::filesystem::path& path, qint64 size) {
    test::writeBytes(path, "x");
    // Writes one byte and then extends the file, so a test can reach maxFileBytes without writing
    // that much data.
    std::filesystem::resize_file(path, std::uintmax_t(size));
}

// The limit cases sit at maxFileBytes and one byte past it; empty, missing, folder, symbolic link
// and fifo items all give unreadableFile.
INSTANTIATE_TEST_SUITE_P(
    Items, ReadFileTest,
    testing::Values(
        ReadCase{"one byte", [](const auto& p) { test::writeBytes(p, "x"); }, true},
        ReadCase{"exactly the limit",
                 [](const auto& p) { sparseFile(p, ImageExporter::maxFileBytes); }, true},
        ReadCase{"one byte over the limit",
                 [](const auto& p) { sparseFile(p, ImageExporter::maxFileBytes + 1); }, false},
        ReadCase{"empty", [](const auto& p) { test::writeBytes(p, {}); }, false},
        ReadCase{"missing", [](const auto&) {}, false},
        ReadCase{"folder", [](const auto& p) { std::filesystem::create_directory(p); }, false},
        ReadCase{"symbolic link",
                 [](const auto& p) {
                     test::writeBytes(p.string() + ".target", "x");
                     // p is a link to a regular one-byte file, so only its being a link makes it
                     // unreadable.
                     std::filesystem::create_symlink(p.string() + ".target", p);
                 },
                 false},
        ReadCase{"fifo", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false}),
    caseName);

} // namespace
} // namespace vimble
