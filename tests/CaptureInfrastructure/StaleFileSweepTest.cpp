/*
 * Tests sweepStaleFiles on a temporary folder. Each parameter case seeds one item, dates it t0,
 * runs the sweep at t0 plus an age, and checks both the returned names and what is left on disk.
 * The cases cover hidden reservation markers, hidden drag folders that hold an owner file, and
 * hidden capture and edit temporaries, each tried at its age threshold and with wrong contents,
 * wrong names, another owner or a symlink. Separate tests cover link targets, the cap on removals
 * per run, the limit on entries scanned, cancellation and a missing folder.
 */
#include "CaptureInfrastructure/StaleFileSweep.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "ImageFixtures.h"
#include "StoreFixtures.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vimble {
namespace {

namespace fs = std::filesystem;
using test::caseName;
using test::folderNames;

// This is a fixed base time: seeded items get it as their modification time, and each sweep's now
// is t0 plus an age, so the results do not depend on the clock.
constexpr qint64 t0 = 1'700'000'000;
// A marker is removed only when it is empty or holds exactly this text. A byte less, a byte more
// or a changed letter keeps it.
const QByteArray markerText = "Vimble name reservation v1\n";
const QByteArray ownerText = "Vimble transient export v1\n";

// This is the upper-case, brace-free uuid form that the drag folder and temporary names below
// embed.
QString uuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Turns the folder into a file URL and the seconds into a QDateTime; limits and token stay at
// their defaults unless a test passes them.
QStringList sweep(const fs::path& folder, qint64 nowSeconds, SweepLimits limits = {},
                  const CancellationToken& token = {}) {
    return sweepStaleFiles(QUrl::fromLocalFile(QString::fromStdString(folder.string())),
                           QDateTime::fromSecsSinceEpoch(nowSeconds), token, limits);
}

// Gives a seeded item to another user; false when this process may not (not root).
bool giveAway(const fs::path& path) {
    // This succeeds only with the right to change owners, and lchown changes the entry itself
    // rather than a link's target. The seeds ignore the result, because those cases set needsRoot
    // and are skipped otherwise.
    return ::lchown(path.c_str(), 4242, 4242) == 0;
}

struct SweepCase {
    const char* name;
    // Seeds one item in the folder, modified at t0, and returns its name.
    std::function<std::string(const fs::path& folder)> seed;
    // For example, 3601 runs the sweep 3601 seconds after the item's modification time.
    qint64 ageSeconds; // the sweep's now - t0
    bool removed;
    bool needsRoot = false;
};

class SweepTest : public testing::TestWithParam<SweepCase> {};

// The expected list is exactly the seeded name or nothing, and the folder listing must agree with
// it.
TEST_P(SweepTest, RemovesOnlyOldLeftoversOfTheExactShape) {
    const SweepCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "changing an owner needs root";
    }
    const fs::path folder = test::makeTempDir();
    const std::string name = c.seed(folder);
    // The time is set after seeding, because writing the item, or the files inside a drag folder,
    // changes it.
    test::setModified(folder / name, t0);
    const QStringList removed = sweep(folder, t0 + c.ageSeconds);
    EXPECT_EQ(removed, c.removed ? QStringList{QString::fromStdString(name)} : QStringList{});
    EXPECT_EQ(folderNames(folder).count(name), c.removed ? 0u : 1u);
}

// Captures are by value because the returned lambda is stored in sweepCases and runs long after
// this call has returned.
auto file(std::string name, QByteArray bytes) {
    return [name, bytes](const fs::path& folder) {
        test::writeBytes(folder / name, bytes);
        return name;
    };
}

// Seeds a folder holding a file and, when owner is given, a .owner file with that text; nullopt
// leaves .owner out so the folder has no owner proof.
auto dragFolder(std::string name, std::optional<QByteArray> owner) {
    return [name, owner](const fs::path& folder) {
        fs::create_directory(folder / name);
        // The file inside makes a removal show that the sweep deletes a folder that is not empty.
        test::writeBytes(folder / name / "Shot 00001.png", "copy");
        if (owner) {
            test::writeBytes(folder / name / ".owner", *owner);
        }
        return name;
    };
}

// These are built once per test process with fresh uuids, so they have the accepted shape and the
// cases share them.
const std::string drag = ".vimble-drag-" + uuid().toStdString();
const std::string captureTemp = ".capture-" + uuid().toStdString() + ".png";
const std::string editTemp = ".edit-" + uuid().toStdString() + ".webp";

