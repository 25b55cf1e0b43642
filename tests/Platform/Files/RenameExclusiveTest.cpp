/*
 * Runs `files::renameExclusive` against four states of the destination name, each through two code
 * paths: `renameat2`, and link plus unlink, which is forced by
 * `setExclusiveRenameRefusedForTests`. Each case writes `ours`, prepares `target`, renames `ours`
 * onto `target` within one folder descriptor and checks the outcome. Either the file moved
 * (expected 0), or `EEXIST` came back with both names exactly as they were. `renameCases` builds
 * the parameter list, and the fixture's `TearDown` clears the process-wide switch after every
 * case.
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
#include <vector>

namespace vimble::test {
namespace {

namespace fs = std::filesystem;

// What is at the name the file is moved to beforehand.
struct TargetCase {
    const char* name;
    // Creates whatever should exist at the destination path before the rename.
    std::function<void(const fs::path&)> prepare;
    // The value `renameExclusive` must return: 0 when the move happens, otherwise an errno code.
    int expected;
};

// A dangling link still occupies the name even though it points nowhere, so the exclusive rename
// must refuse it just like a file or a folder.
const TargetCase kTargets[] = {
    {"free name", [](const fs::path&) {}, 0},
    {"another file", [](const fs::path& to) { std::ofstream(to) << "theirs"; }, EEXIST},
    {"dangling link", [](const fs::path& to) { fs::create_symlink("nowhere", to); }, EEXIST},
    {"folder", [](const fs::path& to) { fs::create_directory(to); }, EEXIST},
};

// Both paths: renameat2 where the file system has it, link + unlink where it is refused.
struct RenameCase {
    std::string name;
    TargetCase target;
    bool refused;
};

// Produces two cases per target, eight in all; the suffix keeps every generated test name
// distinct.
std::vector<RenameCase> renameCases() {
    std::vector<RenameCase> cases;
    for (const TargetCase& target : kTargets) {
        cases.push_back({std::string(target.name) + " renameat2", target, false});
        cases.push_back({std::string(target.name) + " link fallback", target, true});
    }
    return cases;
}

class RenameExclusive : public testing::TestWithParam<RenameCase> {
protected:
    // The switch is global, so it is reset after every case, even a failed one; later tests then
    // use `renameat2` again.
    void TearDown() override { files::setExclusiveRenameRefusedForTests(false); }
};

TEST_P(RenameExclusive, NeverReplacesWhatIsThere) {
    const RenameCase& c = GetParam();
    // Must be set before the rename so the chosen path is the one exercised.
    files::setExclusiveRenameRefusedForTests(c.refused);
    const fs::path folder = makeTempDir("rename");
    std::ofstream(folder / "ours") << "ours";
    c.target.prepare(folder / "target");
    // `symlink_status` records the type of the entry itself, without following a link.
    const auto before = fs::symlink_status(folder / "target").type();
    const std::string theirs =
        before == fs::file_type::regular ? fileContents(folder / "target") : "";

    const files::UniqueFd dir = files::openFolder(QByteArray::fromStdString(folder.string()));
    ASSERT_TRUE(dir.isValid());
    // `value()` is the errno-style code described by `expected`.
    EXPECT_EQ(files::renameExclusive(dir.get(), "ours", dir.get(), "target").value(),
              c.target.expected);

    if (c.target.expected == 0) {
        EXPECT_EQ(fileContents(folder / "target"), "ours");
        EXPECT_FALSE(fs::exists(folder / "ours"));
    } else {
        // On refusal, the destination keeps its type and contents, and the source is still there
        // with its own contents.
        EXPECT_EQ(fs::symlink_status(folder / "target").type(), before);
        EXPECT_EQ(before == fs::file_type::regular ? fileContents(folder / "target") : "", theirs);
        EXPECT_EQ(fileContents(folder / "ours"), "ours");
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RenameExclusive, testing::ValuesIn(renameCases()), caseName);

} // namespace
} // namespace vimble::test
