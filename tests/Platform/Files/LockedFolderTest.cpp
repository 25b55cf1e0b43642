#include "Platform/Files/LockedFolder.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/stat.h>

namespace vimble::files {
namespace {

namespace fs = std::filesystem;

Result<LockedFolder, std::error_code> tryLockAt(int parentFd, const QByteArray& name) {
    return LockedFolder::tryLock(openFolderAt(parentFd, name));
}

// Whatever umask the program runs under, the folder is its owner's alone; its lock keeps every
// other descriptor out until it is destroyed, and then the next one may take it.
TEST(LockedFolderTest, MadeFolderIsTheOwnersAloneAndItsLockIsExclusiveUntilLetGo) {
    const fs::path parent = test::makeTempDir("locked");
    const UniqueFd parentFd = openFolder(QByteArray::fromStdString(parent));
    ASSERT_TRUE(parentFd.isValid());
    const mode_t umask = ::umask(0277);
    auto made = std::make_optional(LockedFolder::create(parentFd.get(), "work"));
    ::umask(umask);
    ASSERT_TRUE(made->hasValue()) << made->error().message();
    struct stat info {};
    ASSERT_EQ(::fstat((*made)->get(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    const auto refused = tryLockAt(parentFd.get(), "work");
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error(), std::errc::operation_would_block);
    // A descriptor opened anew from the locked one shares nothing with it either.
    const auto reopened = LockedFolder::tryLock(reopenFolder((*made)->get()));
    EXPECT_FALSE(reopened.hasValue());

    made.reset();
    auto next = std::make_optional(tryLockAt(parentFd.get(), "work"));
    ASSERT_TRUE(next->hasValue()) << next->error().message();
    EXPECT_FALSE(tryLockAt(parentFd.get(), "work").hasValue());
    next.reset();
    EXPECT_TRUE(tryLockAt(parentFd.get(), "work").hasValue());
}

struct PlantedCase {
    const char* name;
    void (*plant)(const fs::path& at);
    // openOwnFolderAt opens it.
    bool opens;
};

const PlantedCase plantedCases[] = {
    {"a folder", [](const fs::path& at) { fs::create_directory(at); }, true},
    {"a file", [](const fs::path& at) { std::ofstream(at) << "x"; }, false},
    {"a link to a folder",
     [](const fs::path& at) {
         fs::create_directory(at.parent_path() / "target");
         fs::create_directory_symlink(at.parent_path() / "target", at);
     },
     false},
    {"a dangling link",
     [](const fs::path& at) { fs::create_symlink(at.parent_path() / "gone", at); }, false},
};

// Whatever is at the name is never replaced nor followed: making a folder there fails, and only
// a real folder of the user's own is opened to be looked at.
TEST(LockedFolderTest, SomethingAlreadyAtTheNameIsLeftAsItIs) {
    for (const PlantedCase& c : plantedCases) {
        SCOPED_TRACE(c.name);
        const fs::path parent = test::makeTempDir("planted");
        const UniqueFd parentFd = openFolder(QByteArray::fromStdString(parent));
        ASSERT_TRUE(parentFd.isValid());
        c.plant(parent / "work");
        const auto type = fs::symlink_status(parent / "work").type();

        const auto made = LockedFolder::create(parentFd.get(), "work");
        ASSERT_FALSE(made.hasValue());
        EXPECT_EQ(made.error(), std::errc::file_exists);
        EXPECT_EQ(fs::symlink_status(parent / "work").type(), type);
        EXPECT_FALSE(fs::exists(parent / "gone"));

        EXPECT_EQ(openOwnFolderAt(parentFd.get(), "work").isValid(), c.opens);
    }
    const fs::path parent = test::makeTempDir("missing");
    const UniqueFd parentFd = openFolder(QByteArray::fromStdString(parent));
    EXPECT_FALSE(openOwnFolderAt(parentFd.get(), "work").isValid());
}

} // namespace
} // namespace vimble::files
