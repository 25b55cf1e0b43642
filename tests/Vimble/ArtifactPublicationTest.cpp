/*
 * Tests ArtifactPublication with a real CaptureFileStore writing into a temporary folder, real
 * preferences over in-memory defaults, and a real CaptureShelf whose panel and thumbnails do
 * nothing. The fixture's make() gives the publication a store factory that counts the stores it
 * makes and lets the test decide whether movies play. publishNow and publishMovie start the
 * publishing coroutine and spin the event loop until it returns, and succeeds then waits for the
 * separate write completion. The tests cover timestamp and numbered naming, when the next number
 * advances or is given back, refusal of the last number, the card picture, and moving a finished
 * movie by rename or by copy.
 */
#include "SessionFakes.h"
#include "support/EventLoopWait.h"

#include "Vimble/ArtifactPublication.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"
#include "VimbleShelf/CaptureShelf.h"
#include "VimbleShelf/ShelfThumbnailer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vimble {
namespace {

using test::waitUntil;

// Presenting that does nothing, so the shelf can add and remove cards without any window.
class QuietPanel final : public ShelfPresenting {
public:
    void present(QScreen*) override {}
    void place(QScreen*) override {}
    void dismiss() override {}
};

// Answers every request at once with a 2x2 grey image and an empty string.
class StillThumbnails final : public ShelfThumbnailing {
public:
    QCoro::Task<ShelfThumbnail> thumbnail(CaptureArtifact) override {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::gray);
        co_return ShelfThumbnail{image, QString()};
    }
};

// Shelf services with no screen under the mouse plus the panel and thumbnail classes above, so the
// shelf runs with no display.
ShelfServices quietShelf() {
    ShelfServices services;
    services.thumbnails = std::make_shared<StillThumbnails>();
    services.makePanel = [](CaptureShelf&) { return std::make_unique<QuietPanel>(); };
    services.screenUnderMouse = [] { return nullptr; };
    return services;
}

// A 40x20 fully transparent image with one red line on row 10, from x=10 to x=29. Pixel (0,0)
// therefore stays transparent and shows whether the card was flattened.
QImage transparentImage() {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int x = 10; x < 30; ++x) {
        image.setPixelColor(x, 10, Qt::red);
    }
    return image;
}

// A file that passes the store's MPEG-4 signature check; the play check is the test's.
void writeMovie(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The twelve header bytes carry an explicit length because they begin with zero bytes that
    // would otherwise end the literal. 500 filler bytes follow.
    file.write(QByteArray("\0\0\0\x18"
                          "ftypisom",
                          12) +
               QByteArray(500, 'm'));
}

class PublicationTest : public testing::Test {
protected:
    // Members are built in declaration order, so the folder exists before the lease points at it
    // and persistence before preferences. The shelf's edit callback ignores every request.
    PublicationTest()
        : persistence(defaults)
        , preferences(persistence, nullptr)
        , shelf([](ShelfEditRequest) {}, quietShelf())
        , lease(std::make_shared<test::FakeLease>(QUrl::fromLocalFile(folder.path()))) {}

    // Replaces any previous publication. The factory makes a new CaptureFileStore on each call and
    // counts it in storesMade. Each store's movie check reads moviesPlay when it runs, so a test
    // may still change that after make().
    ArtifactPublication& make(ArtifactPublication::ThumbnailMaker thumbnails = {}) {
        publication = std::make_unique<ArtifactPublication>(
            preferences, shelf,
            [this](const QUrl& url, ExportNaming naming) {
                auto store = std::make_shared<CaptureFileStore>(url, std::move(naming));
                store->setMovieCheck([this](const QString&) { return moviesPlay; });
                ++storesMade;
                return store;
            },
            std::move(thumbnails));
        return *publication;
    }

    // Publishes and waits for the completion; false when it failed.
    Result<ArtifactPublishing::WriteCompletion, CaptureStoreError> publishNow(const QImage& image) {
        std::optional<Result<ArtifactPublishing::WriteCompletion, CaptureStoreError>> outcome;
        auto run = [&]() -> QCoro::Task<> {
            outcome.emplace(co_await publication->publish(image, lease, 1));
        };
        startTask(std::move(run));
        // The outcome arrives when publish returns, which can be before the file is on disk; the
        // write itself goes on behind the returned completion.
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        return *outcome;
    }

    // Waits until the completion has finished. It then awaits result() in a second short coroutine
    // and returns true when the write succeeded.
    static bool succeeds(const ArtifactPublishing::WriteCompletion& completion) {
        EXPECT_TRUE(waitUntil([&] { return completion.isFinished(); }));
        bool ok = false;
        auto check = [&]() -> QCoro::Task<> {
            const Result<void, CaptureStoreError> written = co_await completion.result();
            ok = written.hasValue();
        };
        auto checked = startTask(std::move(check));
        EXPECT_TRUE(waitUntil([&] { return checked.isFinished(); }));
        return ok;
    }

