#include "Platform/Modules/RuntimeLibrary.h"
#include "Platform/Modules/ProgramModule.h"

#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vimble {
namespace {

namespace fs = std::filesystem;

TEST(RuntimeLibrary, ASystemLibraryByItsNameGivesItsFunctions) {
    const auto library = RuntimeLibrary::open(QStringLiteral("libm.so.6"));
    ASSERT_TRUE(library) << library.error().toStdString();
    const auto found = library->symbol("cos");
    ASSERT_TRUE(found);
    EXPECT_EQ(reinterpret_cast<double (*)(double)>(*found)(0.0), 1.0);
    const auto missing = library->symbol("vimble_no_such_entry");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), QStringLiteral("no entry vimble_no_such_entry"));
}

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
    if (GetParam().content != nullptr) {
        std::ofstream(file) << GetParam().content;
    }
    const QString path = QString::fromStdString(file);
    const auto library = RuntimeLibrary::open(path);
    ASSERT_FALSE(library);
    EXPECT_FALSE(library.error().isEmpty());
    EXPECT_FALSE(library.error().contains(QString::fromStdString(dir)))
        << library.error().toStdString();
    const auto entry = ProgramModule::openEntry(path, "entry");
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error(), library.error());
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenableLibraryTest,
                         testing::Values(UnopenableCase{"Missing", "missing.so", nullptr},
                                         UnopenableCase{"NotAnObject", "text.so", "not an object"},
                                         UnopenableCase{"Empty", "empty.so", ""}),
                         test::caseName);

TEST(ProgramModule, OnlyAnAbsolutePathBesideTheProgramIsOpened) {
    const QString beside = ProgramModule::besideProgram(QStringLiteral("some-module.so"));
    EXPECT_TRUE(beside.startsWith(QLatin1Char('/')));
    EXPECT_TRUE(beside.endsWith(QStringLiteral("/some-module.so")));
    // A relative name would be looked up in the loader's paths, or the current folder.
    const auto relative = ProgramModule::openEntry(QStringLiteral("libm.so.6"), "cos");
    ASSERT_FALSE(relative);
    EXPECT_EQ(relative.error(), QStringLiteral("no absolute path to the program"));
    EXPECT_FALSE(ProgramModule::openEntry(QString(), "cos"));
}

} // namespace
} // namespace vimble
