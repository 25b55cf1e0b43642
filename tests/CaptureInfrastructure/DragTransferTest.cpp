/*
 * Exercises the drag side of artifact transfer. ArtifactTransfer::dragFile copies a capture into a
 * private hidden folder beside it, TransferSnapshot does the byte copy, and DragRemovalScheduler
 * deletes handed-out copies after a delay or leaves them to the stale-file sweep. The Removals
 * fixture pairs the scheduler with a manual executor and a fake clock. A test drains the executor
 * to let queued work run and advances the clock to fire delayed removals. Captures are movie files
 * written into fresh temporary folders; results are judged by listing folders, reading bytes and
 * checking permission bits.
 */
#include "CaptureInfrastructure/DragTransfer.h"
#include "CaptureInfrastructure/StaleFileSweep.h"
#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Async/TaskHandle.h"

#include "ImageFixtures.h"
#include "StoreFixtures.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QUuid>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <latch>
#include <thread>

#include <sys/stat.h>

namespace vimble {
namespace {

namespace fs = std::filesystem;

// A lease that only reports the folder it was built for; a drag given a lease for some other
// folder fails (see LeaseForAnotherFolderFailsWithoutAFolder).
class FolderLease : public FileAccessLease {
public:
    explicit FolderLease(const fs::path& folder)
        : m_url(QUrl::fromLocalFile(QString::fromStdString(folder.string()))) {}
    [[nodiscard]] QUrl url() const override { return m_url; }

private:
    QUrl m_url;
};

// A movie header followed by a pattern: valid to the drag side, and longer than three chunks.
QByteArray movieBytes() {
    // The explicit length of 12 is needed because the literal starts with zero bytes, which would
    // otherwise end the string at once.
    QByteArray bytes("\0\0\0\x20"
                     "ftypisom",
                     12);
    bytes.reserve(3 * 1'048'576 + 1000);
    // Appends a varying byte pattern until the buffer holds 3 * 1,048,576 + 1000 = 3,146,728
    // bytes, so a lost or misordered chunk changes the contents the tests compare.
    for (int i = 0; bytes.size() < 3 * 1'048'576 + 1000; ++i) {
        bytes.append(static_cast<char>((static_cast<std::uint32_t>(i) * 7919U) >> 3));
    }
    return bytes;
}

struct Capture {
    fs::path folder;
    fs::path file;
    CaptureArtifact artifact;
};

Capture makeCapture(const QByteArray& bytes = movieBytes()) {
    const fs::path folder = test::makeTempDir("captures");
    const fs::path file = folder / "Screen Recording 1.mp4";
    QFile out(QString::fromStdString(file.string()));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    // The artifact points at the written file with revision 3 and pixel scale 2, values a later
    // test checks are carried onto the copy's artifact.
    return {folder, file,
            CaptureArtifact(ArtifactID::generate(),
                            QUrl::fromLocalFile(QString::fromStdString(file.string())),
                            ArtifactContentType::mp4(), 3, 2)};
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted so that comparisons do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray contents(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

mode_t modeOf(const fs::path& path) {
    // lstat reports a link's own mode rather than its target's; if it fails, the zeroed struct
    // gives mode 0. The mask keeps the permission, set-id and sticky bits.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Removals wait on a fake clock that only the test moves. Ending it shuts the scheduler down and
// lets the ended sleeps finish, as the application's event loop would.
struct Removals {
    // The scheduler sits in an optional so it can be built after the executor and clock it uses,
    // and destroyed before the executor drains.
    Removals() { scheduler.emplace(clock, executor); }
    ~Removals() {
        scheduler.reset();
        executor.runUntilIdle();
    }
    Removals(const Removals&) = delete;
    Removals& operator=(const Removals&) = delete;

    ManualExecutor executor;
    // Declared after executor because the clock is built on it.
    FakeContinuousClock clock{executor};
    std::optional<DragRemovalScheduler> scheduler;
};

std::shared_ptr<ArtifactDragFile> dragged(const Capture& capture, DragRemovalScheduler& removals,
                                          const ArtifactTransfer::DragOptions& options = {}) {
    auto result = ArtifactTransfer::dragFile(
        capture.artifact, std::make_shared<FolderLease>(capture.folder), removals, {}, options);
    // Records a failure and returns null; callers follow with ASSERT_NE.
    if (!result) {
        ADD_FAILURE() << "no drag file";
        return nullptr;
    }
    return result.value();
}

// Polls the condition for up to five seconds of real time, draining the executor between checks,
// for work a single drain may not finish. Returns false on timeout.
bool eventually(ManualExecutor& executor, const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        executor.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ArtifactTransferError transferError(const TransferFailure& failure) {
    const auto* error = std::get_if<ArtifactTransferError>(&failure);
    // Any other failure, such as a cancellation, is reported as snapshotFailed.
    return error ? *error : ArtifactTransferError::snapshotFailed;
}

TEST(DragTransferTest, CopyIsPrivateAndByteIdenticalInAMarkedHiddenFolder) {
    const Capture capture = makeCapture();
    Removals removals;
    auto file = dragged(capture, *removals.scheduler);
    ASSERT_NE(file, nullptr);
    const fs::path copy = file->url().toLocalFile().toStdString();
    const fs::path folder = copy.parent_path();

    EXPECT_EQ(folder.parent_path(), capture.folder);
    // The drag folder's name must be a dot-hidden .vimble-drag- prefix followed by an upper-case
    // UUID.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\.vimble-drag-[0-9A-F]{8}(-[0-9A-F]{4}){3}-"
                                                  "[0-9A-F]{12}$"))
                    .match(QString::fromStdString(folder.filename().string()))
                    .hasMatch())
        << folder.filename();
    EXPECT_EQ(copy.filename(), capture.file.filename());
    // Besides the copy, the folder holds only the .owner marker, whose text staleDragFolder copies
    // to mimic a real leftover.
    EXPECT_EQ(entries(folder), (std::vector<std::string>{".owner", copy.filename().string()}));
    EXPECT_EQ(contents(copy), contents(capture.file));
    EXPECT_EQ(contents(folder / ".owner"), QByteArray("Vimble transient export v1\n"));
    // Owner-only permissions: 0700 on the folder, 0600 on both files.
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(copy), 0600u);
    EXPECT_EQ(modeOf(folder / ".owner"), 0600u);

    file->discard();
    file.reset();
    EXPECT_FALSE(fs::exists(folder)) << "a discarded drag goes at once";
    EXPECT_TRUE(fs::exists(capture.file));
}

TEST(DragTransferTest, HandedOutCopyStaysUntilItsDelay) {
    const Capture capture = makeCapture();
    Removals removals;
    auto file = dragged(capture, *removals.scheduler);
    ASSERT_NE(file, nullptr);
    const fs::path folder = fs::path(file->url().toLocalFile().toStdString()).parent_path();
    file.reset();
    // Dropping the last reference hands the copy to the scheduler; draining lets it queue a
    // delayed removal.
    removals.executor.runUntilIdle();
    EXPECT_EQ(removals.scheduler->pendingCount(), 1);

    // After 599 seconds the folder is still there; the 600th second removes it, so the delay is
    // exactly ten minutes of the fake clock.
    removals.clock.advance(std::chrono::seconds(599));
    EXPECT_TRUE(fs::exists(folder)) << "the receiver may still read the copy";
    removals.clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(removals.scheduler->pendingCount(), 0);
}

TEST(DragTransferTest, ShutdownEndsPendingRemovalsAndLeavesTheFolderToTheSweep) {
    const Capture capture = makeCapture();
    fs::path folder;
    {
        Removals removals;
        auto file = dragged(capture, *removals.scheduler);
        ASSERT_NE(file, nullptr);
        folder = fs::path(file->url().toLocalFile().toStdString()).parent_path();
        file.reset();
        removals.executor.runUntilIdle();
        // Exactly one sleep is waiting on the fake clock when the fixture ends.
        ASSERT_EQ(removals.clock.sleeperCount(), 1u);
    }
    // Destroying the scheduler ended the sleep without deleting anything, so the folder stays.
    EXPECT_TRUE(fs::exists(folder));

    // A drag file released after its scheduler is gone leaves its copy to the sweep too.
    std::shared_ptr<ArtifactDragFile> late;
    {
        Removals removals;
        late = dragged(capture, *removals.scheduler);
        ASSERT_NE(late, nullptr);
    }
    // late outlives its Removals; its URL can still be read, and releasing it deletes nothing.
    const fs::path lateFolder = fs::path(late->url().toLocalFile().toStdString()).parent_path();
    late.reset();
    EXPECT_TRUE(fs::exists(lateFolder));
}

// At the end of a run the event loop turns no more: the removals' sleeps end before it stops.
TEST(DragTransferTest, StoppingEndsPendingRemovalsWhileTheLoopTurnsAndLeavesTheFolderToTheSweep) {
    const Capture capture = makeCapture();
    Removals removals;
    auto file = dragged(capture, *removals.scheduler);
    ASSERT_NE(file, nullptr);
    const fs::path folder = fs::path(file->url().toLocalFile().toStdString()).parent_path();
    file.reset();
    removals.executor.runUntilIdle();
    ASSERT_EQ(removals.clock.sleeperCount(), 1u);

    auto stop = [&removals]() -> QCoro::Task<> { co_await removals.scheduler->stop(); };
    // stop() is awaited inside a task on the same executor, so one drain must finish it.
    const TaskHandle<> stopping = startTask(std::move(stop), removals.executor);
    removals.executor.runUntilIdle();
    EXPECT_TRUE(stopping.isFinished());
    EXPECT_EQ(removals.scheduler->pendingCount(), 0);
    EXPECT_EQ(removals.clock.sleeperCount(), 0u);
    // Stopping cancels the pending removal rather than running it early.
    EXPECT_TRUE(fs::exists(folder));
}

// A drag folder that a crash left behind two days ago.
fs::path staleDragFolder(const fs::path& captureFolder) {
    // Named like a real drag folder, with an upper-case UUID and the same .owner text.
    const fs::path stale =
        captureFolder /
        (".vimble-drag-" +
         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
    fs::create_directory(stale);
    test::writeBytes(stale / ".owner", "Vimble transient export v1\n");
    // Two days in seconds: 2 * 86,400 = 172,800 seconds before now.
    const qint64 twoDaysAgo = QDateTime::currentSecsSinceEpoch() - 2 * 86'400;
    test::setModified(stale / ".owner", twoDaysAgo);
    // The folder's time is set last, because writing .owner into it moved the folder's
    // modification time to now.
    test::setModified(stale, twoDaysAgo);
    return stale;
}

TEST(DragTransferTest, LeftoverDragFoldersGoBeforeANewDragAndWithTheReaper) {
    const Capture capture = makeCapture();
    const fs::path beforeDrag = staleDragFolder(capture.folder);
    Removals removals;
    auto file = dragged(capture, *removals.scheduler);
    ASSERT_NE(file, nullptr);
    // Starting a drag clears the older leftover from the same folder.
    EXPECT_FALSE(fs::exists(beforeDrag));
    file->discard();
    file.reset();

    const fs::path atStart = staleDragFolder(capture.folder);
    // A leftover made after that drag is removed by the start-up sweep. The results are polled
    // with eventually because one call does not finish the sweep.
    removals.scheduler->sweepAtStart(std::make_shared<FolderLease>(capture.folder));
    EXPECT_TRUE(eventually(removals.executor, [&] { return !fs::exists(atStart); }));
    EXPECT_TRUE(
        eventually(removals.executor, [&] { return removals.scheduler->pendingCount() == 0; }));
    // Neither sweep touches the capture itself.
    EXPECT_TRUE(fs::exists(capture.file));
}

TEST(DragTransferTest, LeaseForAnotherFolderFailsWithoutAFolder) {
    const Capture capture = makeCapture();
    Removals removals;
    const auto result = ArtifactTransfer::dragFile(
        capture.artifact, std::make_shared<FolderLease>(test::makeTempDir("other")),
        *removals.scheduler);
    // The lease names a different folder, so the drag fails as snapshotFailed and nothing is
    // created beside the capture.
    ASSERT_FALSE(result);
    EXPECT_EQ(transferError(result.error()), ArtifactTransferError::snapshotFailed);
    EXPECT_EQ(entries(capture.folder), std::vector<std::string>{"Screen Recording 1.mp4"});
}

TEST(DragTransferTest, InvalidCaptureFailsWithoutAFolder) {
    // Twelve bytes whose box type differs from the movie header's. The content check fails before
    // any folder is made, so no lease is needed.
    const Capture capture = makeCapture(QByteArray("\0\0\0\x20"
                                                   "moovisom",
                                                   12));
    Removals removals;
    const auto result = ArtifactTransfer::dragFile(capture.artifact, nullptr, *removals.scheduler);
    ASSERT_FALSE(result);
    EXPECT_EQ(transferError(result.error()), ArtifactTransferError::contentTypeMismatch);
    EXPECT_EQ(entries(capture.folder).size(), 1u);
}

TEST(DragTransferTest, CancelledCopyLeavesNothing) {
    const Capture capture = makeCapture();
    CancellationSource stop;
    // Cancelled before the call: dragFile must return TransferCancelled without creating a folder.
    stop.cancel();
    Removals removals;
    const auto result =
        ArtifactTransfer::dragFile(capture.artifact, nullptr, *removals.scheduler, stop.token());
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<TransferCancelled>(result.error()));
    EXPECT_EQ(entries(capture.folder).size(), 1u);

    // Cancelled between chunks of the byte copy.
    auto made = TransferSnapshot::create(
        capture.artifact, false, QString::fromStdString(capture.folder.string()),
        [](const QString& directory, double) { ArtifactTransfer::removeDragFolder(directory); });
    auto snapshot = std::move(made).value();
    const fs::path folder = snapshot->directory().toStdString();
    // create has already made the folder and its marker. prepare, given the cancelled token, must
    // stop without leaving part of the copy.
    const auto prepared = snapshot->prepare(stop.token());
    ASSERT_FALSE(prepared);
    EXPECT_TRUE(std::holds_alternative<TransferCancelled>(prepared.error()));
    EXPECT_EQ(entries(folder), std::vector<std::string>{".owner"}) << "no partial copy";
    snapshot.reset();
    // Releasing the snapshot ran the cleanup, leaving only the capture.
    EXPECT_EQ(entries(capture.folder).size(), 1u);
}

TEST(DragTransferTest, ConcurrentPreparationsCopyOnce) {
    const Capture capture = makeCapture();
    int cleanups = 0;
    auto snapshot = TransferSnapshot::create(capture.artifact, false,
                                             QString::fromStdString(capture.folder.string()),
                                             [&cleanups](const QString& directory, double) {
                                                 ++cleanups;
                                                 ArtifactTransfer::removeDragFolder(directory);
                                             })
                        .value();
    // The latch releases both threads together so that their prepare calls overlap.
    std::latch start(2);
    std::optional<Result<void, TransferFailure>> outcomes[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
            start.arrive_and_wait();
            outcomes[i] = snapshot->prepare();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(outcomes[0].has_value() && outcomes[0]->hasValue());
    EXPECT_TRUE(outcomes[1].has_value() && outcomes[1]->hasValue());
    EXPECT_EQ(contents(snapshot->artifact().url().toLocalFile().toStdString()),
              contents(capture.file));
    snapshot.reset();
    // Both calls succeed and the copy matches the source, yet the cleanup runs only once, when the
    // snapshot goes.
    EXPECT_EQ(cleanups, 1);
}

TEST(DragTransferTest, WithoutAFolderTheCopyLivesUnmarkedInTheTemporaryFolder) {
    const Capture capture = makeCapture();
    // No folder given: the copy goes into Qt's temporary folder, under a name without the leading
    // dot and with no .owner marker.
    auto snapshot = TransferSnapshot::create(capture.artifact, true, std::nullopt,
                                             [](const QString& directory, double) {
                                                 ArtifactTransfer::removeDragFolder(directory);
                                             })
                        .value();
    ASSERT_TRUE(snapshot->prepare());
    const fs::path folder = snapshot->directory().toStdString();
    EXPECT_EQ(folder.parent_path(), fs::path(QDir::tempPath().toStdString()));
    EXPECT_TRUE(folder.filename().string().starts_with("vimble-drag-"));
    EXPECT_EQ(entries(folder), std::vector<std::string>{capture.file.filename().string()});
    // The copy's artifact keeps the pixel scale 2 and revision 3 set by makeCapture.
    EXPECT_EQ(snapshot->artifact().pixelScale(), 2);
    EXPECT_EQ(snapshot->artifact().revision(), 3u);
    snapshot.reset();
    EXPECT_FALSE(fs::exists(folder));
}

TEST(DragTransferTest, RemovalNeverFollowsALinkedFolder) {
    const fs::path outside = test::makeTempDir("outside");
    QFile(QString::fromStdString((outside / "keep").string())).open(QIODevice::WriteOnly);
    const fs::path parent = test::makeTempDir("captures");
    // The drag-named entry is a link to a folder outside; removing it must leave the target's file
    // in place.
    fs::create_directory_symlink(outside, parent / ".vimble-drag-link");
    ArtifactTransfer::removeDragFolder(
        QString::fromStdString((parent / ".vimble-drag-link").string()));
    EXPECT_TRUE(fs::exists(outside / "keep"));
}

// The chosen save folder may itself be a link; drag folders inside it must still go.
TEST(DragTransferTest, DragFoldersGoWhenTheSaveFolderIsALink) {
    const Capture real = makeCapture();
    const fs::path linked = test::makeTempDir("linked") / "Screenshots";
    fs::create_directory_symlink(real.folder, linked);
    const QString linkedFile = QString::fromStdString((linked / real.file.filename()).string());
    // The same artifact id and content type, but reached through the link, with revision 0 and
    // scale 1.
    const Capture capture{linked, linked / real.file.filename(),
                          CaptureArtifact(real.artifact.id(), QUrl::fromLocalFile(linkedFile),
                                          real.artifact.contentType(), 0, 1)};

    Removals removals;
    auto file = dragged(capture, *removals.scheduler);
    ASSERT_NE(file, nullptr);
    file->discard();
    file.reset();
    EXPECT_EQ(entries(real.folder), std::vector<std::string>{real.file.filename().string()})
        << "a discarded drag goes at once";

    const fs::path stale = staleDragFolder(real.folder);
    // Sweeping through the linked path must still find the two-day-old folder inside the real one
    // and report only its name.
    const QStringList removed = sweepStaleFiles(
        QUrl::fromLocalFile(QString::fromStdString(linked.string())), QDateTime::currentDateTime());
    EXPECT_EQ(removed, QStringList{QString::fromStdString(stale.filename().string())});
    EXPECT_FALSE(fs::exists(stale));
}

} // namespace
} // namespace vimble