    Result<void, CaptureStoreError> publishMovie(const QString& path) {
        std::optional<Result<void, CaptureStoreError>> outcome;
        auto run = [&]() -> QCoro::Task<> {
            outcome.emplace(
                co_await publication->publishRecording(QUrl::fromLocalFile(path), lease));
        };
        startTask(std::move(run));
        EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        return *outcome;
    }

    QStringList files() const {
        // Hidden files are listed too, so a leftover provisional movie whose name starts with a
        // dot is counted.
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir folder;
    InMemoryUserDefaults defaults;
    UserDefaultsPreferencesPersistence persistence;
    PreferencesStore preferences;
    CaptureShelf shelf;
    std::shared_ptr<const FileAccessLease> lease;
    std::unique_ptr<ArtifactPublication> publication;
    int storesMade = 0;
    bool moviesPlay = true;
};

// Without numbering the file takes a name beginning with the timestamp word. The next number is
// neither changed nor announced.
TEST_F(PublicationTest, TimestampNamesLeaveTheNumberAlone) {
    preferences.setNextNumber(5);
    int changes = 0;
    QObject::connect(&preferences, &PreferencesStore::nextNumberChanged, &shelf,
                     [&] { ++changes; });
    make();
    auto published = publishNow(transparentImage());
    ASSERT_TRUE(published);
    EXPECT_TRUE(succeeds(published.value()));
    ASSERT_EQ(files().size(), 1);
    EXPECT_TRUE(files().front().startsWith("Screenshot ")) << files().front().toStdString();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(preferences.nextNumber(), 5u);
}

// With numbering on, number 7 gives 00007.png. The slot records whether that file already existed
// when the number moved to 8. It must not have, so the number advances before the write.
TEST_F(PublicationTest, NumberedStillTakesTheNumberAndAdvancesItBeforeTheWrite) {
    preferences.setNumbered(true);
    preferences.setNextNumber(7);
    preferences.setFormat(ImageFormat::png);
    std::optional<bool> fileExistedAtAdvance;
    QObject::connect(&preferences, &PreferencesStore::nextNumberChanged, &shelf,
                     [&] { fileExistedAtAdvance = QFile::exists(folder.filePath("00007.png")); });
    make();
    auto published = publishNow(transparentImage());
    ASSERT_TRUE(published);
    EXPECT_EQ(preferences.nextNumber(), 8u);
    EXPECT_EQ(fileExistedAtAdvance, false);
    // The card is up while the file is written.
    ASSERT_EQ(shelf.items().size(), 1u);
    EXPECT_EQ(shelf.items().front().artifact.fileName(), "00007.png");
    EXPECT_TRUE(succeeds(published.value()));
    EXPECT_EQ(files(), QStringList{"00007.png"});
}

// Two publishes back to back each get their own store and the consecutive numbers 7 and 8, leaving
// 9. The prefix ../shot comes out as "shot " before the number, so both files land inside the
// folder.
TEST_F(PublicationTest, QuickStillsTakeConsecutiveNumbersEachWithItsOwnStore) {
    preferences.setNumbered(true);
    preferences.setNextNumber(7);
    preferences.setPrefix(QStringLiteral("../shot"));
    preferences.setFormat(ImageFormat::png);
    make();
    std::vector<Result<ArtifactPublishing::WriteCompletion, CaptureStoreError>> outcomes;
    auto twice = [&]() -> QCoro::Task<> {
        outcomes.push_back(co_await publication->publish(transparentImage(), lease, 1));
        outcomes.push_back(co_await publication->publish(transparentImage(), lease, 1));
    };
    startTask(std::move(twice));
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 2; }));
    ASSERT_TRUE(outcomes[0] && outcomes[1]);
    EXPECT_TRUE(succeeds(outcomes[0].value()));
    EXPECT_TRUE(succeeds(outcomes[1].value()));
    EXPECT_EQ(files(), (QStringList{"shot 00007.png", "shot 00008.png"}));
    EXPECT_EQ(preferences.nextNumber(), 9u);
    EXPECT_EQ(storesMade, 2);
}

// A failed write gives the number back only if it still holds the value this capture set. The
// untouched run moves 8 back to 7. In the other run a later capture moved it from 8 to 30, and 30
// stays.
TEST_F(PublicationTest, FailedWriteTakesTheNumberBackOnlyWhileItIsStillThere) {
    preferences.setNumbered(true);
    make();
    for (const bool advancedMeanwhile : {false, true}) {
        SCOPED_TRACE(advancedMeanwhile ? "advanced meanwhile" : "untouched");
        preferences.setNextNumber(7);
        QObject context;
        // The slot is tied to a context living for one loop iteration, so it is disconnected
        // before the next run.
        QObject::connect(&preferences, &PreferencesStore::nextNumberChanged, &context,
                         [&](quint64 number) {
                             // A later capture advancing the number right after this one did.
                             if (advancedMeanwhile && number == 8) {
                                 preferences.setNextNumber(30);
                             }
                         });
        // A null image reserves its name but cannot be encoded.
        auto published = publishNow(QImage());
        ASSERT_TRUE(published);
        EXPECT_FALSE(succeeds(published.value()));
        EXPECT_EQ(preferences.nextNumber(), advancedMeanwhile ? 30u : 7u);
        EXPECT_EQ(files(), QStringList());
        // The card shown for the failed capture is taken off the shelf again.
        EXPECT_TRUE(shelf.items().empty());
    }
}

