/*
 * Tests the descriptor-based file helpers in `vimble::files`. It covers whole transfers through a
 * pipe that keeps returning short or interrupted, reads with a size cap, repeated listing through
 * one folder descriptor, tree removal that leaves links unfollowed, and folder creation with
 * parents. It also checks that a reopened folder descriptor tracks the folder through a rename and
 * its removal. Each test works in its own folder from `test::makeTempDir`, and every descriptor it
 * opens is owned by a `UniqueFd`, which closes it.
 */
#include "Platform/Files/PlatformFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

namespace vimble::files {
namespace {

namespace fs = std::filesystem;

// Builds deterministic bytes by multiplying each index in 32-bit unsigned arithmetic, which wraps,
// and keeping the top byte: i = 0 gives 0 and i = 1 gives 158. Neighbouring bytes differ, so a
// lost, repeated or reordered chunk makes the final comparison fail.
QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((static_cast<unsigned>(i) * 2654435761u) >> 24);
    }
    return bytes;
}

// The result of `open` is wrapped as it is, so a failed open yields a `UniqueFd` holding -1.
UniqueFd openRead(const fs::path& path) {
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// A small pipe and a timer signal without SA_RESTART: writes and reads come back short or
// interrupted over and over, as on a busy descriptor.
TEST(PlatformFilesTest, ShortAndInterruptedTransfersStillMoveEveryByte) {
    int ends[2];
    // The write end gets a 4096-byte buffer, so the 4 MiB payload can only pass in many small
    // pieces. The `F_SETPIPE_SZ` result is not checked; if the kernel refuses it, the pipe keeps
    // its default size.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 4096);
    // The handler does nothing, and `sa_flags` stays zero with no `SA_RESTART`. Blocked reads and
    // writes therefore return early with `EINTR` or a partial count whenever the timer fires.
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    // The old disposition is kept so it can be put back after the transfer.
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    // Fires every 300 microseconds, starting 300 microseconds from now.
    const itimerval every{{0, 300}, {0, 300}};
    ::setitimer(ITIMER_REAL, &every, nullptr);

    // 4 MiB plus 17 bytes is no multiple of the pipe size, so the last piece is partial.
    const QByteArray data = pattern(4 * 1024 * 1024 + 17);
    // Starts as an error, so a writer thread that never stores its result makes the test fail
    // rather than pass.
    std::error_code written = std::make_error_code(std::errc::io_error);
    // Writing runs on its own thread because the pipe holds 4096 bytes and the reader must drain
    // it at the same time. Closing the write end afterwards gives the reader end of file.
    std::thread writer([&] {
        written = writeAll(writeEnd.get(), data);
        writeEnd.close();
    });
    // The cap equals the exact payload size, so reaching it is not an error.
    const auto read = readAll(readEnd.get(), data.size());
    writer.join();
    // The timer is stopped before the old handler returns; otherwise a late `SIGALRM` could meet
    // the default action, which ends the process.
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);

    EXPECT_FALSE(written) << written.message();
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_TRUE(read.value() == data);
}

TEST(PlatformFilesTest, ReadsStopAtTheirCap) {
    const fs::path file = test::makeTempDir("files") / "data";
    std::ofstream(file) << "0123456789";

    // Every call opens its own descriptor, so each read starts at offset 0. The temporary
    // `UniqueFd` lives until the end of the full expression, which covers the call.
    EXPECT_EQ(readAll(openRead(file).get(), 10).value(), "0123456789");
    // A cap of 9 on a 10-byte file is an error (`file_too_large`), not a truncated result. By
    // contrast, `readUpTo` returns the first 4 bytes for a cap of 4, and the whole file when the
    // cap is larger.
    const auto tooLong = readAll(openRead(file).get(), 9);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error(), std::errc::file_too_large);
    EXPECT_EQ(readUpTo(openRead(file).get(), 4).value(), "0123");
    EXPECT_EQ(readUpTo(openRead(file).get(), 40).value(), "0123456789");
    // An invalid descriptor yields an error rather than empty data.
    EXPECT_FALSE(readAll(-1, 10));
}

TEST(PlatformFilesTest, ListsAFolderFromItsStartWithoutTakingTheDescriptor) {
    const fs::path folder = test::makeTempDir("files");
    for (const char* name : {"a", "b", ".hidden"}) {
        std::ofstream(folder / name) << name;
    }
    fs::create_directory(folder / "sub");
    const UniqueFd fd = openFolder(QByteArray(folder.c_str()));
    // Listing twice through the same descriptor must return every name both times, so `listFolder`
    // has to start from the beginning and must not close or use up the descriptor. The hidden file
    // and the subfolder are included; `.` and `..` are not.
    for (int pass = 0; pass < 2; ++pass) {
        auto names = listFolder(fd.get());
        ASSERT_TRUE(names);
        // Entry order depends on the file system, so the names are sorted before comparing.
        std::sort(names.value().begin(), names.value().end());
        EXPECT_EQ(names.value(), (std::vector<QByteArray>{".hidden", "a", "b", "sub"}));
    }
    // The second argument limits the count: four entries with a limit of 2 give 2.
    EXPECT_EQ(listFolder(fd.get(), 2).value().size(), 2u);
}

