/*
 * Runs one files:: call per case (openAt, removeAt, renameAt or createFolderAt) against a new
 * folder opened as a descriptor. On failure, the reported code must be the errno value in the
 * generic category, and errno must still hold it afterwards. A per-case check then inspects what
 * the call left in the folder. opening wraps openAt and also requires close-on-exec on every
 * descriptor it returns.
 */
#include "Platform/Files/PlatformFiles.h"

#include "support/FileContents.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace vimble::test {
namespace {

namespace fs = std::filesystem;

template <class T>
std::error_code errorOf(const Result<T, std::error_code>& result) {
    // Success maps to an empty code, whose value 0 is the expected number for the cases that
    // succeed.
    return result ? std::error_code() : result.error();
}

// Opens, and a descriptor that was opened must not outlive an exec whatever the flags asked.
std::function<std::error_code(int)> opening(const char* name, int flags, mode_t mode = 0) {
    // The name and flags are captured by copy, because the step runs long after opening returns.
    // The names passed are string literals.
    return [=](int dirFd) {
        const auto fd = files::openAt(dirFd, name, flags, mode);
        if (fd) {
            EXPECT_TRUE(::fcntl(fd.value().get(), F_GETFD) & FD_CLOEXEC);
        }
        return errorOf(fd);
    };
}

// One step in a folder holding "file" ("ours"), "other" ("theirs"), "link" (to "file"), "folder"
// and "pipe"; `after` looks at the folder when the step is done.
struct StepCase {
    const char* name;
    std::function<std::error_code(int)> step;
    int expected;
    // By default, a case checks nothing afterwards.
    std::function<void(const fs::path&)> after = [](const fs::path&) {};
};

// Some expectations rest on the flags. O_NOFOLLOW on a link gives ELOOP. O_NONBLOCK lets a
// read-only open of a pipe with no writer return at once instead of blocking. The created file's
// and folder's permissions must equal the requested 0600 and 0700 exactly.
const StepCase kSteps[] = {
    {"open a file", opening("file", O_RDONLY), 0},
    {"open follows no link", opening("link", O_RDONLY | O_NOFOLLOW), ELOOP},
    {"open a missing name", opening("missing", O_RDONLY), ENOENT},
    {"open a pipe without a writer", opening("pipe", O_RDONLY | O_NONBLOCK), 0},
    {"open a folder to write", opening("folder", O_WRONLY), EISDIR},
    {"create with a mode", opening("new", O_WRONLY | O_CREAT | O_EXCL, 0600), 0,
     [](const fs::path& folder) {
         EXPECT_EQ(fs::status(folder / "new").permissions(),
                   fs::perms::owner_read | fs::perms::owner_write);
     }},
    {"remove a link, not what it points at",
     [](int dirFd) { return errorOf(files::removeAt(dirFd, "link")); }, 0,
     [](const fs::path& folder) {
         EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link")));
         EXPECT_EQ(fileContents(folder / "file"), "ours");
     }},
    {"remove a missing name", [](int dirFd) { return errorOf(files::removeAt(dirFd, "missing")); },
     ENOENT},
    {"remove a folder", [](int dirFd) { return errorOf(files::removeAt(dirFd, "folder")); },
     EISDIR},
    {"rename replaces",
     [](int dirFd) { return errorOf(files::renameAt(dirFd, "other", dirFd, "file")); }, 0,
     [](const fs::path& folder) {
         EXPECT_EQ(fileContents(folder / "file"), "theirs");
         EXPECT_FALSE(fs::exists(folder / "other"));
     }},
    {"rename a missing name",
     [](int dirFd) { return errorOf(files::renameAt(dirFd, "missing", dirFd, "file")); }, ENOENT},
    {"rename a file over a folder",
     [](int dirFd) { return errorOf(files::renameAt(dirFd, "file", dirFd, "folder")); }, EISDIR},
    {"make a folder", [](int dirFd) { return errorOf(files::createFolderAt(dirFd, "new", 0700)); },
     0,
     [](const fs::path& folder) {
         EXPECT_EQ(fs::status(folder / "new").permissions(), fs::perms::owner_all);
     }},
    {"make a folder where a link is",
     [](int dirFd) { return errorOf(files::createFolderAt(dirFd, "link")); }, EEXIST,
     [](const fs::path& folder) { EXPECT_TRUE(fs::is_symlink(folder / "link")); }},
};

class FileSteps : public testing::TestWithParam<StepCase> {};

// The error is the call's own: errno as it left it, in the result and still in errno.
TEST_P(FileSteps, ReportTheCallsError) {
    const StepCase& c = GetParam();
    // Each case gets its own freshly filled folder, so a step that renames or removes cannot
    // affect another.
    const fs::path folder = makeTempDir("steps");
    std::ofstream(folder / "file") << "ours";
    std::ofstream(folder / "other") << "theirs";
    fs::create_symlink("file", folder / "link");
    fs::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    const files::UniqueFd dir = files::openFolder(QByteArray::fromStdString(folder.string()));
    ASSERT_TRUE(dir.isValid());

    // Clearing errno first means a value left afterwards comes from the step.
    errno = 0;
    const std::error_code error = c.step(dir.get());
    const int left = errno;
    EXPECT_EQ(error.value(), c.expected) << error.message();
    // Category and errno are checked only on failure, since a successful call may leave errno
    // anything.
    if (c.expected != 0) {
        EXPECT_EQ(error.category(), std::generic_category());
        EXPECT_EQ(left, c.expected);
    }
    c.after(folder);
}

INSTANTIATE_TEST_SUITE_P(Steps, FileSteps, testing::ValuesIn(kSteps), caseName);

} // namespace
} // namespace vimble::test