// At the largest 64-bit value the number cannot advance, so publish fails at once: no file, no
// card, and the number unchanged.
TEST_F(PublicationTest, LastNumberIsRefusedBeforeAnythingIsWritten) {
    preferences.setNumbered(true);
    preferences.setNextNumber(std::numeric_limits<std::uint64_t>::max());
    make();
    auto published = publishNow(transparentImage());
    EXPECT_FALSE(published);
    EXPECT_EQ(preferences.nextNumber(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(files(), QStringList());
    EXPECT_TRUE(shelf.items().empty());
}

// Only for JPEG, which stores no alpha, does the transparent corner show as opaque white on the
// card; PNG keeps alpha 0.
TEST_F(PublicationTest, CardPictureIsFlattenedOnWhiteOnlyForJpeg) {
    make();
    for (const ImageFormat format : {ImageFormat::jpeg, ImageFormat::png}) {
        SCOPED_TRACE(rawValue(format).toStdString());
        preferences.setFormat(format);
        auto published = publishNow(transparentImage());
        ASSERT_TRUE(published);
        // back() is this iteration's card, because the earlier capture's card stays on the shelf.
        const QImage card = shelf.items().back().thumbnail.image;
        ASSERT_FALSE(card.isNull());
        const QColor corner = card.pixelColor(0, 0);
        if (format == ImageFormat::jpeg) {
            EXPECT_EQ(corner.alpha(), 255);
            EXPECT_EQ(corner.rgb(), QColor(Qt::white).rgb());
        } else {
            EXPECT_EQ(corner.alpha(), 0);
        }
        EXPECT_TRUE(succeeds(published.value()));
    }
}

// When the thumbnail maker yields no image, the card appears only after the write, already naming
// the written file and with no writing state.
TEST_F(PublicationTest, WithoutAPictureTheCardFollowsTheWrite) {
    make([](const QImage&, bool) { return std::optional<QImage>(); });
    auto published = publishNow(transparentImage());
    ASSERT_TRUE(published);
    EXPECT_TRUE(succeeds(published.value()));
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 1; }));
    EXPECT_EQ(shelf.items().front().artifact.fileName(), files().front());
    EXPECT_FALSE(shelf.items().front().writing.has_value());
}

// A provisional movie inside the target folder is renamed, not copied. The inode is the same
// before and after, only one file remains, and the number advances from 7 to 8.
TEST_F(PublicationTest, MovieTakesItsNameByRenameLeavingOneFile) {
    preferences.setNumbered(true);
    preferences.setNextNumber(7);
    make();
    const QString provisional = folder.filePath(".recording-provisional.mp4");
    writeMovie(provisional);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(provisional).constData(), &before), 0);

    ASSERT_TRUE(publishMovie(provisional));
    EXPECT_EQ(files(), QStringList{"00007.mp4"});
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.filePath("00007.mp4")).constData(), &after), 0);
    // The same file under its new name, not a copy.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(preferences.nextNumber(), 8u);
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 1; }));
    EXPECT_EQ(shelf.items().front().artifact.fileName(), "00007.mp4");
}

// Needs a second temporary directory on a different device from the folder, compared by st_dev,
// and skips otherwise. Across devices the movie is copied and its source removed. Without
// numbering it takes a timestamp name.
TEST_F(PublicationTest, MovieOnAnotherFileSystemIsCopiedThenRemoved) {
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/vimble-test-XXXXXX"));
    struct stat shm {};
    struct stat here {};
    if (!elsewhere.isValid() ||
        ::stat(QFile::encodeName(elsewhere.path()).constData(), &shm) != 0 ||
        ::stat(QFile::encodeName(folder.path()).constData(), &here) != 0 ||
        shm.st_dev == here.st_dev) {
        GTEST_SKIP() << "no second file system at hand";
    }
    make();
    const QString provisional = elsewhere.filePath("take.mp4");
    writeMovie(provisional);
    ASSERT_TRUE(publishMovie(provisional));
    EXPECT_FALSE(QFile::exists(provisional));
    ASSERT_EQ(files().size(), 1);
    EXPECT_TRUE(files().front().startsWith("Screen Recording ")) << files().front().toStdString();
}

// When the store's movie check says the file does not play, publishing fails. The provisional file
// stays as the only file, the number stays 7 and no card appears.
TEST_F(PublicationTest, UnplayableMovieStaysWithTheNumberUnchanged) {
    preferences.setNumbered(true);
    preferences.setNextNumber(7);
    moviesPlay = false;
    make();
    const QString provisional = folder.filePath(".recording-provisional.mp4");
    writeMovie(provisional);
    EXPECT_FALSE(publishMovie(provisional));
    EXPECT_EQ(files(), QStringList{".recording-provisional.mp4"});
    EXPECT_EQ(preferences.nextNumber(), 7u);
    EXPECT_TRUE(shelf.items().empty());
}

} // namespace
} // namespace vimble
