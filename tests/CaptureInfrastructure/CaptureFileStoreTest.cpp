/*
 * Exercises CaptureFileStore against real temporary folders. It covers reserving names with hidden
 * marker files under counter or timestamp naming, cancelling reservations, and publishing bytes
 * through a CaptureWriter with validation. It also covers the asynchronous image, replace and
 * recording operations. Every store comes from makeStore with a fixed date source, a UTC zone and
 * isPlayableMovie as its movie check, so names are predictable. reserveName comes first, and
 * publish, writeImage or cancelReservation then consume the reservation. counter() reports how
 * many numbers past the start have been used, so nextNumber() is the start plus counter().
 */
#include "CaptureInfrastructure/CaptureFileStore.h"

#include "ImageFixtures.h"
#include "Platform/Media/PlayableMovie.h"
#include "Platform/Media/SegmentFixture.h"
#include "ShortWrites.h"
#include "StoreFixtures.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <limits>

namespace vimble {
namespace {

namespace fs = std::filesystem;
using test::caseName;
using test::folderNames;

const auto png = ArtifactContentType::image(ImageFormat::png);
const auto mp4 = ArtifactContentType::mp4();
// Together with the UTC zone in makeStore, this moment gives every timestamp name the same text,
// with its time written as 14.05.09.
const QDateTime fixedDate(QDate(2024, 3, 7), QTime(14, 5, 9), QTimeZone::utc());

QUrl urlOf(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// Names are dated from fixedDate rather than the clock, and movies are checked with
// isPlayableMovie, which the recording tests depend on.
std::unique_ptr<CaptureFileStore> makeStore(const fs::path& folder, ExportNaming naming) {
    auto store = std::make_unique<CaptureFileStore>(urlOf(folder), std::move(naming),
                                                    ExportNameWords{}, QTimeZone::utc());
    store->setDateSource([] { return fixedDate; });
    store->setMovieCheck(isPlayableMovie);
    return store;
}

// Counter naming with the prefix "Shot" starting at 41. Numbers are padded to five digits, so the
// first name is "Shot 00041".
ExportNaming shot41() {
    return ExportNaming::counter(QStringLiteral("Shot"), 41);
}

std::string nameOf(const CaptureArtifact& artifact) {
    return artifact.fileName().toStdString();
}

// --- Reserving names --------------------------------------------------------------------------

struct ReserveCase {
    const char* name;
    bool timestamp;
    std::vector<std::string> seeded; // files already in the folder
    std::string expected;
    // This is the expected counter() after one reservation, so nextNumber() should then equal 41
    // plus this value.
    std::uint64_t counterAfter; // counter naming only
};

class ReserveNameTest : public testing::TestWithParam<ReserveCase> {};

// A base name counts as taken when a webp, jpg, png or mp4 file or its ".reservation" marker
// exists. So a png reservation still skips a base that only has a movie.
TEST_P(ReserveNameTest, TakesTheFirstBaseNameFreeUnderEveryExtensionAndMarker) {
    const ReserveCase& c = GetParam();
    const fs::path folder = test::makeTempDir();
    for (const std::string& name : c.seeded) {
        test::writeBytes(folder / name, "other");
    }
    const auto store = makeStore(folder, c.timestamp ? ExportNaming::timestamp() : shot41());
    // A pixel scale of 2 must be carried into the reserved artifact, which starts at revision 0.
    const auto reservation = store->reserveName(png, 2);

    ASSERT_TRUE(reservation) << describe(reservation.error()).toStdString();
    const CaptureArtifact& artifact = reservation.value().artifact;
    EXPECT_EQ(nameOf(artifact), c.expected);
    EXPECT_EQ(artifact.revision(), 0u);
    EXPECT_EQ(artifact.pixelScale(), 2);
    // The marker is the base name without its extension, hidden by a leading dot: "Shot 00041.png"
    // gives ".Shot 00041.reservation".
    const std::string base = c.expected.substr(0, c.expected.rfind('.'));
    const std::string marker = "." + base + ".reservation";
    EXPECT_EQ(reservation.value().marker.fileName().toStdString(), marker);
    EXPECT_EQ(test::readBytes(folder / marker), "Vimble name reservation v1\n");
    // Only the new marker was added, and nothing seeded was touched.
    std::set<std::string> expected(c.seeded.begin(), c.seeded.end());
    expected.insert(marker);
    EXPECT_EQ(folderNames(folder), expected);
    for (const std::string& name : c.seeded) {
        EXPECT_EQ(test::readBytes(folder / name), "other");
    }
    if (!c.timestamp) {
        EXPECT_EQ(store->counter(), c.counterAfter);
        EXPECT_EQ(store->nextNumber(), 41 + c.counterAfter);
    } else {
        // Timestamp naming uses no number, so nextNumber() is empty.
        EXPECT_EQ(store->nextNumber(), std::nullopt);
    }
}

// In "run of taken names", 41, 42 and 43 are taken by an mp4, a marker and a jpg. The store lands
// on 00044 with counter() 4 and nextNumber() 45. Timestamp collisions add " 2" and then " 3". A
// gif or an extensionless file does not take a base.
const ReserveCase reserveCases[] = {
    {"empty folder", false, {}, "Shot 00041.png", 1},
    {"webp with the base", false, {"Shot 00041.webp"}, "Shot 00042.png", 2},
    {"jpg with the base", false, {"Shot 00041.jpg"}, "Shot 00042.png", 2},
    {"png with the base", false, {"Shot 00041.png"}, "Shot 00042.png", 2},
    {"mp4 with the base", false, {"Shot 00041.mp4"}, "Shot 00042.png", 2},
    {"marker of the base", false, {".Shot 00041.reservation"}, "Shot 00042.png", 2},
    {"run of taken names",
     false,
     {"Shot 00041.mp4", ".Shot 00042.reservation", "Shot 00043.jpg"},
     "Shot 00044.png",
     4},
    {"other extensions do not count", false, {"Shot 00041.gif", "Shot 00041"}, "Shot 00041.png", 1},
    {"timestamp free", true, {}, "Screenshot 2024-03-07 at 14.05.09.png", 0},
    {"timestamp with dots taken",
     true,
     {"Screenshot 2024-03-07 at 14.05.09.webp"},
     "Screenshot 2024-03-07 at 14.05.09 2.png",
     0},
    {"timestamp marker taken",
     true,
     {".Screenshot 2024-03-07 at 14.05.09.reservation", "Screenshot 2024-03-07 at 14.05.09 2.mp4"},
     "Screenshot 2024-03-07 at 14.05.09 3.png",
     0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReserveNameTest, testing::ValuesIn(reserveCases), caseName);

// The first marker still holds the name when the second reservation runs at the same fixed time,
// so the second gets the " 2" suffix.
TEST(ReserveName, TwoReservationsInOneSecondGetTheCollisionSuffix) {
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, ExportNaming::timestamp());
    const auto first = store->reserveName(png, 1);
    const auto second = store->reserveName(png, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(nameOf(first.value().artifact), "Screenshot 2024-03-07 at 14.05.09.png");
    EXPECT_EQ(nameOf(second.value().artifact), "Screenshot 2024-03-07 at 14.05.09 2.png");
}

// A counter start of 0 is treated like 1, so both give number 1 and "Shot 00001.png".
TEST(ReserveName, StartZeroAndOneBothBeginAtOne) {
    for (std::uint64_t start : {0u, 1u}) {
        const auto store = makeStore(test::makeTempDir(), ExportNaming::counter("Shot", start));
        EXPECT_EQ(store->nextNumber(), 1u);
        const auto reservation = store->reserveName(png, 1);
        ASSERT_TRUE(reservation);
        EXPECT_EQ(nameOf(reservation.value().artifact), "Shot 00001.png");
    }
}

// Neither "a" nor "a/b" exists yet, so the reservation must create both.
TEST(ReserveName, MissingFolderIsCreatedWithItsParents) {
    const fs::path folder = test::makeTempDir() / "a" / "b";
    const auto store = makeStore(folder, shot41());
    ASSERT_TRUE(store->reserveName(png, 1));
    EXPECT_TRUE(fs::is_directory(folder));
}

// A regular file standing as the folder, and a path below such a file, both fail with
// FileSystemError. No number is used and nothing is added next to "file".
TEST(ReserveName, AFileWhereTheFolderShouldBeFailsWithoutAnyMarker) {
    const fs::path parent = test::makeTempDir();
    test::writeBytes(parent / "file", "x");
    for (const fs::path& folder : {parent / "file", parent / "file" / "below"}) {
        const auto store = makeStore(folder, shot41());
        const auto reservation = store->reserveName(png, 1);
        ASSERT_FALSE(reservation);
        EXPECT_TRUE(std::holds_alternative<FileSystemError>(reservation.error()));
        EXPECT_EQ(store->counter(), 0u);
    }
    EXPECT_EQ(folderNames(parent), std::set<std::string>{"file"});
}

// Markers for 00001 through 10000 take every name the search tries from start 1. The search fails
// with nameExhausted, leaving counter() at 0 and adding no marker.
TEST(ReserveName, TenThousandTakenNamesExhaustTheSearch) {
    const fs::path folder = test::makeTempDir();
    for (int n = 1; n <= 10'000; ++n) {
        test::writeBytes(folder / QStringLiteral(".Shot %1.reservation")
                                      .arg(n, 5, 10, QLatin1Char('0'))
                                      .toStdString(),
                         "x");
    }
    const auto store = makeStore(folder, ExportNaming::counter("Shot", 1));
    const auto reservation = store->reserveName(png, 1);
    ASSERT_FALSE(reservation);
    EXPECT_EQ(reservation.error(), CaptureStoreError(CaptureFileStoreError::nameExhausted));
    EXPECT_EQ(store->counter(), 0u);
    EXPECT_EQ(folderNames(folder).size(), 10'000u);
}

// Starting at the largest uint64 with that name taken leaves no next number. This gives
// ExportNamingError::exhausted, not the store's nameExhausted. The name is unpadded because it is
// longer than five digits.
TEST(ReserveName, NumbersBeyondTheLargestGiveTheNamingError) {
    const fs::path folder = test::makeTempDir();
    const std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
    test::writeBytes(folder / ("Shot " + std::to_string(last) + ".png"), "x");
    const auto store = makeStore(folder, ExportNaming::counter("Shot", last));
    const auto reservation = store->reserveName(png, 1);
    ASSERT_FALSE(reservation);
    EXPECT_EQ(reservation.error(), CaptureStoreError(ExportNamingError::exhausted));
    EXPECT_EQ(folderNames(folder).size(), 1u);
}

// --- Cancelling -------------------------------------------------------------------------------

TEST(CancelReservation, GivesTheNumberBackOnlyWhenNothingCameAfter) {
    // Cancelling the only reservation removes its marker and returns counter() to 0, so the next
    // reservation reuses 00041.
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    const auto first = store->reserveName(png, 1);
    ASSERT_TRUE(first);
    store->cancelReservation(first.value());
    EXPECT_EQ(store->counter(), 0u);
    EXPECT_TRUE(folderNames(folder).empty());
    const auto again = store->reserveName(png, 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(nameOf(again.value().artifact), "Shot 00041.png");

    // With 00042 reserved after it, cancelling 00041 removes only that marker, and counter() stays
    // at 2.
    const auto later = store->reserveName(png, 1);
    ASSERT_TRUE(later);
    store->cancelReservation(again.value());
    EXPECT_EQ(store->counter(), 2u) << "a later reservation keeps the number used";
    EXPECT_EQ(folderNames(folder), std::set<std::string>{".Shot 00042.reservation"});
}

// The jpg makes the reservation skip 00041 and take 00042 with counter() at 2. Cancelling it does
// not lower the counter.
TEST(CancelReservation, KeepsTheNumberOfAReservationThatSkippedNames) {
    const fs::path folder = test::makeTempDir();
    test::writeBytes(folder / "Shot 00041.jpg", "x");
    const auto store = makeStore(folder, shot41());
    const auto reservation = store->reserveName(png, 1);
    ASSERT_TRUE(reservation);
    store->cancelReservation(reservation.value());
    EXPECT_EQ(store->counter(), 2u);
}

// After the cancel and a new reservation, the second holder owns the same marker path. Cancelling
// the stale first reservation again must keep that marker and counter() at 1, so the next name is
// 00042.
TEST(CancelReservation, ASecondCancelLeavesTheNextHolderOfTheNameAlone) {
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    const auto first = store->reserveName(png, 1);
    ASSERT_TRUE(first);
    store->cancelReservation(first.value());
    const auto second = store->reserveName(png, 1);
    ASSERT_TRUE(second);
    ASSERT_EQ(second.value().marker, first.value().marker);

    store->cancelReservation(first.value());
    EXPECT_EQ(store->counter(), 1u);
    EXPECT_EQ(folderNames(folder), std::set<std::string>{".Shot 00041.reservation"});
    EXPECT_EQ(nameOf(store->reserveName(png, 1).value().artifact), "Shot 00042.png");
}

// --- Publishing -------------------------------------------------------------------------------

TEST(Publish, MovesAValidatedFileToItsNameAndDropsTheMarker) {
    // Publishing moves the validated file to the reserved name, removes the marker, and leaves the
    // file readable and writable by its owner only.
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    const auto reservation = store->reserveName(png, 1);
    ASSERT_TRUE(reservation);
    const QByteArray bytes = test::encodedPicture(ImageFormat::png);
    const auto published =
        store->publish(reservation.value(), CaptureFileStore::writeDataExclusively(bytes));
    ASSERT_TRUE(published) << describe(published.error()).toStdString();
    EXPECT_EQ(published.value(), reservation.value().artifact);
    EXPECT_EQ(folderNames(folder), std::set<std::string>{"Shot 00041.png"});
    EXPECT_EQ(test::readBytes(folder / "Shot 00041.png"), bytes);
    EXPECT_EQ(fs::status(folder / "Shot 00041.png").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A descriptor that takes a few bytes per call, and is interrupted now and then, still gets the
// whole capture: nothing is published cut short.
TEST(Publish, ShortAndInterruptedWritesPublishTheWholeCapture) {
    // A real recording segment is made so that saveRecording passes the movie check under the same
    // short writes.
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    const QByteArray picture = test::encodedPicture(ImageFormat::png);
    const fs::path take = test::makeTempDir() / "take.mp4";
    test::makeSegment(take, {});
    const QByteArray movie = test::readBytes(take);
    // More than 70 bytes means more than ten write calls at 7 bytes each.
    ASSERT_GT(picture.size(), 70); // many calls at 7 bytes each

    // shortWrites lives to the end of the test, so it covers both publish and saveRecording.
    const test::ShortWrites shortWrites(7);
    const auto reservation = store->reserveName(png, 1);
    ASSERT_TRUE(reservation);
    const auto published =
        store->publish(reservation.value(), CaptureFileStore::writeDataExclusively(picture));
    const auto saved = test::finish(store->saveRecording(movie));

    ASSERT_TRUE(published) << describe(published.error()).toStdString();
    EXPECT_EQ(test::readBytes(folder / "Shot 00041.png"), picture);
    ASSERT_TRUE(saved) << describe(saved.error()).toStdString();
    EXPECT_EQ(test::readBytes(folder / nameOf(saved.value())), movie);
}

// On its first pass the writer puts a competing file at the reserved name. publish then calls the
// writer again under 00042 with the same artifact id, leaves the other file as it was, and moves
// nextNumber() to 43.
TEST(Publish, ANameTakenMidWriteMovesTheCaptureToTheNextName) {
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    const auto reservation = store->reserveName(png, 1);
    ASSERT_TRUE(reservation);
    const QByteArray bytes = test::encodedPicture(ImageFormat::png);
    int passes = 0;
    const CaptureWriter writer = [&](const TemporaryFile& file) {
        if (passes++ == 0) {
            test::writeBytes(folder / "Shot 00041.png", "someone else's");
        }
        return CaptureFileStore::writeDataExclusively(bytes)(file);
    };
    const auto published = store->publish(reservation.value(), writer);

    ASSERT_TRUE(published) << describe(published.error()).toStdString();
    EXPECT_EQ(published.value().id(), reservation.value().artifact.id());
    EXPECT_EQ(nameOf(published.value()), "Shot 00042.png");
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(folderNames(folder), (std::set<std::string>{"Shot 00041.png", "Shot 00042.png"}));
    EXPECT_EQ(test::readBytes(folder / "Shot 00041.png"), "someone else's");
    EXPECT_EQ(test::readBytes(folder / "Shot 00042.png"), bytes);
    EXPECT_EQ(store->nextNumber(), 43u);
}

// When encodedHere is set, it is passed to publish as the exact bytes that must reach disk.
struct FailingWriteCase {
    const char* name;
    CaptureWriter writer;
    CaptureStoreError expected;
    // Bytes our own encoder made, which the written file must hold exactly.
    std::optional<QByteArray> encodedHere = std::nullopt;
};

class PublishFailureTest : public testing::TestWithParam<FailingWriteCase> {};

// Each failure must remove both the temporary and the marker, returning counter() to 0 and
// nextNumber() to 41.
TEST_P(PublishFailureTest, LeavesNothingBehindAndGivesTheNumberBack) {
    const FailingWriteCase& c = GetParam();
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    const auto reservation = store->reserveName(png, 1);
    ASSERT_TRUE(reservation);
    const auto published = store->publish(reservation.value(), c.writer, c.encodedHere);
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error(), c.expected);
    EXPECT_TRUE(folderNames(folder).empty());
    EXPECT_EQ(store->counter(), 0u);
    EXPECT_EQ(store->nextNumber(), 41u);
}

// A writer error passes through unchanged. Bytes that are not a PNG, including a PNG missing its
// last 8 bytes, give contentTypeMismatch. Zero bytes give emptyFile, and a writer that creates
// nothing gives ENOENT.
const FailingWriteCase failingWrites[] = {
    {"writer error",
     [](const TemporaryFile&) -> CaptureStoreResult<void> { return FileSystemError{EIO}; },
     FileSystemError{EIO}},
    {"not an image", CaptureFileStore::writeDataExclusively("not a png at all"),
     ArtifactTransferError::contentTypeMismatch},
    {"truncated image",
     CaptureFileStore::writeDataExclusively(test::encodedPicture(ImageFormat::png).chopped(8)),
     ArtifactTransferError::contentTypeMismatch},
    {"empty file", CaptureFileStore::writeDataExclusively({}), ArtifactTransferError::emptyFile},
    {"nothing written", [](const TemporaryFile&) -> CaptureStoreResult<void> { return {}; },
     FileSystemError{ENOENT}},
    {"temporary made into a link",
     [](const TemporaryFile& file) -> CaptureStoreResult<void> {
         // The temporary path is turned into a symbolic link before the write, and publish must
         // refuse it with publicationFailed.
         QFile::link(QStringLiteral("/etc/hostname"), file.path);
         return CaptureFileStore::writeDataExclusively("x")(file);
     },
     CaptureFileStoreError::publicationFailed},
    {"our encoding cut short on disk",
     CaptureFileStore::writeDataExclusively(test::encodedPicture(ImageFormat::png).chopped(1)),
     CaptureFileStoreError::publicationFailed, test::encodedPicture(ImageFormat::png)},
    {"our encoding followed by more bytes",
     CaptureFileStore::writeDataExclusively(test::encodedPicture(ImageFormat::png) + "x"),
     CaptureFileStoreError::publicationFailed, test::encodedPicture(ImageFormat::png)},
    {"our encoding with one byte changed",
     [](const TemporaryFile& file) {
         // Flipping the low bit of the middle byte keeps the length equal to encodedHere, so only
         // a byte-by-byte comparison with encodedHere can catch it.
         QByteArray bytes = test::encodedPicture(ImageFormat::png);
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
         return CaptureFileStore::writeDataExclusively(bytes)(file);
     },
     CaptureFileStoreError::publicationFailed, test::encodedPicture(ImageFormat::png)},
};

INSTANTIATE_TEST_SUITE_P(Cases, PublishFailureTest, testing::ValuesIn(failingWrites), caseName);

// --- Asynchronous operations ------------------------------------------------------------------

TEST(SaveImage, EncodesAndPublishesUnderTheReservedName) {
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    // saveImage reserves a name, encodes the picture as webp and publishes it, carrying the pixel
    // scale of 2.
    const auto saved = test::finish(store->saveImage(
        test::makePicture(QImage::Format_ARGB32_Premultiplied), ImageFormat::webp, true, 2));
    ASSERT_TRUE(saved) << describe(saved.error()).toStdString();
    EXPECT_EQ(nameOf(saved.value()), "Shot 00041.webp");
    EXPECT_EQ(saved.value().pixelScale(), 2);
    EXPECT_EQ(folderNames(folder), std::set<std::string>{"Shot 00041.webp"});
}

TEST(SaveImage, AnImageThatCannotBeEncodedGivesItsNameBack) {
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    // A null QImage cannot be encoded, so the result is an ImageExportError, the reservation is
    // cancelled and counter() returns to 0.
    const auto saved = test::finish(store->saveImage(QImage(), ImageFormat::png, true, 1));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(std::holds_alternative<ImageExportError>(saved.error()));
    EXPECT_TRUE(folderNames(folder).empty());
    EXPECT_EQ(store->counter(), 0u);
}

TEST(WriteImage, AMovieReservationIsForeignAndCancelled) {
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    // Passing a reservation made for mp4 to writeImage gives foreignArtifact, and the reservation
    // is cancelled: no marker is left and counter() is 0.
    const auto reservation = store->reserveName(mp4, 1);
    ASSERT_TRUE(reservation);
    const auto written = test::finish(
        store->writeImage(test::makePicture(QImage::Format_RGB32), true, reservation.value()));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), CaptureStoreError(CaptureFileStoreError::foreignArtifact));
    EXPECT_TRUE(folderNames(folder).empty());
    EXPECT_EQ(store->counter(), 0u);
}

// --- Replacing --------------------------------------------------------------------------------

CaptureArtifact seededCapture(const fs::path& path, std::uint64_t revision) {
    // Writes a valid PNG at the path and returns an artifact for it with the given revision and a
    // pixel scale of 2.
    test::writeBytes(path, test::encodedPicture(ImageFormat::png));
    return CaptureArtifact(ArtifactID::generate(), urlOf(path), png, revision, 2);
}

TEST(ReplaceImage, WritesTheNextRevisionOverItsOwnFile) {
    const fs::path folder = test::makeTempDir();
    const CaptureArtifact artifact = seededCapture(folder / "Shot 00041.png", 3);
    const auto store = makeStore(folder, shot41());
    const QImage edited = test::makePicture(QImage::Format_RGB32, 20, 10);
    // replaceImage rewrites the file in place at 20 by 10 pixels. It keeps the id, url and pixel
    // scale, and raises the revision from 3 to 4.
    const auto replaced = test::finish(store->replaceImage(edited, artifact, true));
    ASSERT_TRUE(replaced) << describe(replaced.error()).toStdString();
    EXPECT_EQ(replaced.value().id(), artifact.id());
    EXPECT_EQ(replaced.value().url(), artifact.url());
    EXPECT_EQ(replaced.value().revision(), 4u);
    EXPECT_EQ(replaced.value().pixelScale(), 2);
    EXPECT_EQ(folderNames(folder), std::set<std::string>{"Shot 00041.png"});
    EXPECT_EQ(QImage(QString::fromStdString((folder / "Shot 00041.png").string())).size(),
              QSize(20, 10));
}

struct ForeignCase {
    const char* name;
    std::function<CaptureArtifact(const fs::path& storeFolder)> artifact;
    CaptureStoreError expected;
};

class ReplaceRefusedTest : public testing::TestWithParam<ForeignCase> {};

// Every refused replace must leave the file's bytes exactly as they were.
TEST_P(ReplaceRefusedTest, LeavesTheFileAsItWas) {
    const ForeignCase& c = GetParam();
    const fs::path folder = test::makeTempDir();
    const CaptureArtifact artifact = c.artifact(folder);
    const QByteArray before = test::readBytes(artifact.url().toLocalFile().toStdString());
    const auto store = makeStore(folder, shot41());
    const auto replaced =
        test::finish(store->replaceImage(test::makePicture(QImage::Format_RGB32), artifact, true));
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), c.expected);
    EXPECT_EQ(test::readBytes(artifact.url().toLocalFile().toStdString()), before);
}

// Only a PNG lying directly in the store folder is accepted. A subfolder, another folder or a
// movie gives foreignArtifact. A revision already at the uint64 maximum gives revisionExhausted,
// and a current file that is not a valid PNG gives contentTypeMismatch.
const ForeignCase foreignCases[] = {
    {"in a subfolder",
     [](const fs::path& folder) {
         fs::create_directory(folder / "sub");
         return seededCapture(folder / "sub" / "a.png", 0);
     },
     CaptureFileStoreError::foreignArtifact},
    {"in another folder",
     [](const fs::path&) { return seededCapture(test::makeTempDir() / "a.png", 0); },
     CaptureFileStoreError::foreignArtifact},
    {"a movie",
     [](const fs::path& folder) {
         test::writeBytes(folder / "a.mp4", "movie");
         return CaptureArtifact(ArtifactID::generate(), urlOf(folder / "a.mp4"), mp4, 0, 1);
     },
     CaptureFileStoreError::foreignArtifact},
    {"last revision",
     [](const fs::path& folder) {
         return seededCapture(folder / "a.png", std::numeric_limits<std::uint64_t>::max());
     },
     CaptureFileStoreError::revisionExhausted},
    {"current file broken",
     [](const fs::path& folder) {
         test::writeBytes(folder / "a.png", "broken");
         return CaptureArtifact(ArtifactID::generate(), urlOf(folder / "a.png"), png, 0, 1);
     },
     ArtifactTransferError::contentTypeMismatch},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceRefusedTest, testing::ValuesIn(foreignCases), caseName);

// An edit 20 bytes short fails validation, so the old bytes stay and no other file is left in the
// folder.
TEST(ReplaceContents, AnEditThatFailsValidationKeepsTheOldBytesAndRevision) {
    const fs::path folder = test::makeTempDir();
    const CaptureArtifact artifact = seededCapture(folder / "Shot 00041.png", 3);
    const QByteArray before = test::readBytes(folder / "Shot 00041.png");
    const auto store = makeStore(folder, shot41());
    const auto replaced = store->replaceContents(
        artifact, CaptureFileStore::writeDataExclusively(before.chopped(20)));
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error(), CaptureStoreError(ArtifactTransferError::contentTypeMismatch));
    EXPECT_EQ(test::readBytes(folder / "Shot 00041.png"), before);
    EXPECT_EQ(folderNames(folder), std::set<std::string>{"Shot 00041.png"});
}

// --- Recordings -------------------------------------------------------------------------------

void makeAudioOnlyMovie(const fs::path& path) {
    // ffmpeg writes one second of sine tone as AAC with no video stream, a file the test expects
    // the movie check to refuse. If ffmpeg fails, the status is nonzero and the assert stops the
    // test.
    const int status = QProcess::execute(
        QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1",
                                   "-c:a", "aac", QString::fromStdString(path.string())});
    ASSERT_EQ(status, 0);
}

// Recordings under timestamp naming use the "Screen Recording" prefix. The copy must match the
// source byte for byte, and the source stays in place.
TEST(ImportRecording, CopiesThePlayableMovieAndLeavesTheSource) {
    const fs::path source = test::makeTempDir() / "take.mp4";
    test::makeSegment(source, {});
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, ExportNaming::timestamp());
    const auto imported = test::finish(store->importRecording(urlOf(source)));
    ASSERT_TRUE(imported) << describe(imported.error()).toStdString();
    EXPECT_EQ(nameOf(imported.value()), "Screen Recording 2024-03-07 at 14.05.09.mp4");
    EXPECT_TRUE(imported.value().contentType().isMp4());
    EXPECT_EQ(test::readBytes(folder / nameOf(imported.value())), test::readBytes(source));
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(folderNames(folder).size(), 1u);
}

