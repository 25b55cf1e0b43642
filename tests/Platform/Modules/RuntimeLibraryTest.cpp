/*
 * Tests loading shared objects at run time. RuntimeLibrary opens a library by name or path and
 * looks up entries in it, while ProgramModule finds a module relative to the program's own file
 * and opens one entry from it. Failures come back as error values whose text the tests compare,
 * and ProgramModule's failure to open a file must carry RuntimeLibrary's reason unchanged. The
 * location cases build fake install and build layouts in temporary folders and compare canonical
 * paths, so the `bin/..` form that locate returns still matches.
 */
#include "Platform/Modules/RuntimeLibrary.h"
#include "Platform/Modules/ProgramModule.h"

#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

namespace vimble {
namespace {

namespace fs = std::filesystem;

TEST(RuntimeLibrary, ASystemLibraryByItsNameGivesItsFunctions) {
    // A bare soname is found through the loader's own search, unlike ProgramModule, which refuses
    // relative names.
    const auto library = RuntimeLibrary::open(QStringLiteral("libm.so.6"));
    ASSERT_TRUE(library) << library.error().toStdString();
    const auto found = library->symbol("cos");
    ASSERT_TRUE(found);
    // The symbol comes back untyped; cast to cos's own signature, cos(0.0) must be exactly 1.0,
    // which shows it is the real function.
    EXPECT_EQ(reinterpret_cast<double (*)(double)>(*found)(0.0), 1.0);
    const auto missing = library->symbol("vimble_no_such_entry");
    ASSERT_FALSE(missing);
    // A missing entry is an error value naming the symbol, not a null pointer.
    EXPECT_EQ(missing.error(), QStringLiteral("no entry vimble_no_such_entry"));
}

// One file that cannot be opened as a library; `name` labels the case through test::caseName.
struct UnopenableCase {
    const char* name;
    const char* file; // in a fresh folder; its content when `content` is set
    const char* content;
};

class UnopenableLibraryTest : public testing::TestWithParam<UnopenableCase> {};

// The reason is told without the path, which stays out of the log.
TEST_P(UnopenableLibraryTest, FailsWithAReasonThatNamesNoPath) {
    const fs::path dir = test::makeTempDir("runtime-library");
    const fs::path file = dir / GetParam().file;
    // Missing leaves no file at all, while Empty writes a zero-length one, because only a null
    // `content` skips the write.
    if (GetParam().content != nullptr) {
        std::ofstream(file) << GetParam().content;
    }
    const QString path = QString::fromStdString(file);
    const auto library = RuntimeLibrary::open(path);
    ASSERT_FALSE(library);
    EXPECT_FALSE(library.error().isEmpty());
    // The folder is unique to this run, so finding it in the text would mean the path leaked into
    // the reason.
    EXPECT_FALSE(library.error().contains(QString::fromStdString(dir)))
        << library.error().toStdString();
    // Opening the same file through ProgramModule must fail with exactly the same reason, so
    // RuntimeLibrary's error is passed on unchanged.
    const auto entry = ProgramModule::openEntry(QByteArray(file.c_str()), "entry");
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error(), library.error());
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenableLibraryTest,
                         testing::Values(UnopenableCase{"Missing", "missing.so", nullptr},
                                         UnopenableCase{"NotAnObject", "text.so", "not an object"},
                                         UnopenableCase{"Empty", "empty.so", ""}),
                         test::caseName);

TEST(ProgramModule, OnlyAnAbsolutePathIsOpened) {
    const QByteArray program = ProgramModule::programFile();
    // programFile is this test binary's own path, which must be absolute.
    EXPECT_TRUE(program.startsWith('/'));
    // The one-argument locate works from that program file, so its answer ends in the module name.
    EXPECT_TRUE(ProgramModule::locate("some-module.so").endsWith("/some-module.so"));
    // A relative name would be looked up in the loader's paths, or the current folder.
    const auto relative = ProgramModule::openEntry(QByteArrayLiteral("libm.so.6"), "cos");
    ASSERT_FALSE(relative);
    // The relative name fails before any loading, with a reason about the path rather than about
    // the library.
    EXPECT_EQ(relative.error(), QStringLiteral("no absolute path to the program"));
    // An empty path fails too, and locate from an empty program gives an empty answer.
    EXPECT_FALSE(ProgramModule::openEntry(QByteArray(), "cos"));
    EXPECT_TRUE(ProgramModule::locate(QByteArray(), "some-module.so").isEmpty());
}

struct LocateCase {
    const char* name;
    // Made under a fresh root, where the program is bin/vimble: "file" or "folder/".
    std::vector<const char*> made;
    const char* found; // relative to the root
};

class ProgramModuleLocateTest : public testing::TestWithParam<LocateCase> {};

TEST_P(ProgramModuleLocateTest, FindsTheModuleFromTheProgramsOwnFolder) {
    const fs::path root = test::makeTempDir("program-module");
    fs::create_directories(root / "bin");
    // Each entry is copied into a std::string so that ends_with can tell a folder, with its
    // trailing slash, from a file.
    for (const std::string made : GetParam().made) {
        if (made.ends_with('/')) {
            fs::create_directories(root / made);
        } else {
            // Files get their parent folders first; their content is a placeholder, since the test
            // only asks where the module is.
            fs::create_directories((root / made).parent_path());
            std::ofstream(root / made) << "module";
        }
    }
    // The program file itself is never created: locate works from its path alone.
    const QByteArray program = QByteArray((root / "bin/vimble").c_str());
    const QByteArray found = ProgramModule::locate(program, "vimble-media.so");
    // weakly_canonical resolves the `..` in locate's answer and still works when that answer names
    // a file that does not exist, as in the last two cases.
    EXPECT_EQ(fs::weakly_canonical(found.toStdString()),
              fs::weakly_canonical(root / GetParam().found));
}

// Lookup order: lib/vimble under the program's parent folder wins over the program's own folder; a
// folder with the module's name is skipped; with nothing found, the answer is the place beside the
// program.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ProgramModuleLocateTest,
    testing::Values(
        LocateCase{"Installed", {"lib/vimble/vimble-media.so"}, "lib/vimble/vimble-media.so"},
        LocateCase{"InstalledBeforeBeside",
                   {"lib/vimble/vimble-media.so", "bin/vimble-media.so"},
                   "lib/vimble/vimble-media.so"},
        LocateCase{"BuildTree", {"bin/vimble-media.so"}, "bin/vimble-media.so"},
        LocateCase{"AFolderIsNoModule", {"lib/vimble/vimble-media.so/"}, "bin/vimble-media.so"},
        LocateCase{"NoneNamesItsMissingPlace", {}, "bin/vimble-media.so"}),
    test::caseName);