TEST(PlatformFilesTest, RemoveTreeRemovesEverythingButNeverFollowsALink) {
    const fs::path outside = test::makeTempDir("outside");
    std::ofstream(outside / "keep") << "keep";
    const fs::path parent = test::makeTempDir("files");
    fs::create_directories(parent / "tree" / "deeper");
    std::ofstream(parent / "tree" / "file") << "x";
    std::ofstream(parent / "tree" / "deeper" / "file") << "y";
    fs::create_directory_symlink(outside, parent / "tree" / "link");
    fs::create_directory_symlink(outside, parent / "linked");
    const UniqueFd fd = openFolder(QByteArray(parent.c_str()));

    // `removeTree` takes a name relative to the folder descriptor. The link inside the tree is
    // removed as a link, so the file it points to survives.
    EXPECT_TRUE(removeTree(fd.get(), "tree"));
    // `symlink_status` is used so that a leftover link would still count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(parent / "tree")));
    EXPECT_FALSE(removeTree(fd.get(), "linked")) << "a link at the name is not a folder to empty";
    EXPECT_TRUE(fs::exists(outside / "keep"));
    // A name that does not exist counts as already removed.
    EXPECT_TRUE(removeTree(fd.get(), "missing"));
}

TEST(PlatformFilesTest, CreateFoldersMakesParentsAndRefusesAFileInTheWay) {
    const fs::path parent = test::makeTempDir("folders");
    const fs::path nested = parent / "Pictures" / "Screenshots ä";
    // Creates both missing levels, including a non-ASCII name; calling it again on an existing
    // folder also succeeds.
    EXPECT_TRUE(createFolders(QString::fromStdString(nested.string())));
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(createFolders(QString::fromStdString(nested.string()))) << "already there";

    std::ofstream(parent / "file") << "x";
    // A regular file in the path where a folder is needed gives an error, and its `error()` holds
    // a set `error_code`.
    const auto blocked = createFolders(QString::fromStdString((parent / "file" / "sub").string()));
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error());
}

} // namespace
} // namespace vimble::files

namespace vimble::files {
namespace {

// A folder that was renamed, replaced by a link and then removed while it was open: the
// descriptors follow it, and its path is where it really is, or none once it is gone.
TEST(PlatformFilesTest, AnOpenFolderIsFoundWhereverItWasMoved) {
    const fs::path parent = test::makeTempDir("files");
    fs::create_directories(parent / "made");
    const UniqueFd folder = openFolder(QByteArray::fromStdString(parent / "made"));
    ASSERT_TRUE(folder.isValid());
    // `reopenFolder` gives a separate open file description. `flock` locks belong to the
    // description, so a duplicate descriptor would share the lock and the second `flock` would
    // succeed.
    const UniqueFd own = reopenFolder(folder.get());
    ASSERT_TRUE(own.isValid());
    // Opened anew: a lock on one is not the other's.
    ASSERT_EQ(::flock(folder.get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_NE(::flock(own.get(), LOCK_EX | LOCK_NB), 0);

    // After the rename, a link is put at the old name pointing to `decoy`, so anything that
    // resolves the old path would land in `decoy`.
    fs::rename(parent / "made", parent / "moved");
    fs::create_directories(parent / "decoy");
    fs::create_directory_symlink(parent / "decoy", parent / "made");
    // `currentPath` finds the folder from the descriptor alone, so it reports the new name.
    const auto moved = currentPath(own.get());
    ASSERT_TRUE(moved.hasValue());
    EXPECT_EQ(moved.value(), QString::fromStdString(parent / "moved"));
    // `createExclusive` creates relative to the descriptor, so the file appears in the moved
    // folder and not through the link.
    EXPECT_TRUE(createExclusive(own.get(), "file").isValid());
    EXPECT_TRUE(fs::exists(parent / "moved" / "file"));
    EXPECT_FALSE(fs::exists(parent / "decoy" / "file"));

    // The folder is deleted while `own` still holds it open.
    fs::remove_all(parent / "moved");
    const auto gone = currentPath(own.get());
    ASSERT_FALSE(gone.hasValue());
    // Once the folder is gone, `currentPath` reports `no_such_file_or_directory`.
    EXPECT_EQ(gone.error(), std::errc::no_such_file_or_directory);
}

} // namespace
} // namespace vimble::files