TEST(Recordings, AMovieThatIsNotPlayableIsRefusedBeforeAnyNameIsReserved) {
    const fs::path temporaries = test::makeTempDir();
    // TMPDIR points to a new empty folder, so any temporary that the refused operations leave
    // behind would show up in it.
    qputenv("TMPDIR", QByteArray::fromStdString(temporaries.string()));
    const fs::path source = test::makeTempDir() / "sound.mp4";
    makeAudioOnlyMovie(source);
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    const auto imported = test::finish(store->importRecording(urlOf(source)));
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error(), CaptureStoreError(ArtifactTransferError::contentTypeMismatch));

    const auto saved = test::finish(store->saveRecording(test::readBytes(source)));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), CaptureStoreError(ArtifactTransferError::contentTypeMismatch));
    EXPECT_EQ(store->counter(), 0u);
    // The store folder may not have been created at all, and if it exists it must be empty.
    EXPECT_FALSE(fs::exists(folder) && !folderNames(folder).empty());
    EXPECT_TRUE(folderNames(temporaries).empty());
}

// Under counter naming the movie takes "Shot 00041.mp4" and holds the source's bytes unchanged.
TEST(SaveRecording, PublishesTheMovieBytes) {
    const fs::path source = test::makeTempDir() / "take.mp4";
    test::makeSegment(source, {});
    const fs::path folder = test::makeTempDir();
    const auto store = makeStore(folder, shot41());
    const auto saved = test::finish(store->saveRecording(test::readBytes(source)));
    ASSERT_TRUE(saved) << describe(saved.error()).toStdString();
    EXPECT_EQ(nameOf(saved.value()), "Shot 00041.mp4");
    EXPECT_EQ(test::readBytes(folder / "Shot 00041.mp4"), test::readBytes(source));
}

} // namespace
} // namespace vimble