// A folder's name need not be text: the path stays the bytes the kernel gave.
TEST(ProgramModule, OpensAModuleUnderAFolderWhoseNameIsNotText) {
    const fs::path root = test::makeTempDir("program-module");
    // The raw bytes stay in a std::filesystem path and later in a QByteArray, never passing
    // through QString.
    const fs::path folder = root / "\xff\xfe name";
    fs::create_directories(folder / "lib/vimble");
    fs::create_directories(folder / "bin");
    const auto system = RuntimeLibrary::open(QStringLiteral("libm.so.6"));
    ASSERT_TRUE(system);
    // dladdr maps cos's address back to the file it was loaded from, which gives a real shared
    // object to copy in as the module.
    Dl_info info{};
    ASSERT_NE(::dladdr(*system->symbol("cos"), &info), 0);
    fs::copy_file(info.dli_fname, folder / "lib/vimble/vimble-media.so");

    const QByteArray program = QByteArray((folder / "bin/vimble").c_str());
    const QByteArray path = ProgramModule::locate(program, "vimble-media.so");
    // The answer keeps the folder's bytes and the `bin/..` step untouched.
    EXPECT_TRUE(path.contains("\xff\xfe name/bin/../lib/vimble/")) << path.toStdString();
    // Opening the copy by that byte path and calling its cos shows the loader received the exact
    // bytes.
    const auto entry = ProgramModule::openEntry(path, "cos");
    ASSERT_TRUE(entry) << entry.error().toStdString();
    EXPECT_EQ(reinterpret_cast<double (*)(double)>(*entry)(0.0), 1.0);
}

} // namespace
} // namespace vimble