// The thresholds are strict: markers go only when more than 3600 seconds old, so 3600 and 3599 are
// kept, and drag folders and temporaries go only when more than 86'400 seconds old.
const SweepCase sweepCases[] = {
    {"marker an hour old", file(".x.reservation", markerText), 3601, true},
    {"marker 3599 seconds old", file(".x.reservation", markerText), 3599, false},
    {"marker exactly an hour old", file(".x.reservation", markerText), 3600, false},
    {"empty marker an hour old", file(".x.reservation", ""), 3601, true},
    {"marker with a byte less", file(".x.reservation", markerText.chopped(1)), 7200, false},
    {"marker with a byte more", file(".x.reservation", markerText + "!"), 7200, false},
    {"marker with other text", file(".x.reservation", QByteArray(markerText).replace('V', 'W')),
     7200, false},
    {"marker not hidden", file("x.reservation", markerText), 7200, false},
    {"marker of another user",
     [](const fs::path& folder) {
         test::writeBytes(folder / ".x.reservation", markerText);
         giveAway(folder / ".x.reservation");
         return std::string(".x.reservation");
     },
     7200, false, true},
    {"marker as a link",
     [](const fs::path& folder) {
         // The target sits in another temporary folder and is dated t0, so its age alone would
         // allow removal and only its being reached through a link should keep it.
         const fs::path target = test::makeTempDir() / "marker";
         test::writeBytes(target, markerText);
         test::setModified(target, t0);
         fs::create_symlink(target, folder / ".x.reservation");
         return std::string(".x.reservation");
     },
     7200, false},
    {"drag folder a day old", dragFolder(drag, ownerText), 86'401, true},
    {"drag folder younger", dragFolder(drag, ownerText), 86'399, false},
    {"drag folder without owner", dragFolder(drag, std::nullopt), 90'000, false},
    {"drag folder other owner text", dragFolder(drag, "Vimble transient export v2\n"), 90'000,
     false},
    {"drag folder not a uuid", dragFolder(".vimble-drag-notauuid", ownerText), 90'000, false},
    {"drag folder of another user",
     [](const fs::path& folder) {
         // Only the folder's owner changes here; the files inside still belong to this process.
         dragFolder(drag, ownerText)(folder);
         giveAway(folder / drag);
         return drag;
     },
     90'000, false, true},
    {"drag folder as a link",
     [](const fs::path& folder) {
         const fs::path target = test::makeTempDir();
         dragFolder(drag, ownerText)(target);
         // The target is dated t0, so only the directory link itself should keep it from removal.
         test::setModified(target / drag, t0);
         fs::create_directory_symlink(target / drag, folder / drag);
         return drag;
     },
     90'000, false},
    {"write temporary a day old", file(captureTemp, "half"), 86'401, true},
    {"edit temporary a day old", file(editTemp, "half"), 86'401, true},
    {"write temporary younger", file(captureTemp, "half"), 86'399, false},
    {"temporary of another user",
     [](const fs::path& folder) {
         test::writeBytes(folder / captureTemp, "half");
         giveAway(folder / captureTemp);
         return captureTemp;
     },
     90'000, false, true},
    {"temporary as a link",
     [](const fs::path& folder) {
         const fs::path target = test::makeTempDir() / "t";
         test::writeBytes(target, "half");
         fs::create_symlink(target, folder / captureTemp);
         return captureTemp;
     },
     90'000, false},
    {"temporary with an unknown extension", file(".capture-" + uuid().toStdString() + ".gif", "x"),
     90'000, false},
    {"temporary without a uuid", file(".capture-1234.png", "x"), 90'000, false},
    {"a capture", file("Shot 00001.png", "x"), 900'000, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SweepTest, testing::ValuesIn(sweepCases), caseName);

// An old drag folder reached through a directory symlink must leave its target's file in place, so
// the sweep neither follows nor descends through the link.
TEST(Sweep, LinksAreKeptAndTheirTargetsUntouched) {
    const fs::path folder = test::makeTempDir();
    const fs::path elsewhere = test::makeTempDir();
    dragFolder(drag, ownerText)(elsewhere);
    test::setModified(elsewhere / drag, t0);
    fs::create_directory_symlink(elsewhere / drag, folder / drag);
    sweep(folder, t0 + 900'000);
    EXPECT_TRUE(fs::exists(elsewhere / drag / "Shot 00001.png"));
}

TEST(Sweep, RemovesAtMost32ItemsARun) {
    const fs::path folder = test::makeTempDir();
    // 40 markers, all old enough to be removed, which is more than one run may remove.
    for (int n = 0; n < 40; ++n) {
        const fs::path marker = folder / ("." + std::to_string(n) + ".reservation");
        test::writeBytes(marker, markerText);
        test::setModified(marker, t0);
    }
    // The first run stops at 32 and the second removes the other 8, which leaves the folder empty:
    // the cap applies per run.
    EXPECT_EQ(sweep(folder, t0 + 7200).size(), 32);
    EXPECT_EQ(sweep(folder, t0 + 7200).size(), 8);
    EXPECT_TRUE(folderNames(folder).empty());
}

TEST(Sweep, LooksAtNoMoreEntriesThanItsLimit) {
    const fs::path folder = test::makeTempDir();
    for (int n = 0; n < 20; ++n) {
        const fs::path marker = folder / ("." + std::to_string(n) + ".reservation");
        test::writeBytes(marker, markerText);
        test::setModified(marker, t0);
    }
    // "." and ".." are entries too.
    const qsizetype removed = sweep(folder, t0 + 7200, {5, 32}).size();
    // With 5 entries to look at, at most 5 markers go, and because "." and ".." may take up two of
    // those entries, at least 3 do.
    EXPECT_LE(removed, 5);
    EXPECT_GE(removed, 3);
    // The count the sweep returns must match what actually left the disk.
    EXPECT_EQ(folderNames(folder).size(), 20u - removed);
}

TEST(Sweep, ACancelledTaskRemovesNothing) {
    const fs::path folder = test::makeTempDir();
    test::writeBytes(folder / ".x.reservation", markerText);
    test::setModified(folder / ".x.reservation", t0);
    CancellationSource source;
    // The token is cancelled before the sweep starts, so the old marker has to survive and the
    // result must be empty.
    source.cancel();
    EXPECT_TRUE(sweep(folder, t0 + 7200, {}, source.token()).isEmpty());
    EXPECT_EQ(folderNames(folder).size(), 1u);
}

TEST(Sweep, AMissingFolderIsNoError) {
    // The folder path was never created, and the sweep returns an empty list instead of failing.
    EXPECT_TRUE(sweep(test::makeTempDir() / "none", t0).isEmpty());
}

} // namespace
} // namespace vimble
