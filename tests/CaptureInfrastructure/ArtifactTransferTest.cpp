/*
 * Checks ArtifactTransfer::validate on one file per case, written into a new temporary folder
 * under the extension of the declared content type: a file passes only if it is a regular,
 * non-empty file whose bytes are the declared kind, and each other case expects the one error
 * named. Images come from the shared fixtures; movies start from a hand-built header.
 */
#include "CaptureInfrastructure/ArtifactTransfer.h"

#include "ImageFixtures.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace vimble {
namespace {

using test::caseName;
using test::encodedPicture;

struct ValidationCase {
    const char* name;
    ArtifactContentType type;
    // Makes the item at the path given.
    std::function<void(const std::filesystem::path&)> make;
    // Empty means the file must pass.
    std::optional<ArtifactTransferError> expected;
};

class ValidateTest : public testing::TestWithParam<ValidationCase> {};

TEST_P(ValidateTest, AFileCountsOnlyWhenItIsWhatItsRecordSays) {
    const ValidationCase& c = GetParam();
    const auto path = test::makeTempDir() / ("capture." + c.type.fileExtension().toStdString());
    c.make(path);
    // validate sees only the record: the file URL and the declared type.
    const CaptureArtifact artifact(ArtifactID::generate(), test::fileUrl(path), c.type, 0, 1);
    const auto valid = ArtifactTransfer::validate(artifact);
    // Success maps to nullopt, so one comparison checks passing and failing cases alike.
    EXPECT_EQ(valid ? std::nullopt : std::optional(valid.error()), c.expected);
}

const auto pngType = ArtifactContentType::image(ImageFormat::png);
const auto jpegType = ArtifactContentType::image(ImageFormat::jpeg);
const auto webpType = ArtifactContentType::image(ImageFormat::webp);
const auto mp4Type = ArtifactContentType::mp4();

// Wraps a byte maker as a file maker that writes its bytes to the given path.
std::function<void(const std::filesystem::path&)> bytes(std::function<QByteArray()> make) {
    return [make](const std::filesystem::path& path) { test::writeBytes(path, make()); };
}

QByteArray movieHead(const char* box) {
    // Starts like an MP4 file whose first box is of the given type; only that type varies between
    // the movie cases.
    QByteArray head("\0\0\0\x18", 4);
    head += box;
    head += "isom\0\0\x02\0isomiso2";
    return head;
}

// Every kind passes when its bytes match; a missing path, a folder, a symbolic link even to a good
// PNG, an empty file, a PNG missing its last byte, a JPEG or PNG under another type, an animated
// WebP and movie heads cut short or starting with another box are each refused.
INSTANTIATE_TEST_SUITE_P(
    Files, ValidateTest,
    testing::Values(
        ValidationCase{"png", pngType, bytes([] { return encodedPicture(ImageFormat::png); }),
                       std::nullopt},
        ValidationCase{"jpeg", jpegType, bytes([] { return encodedPicture(ImageFormat::jpeg); }),
                       std::nullopt},
        ValidationCase{"webp", webpType, bytes([] { return encodedPicture(ImageFormat::webp); }),
                       std::nullopt},
        ValidationCase{"movie", mp4Type, bytes([] { return movieHead("ftyp"); }), std::nullopt},
        ValidationCase{"missing", pngType, [](const auto&) {}, ArtifactTransferError::missingFile},
        ValidationCase{"folder", pngType,
                       [](const auto& p) { std::filesystem::create_directory(p); },
                       ArtifactTransferError::notRegularFile},
        ValidationCase{"symbolic link to a good file", pngType,
                       [](const auto& p) {
                           // The real PNG sits beside the path and the link at the path points to
                           // it, so only the link makes this case fail.
                           test::writeBytes(p.string() + ".real", encodedPicture(ImageFormat::png));
                           std::filesystem::create_symlink(p.string() + ".real", p);
                       },
                       ArtifactTransferError::notRegularFile},
        ValidationCase{"empty", webpType, bytes([] { return QByteArray(); }),
                       ArtifactTransferError::emptyFile},
        ValidationCase{"png cut short", pngType,
                       bytes([] { return encodedPicture(ImageFormat::png).chopped(1); }),
                       ArtifactTransferError::contentTypeMismatch},
        ValidationCase{"jpeg named png", pngType,
                       bytes([] { return encodedPicture(ImageFormat::jpeg); }),
                       ArtifactTransferError::contentTypeMismatch},
        ValidationCase{"animated webp", webpType, bytes(test::animatedWebP),
                       ArtifactTransferError::contentTypeMismatch},
        ValidationCase{"movie of eleven bytes", mp4Type,
                       bytes([] { return movieHead("ftyp").left(11); }),
                       ArtifactTransferError::contentTypeMismatch},
        ValidationCase{"movie with another box first", mp4Type,
                       bytes([] { return movieHead("moov"); }),
                       ArtifactTransferError::contentTypeMismatch},
        ValidationCase{"png named movie", mp4Type,
                       bytes([] { return encodedPicture(ImageFormat::png); }),
                       ArtifactTransferError::contentTypeMismatch}),
    caseName);

} // namespace
} // namespace vimble
