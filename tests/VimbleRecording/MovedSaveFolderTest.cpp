// The save folder moved or swapped for a link in the middle of a recording: everything after the
// start stays in the workspace that was made, and what is reported is where things really are.

#include "ControllerFixture.h"

#include "support/NamedCase.h"

namespace vimble::test {
namespace {

struct MoveCase {
    const char* name;
    // A folder of the same name as the workspace waits behind a link at the old name.
    bool linkToDecoy;
    // The join fails: the workspace is kept for recovery instead.
    bool joinFails;
};

class MovedSaveFolder : public ControllerFixture, public testing::WithParamInterface<MoveCase> {};

TEST_P(MovedSaveFolder, LaterSegmentsTheJoinAndTheReportsFollowTheWorkspace) {
    const MoveCase& c = GetParam();
    const QString original = folder.filePath(QStringLiteral("saved"));
    const QString moved = folder.filePath(QStringLiteral("moved"));
    const QString decoy = folder.filePath(QStringLiteral("decoy"));
    ASSERT_TRUE(QDir().mkpath(original));
    saveFolder = QUrl::fromLocalFile(original);
    record();
    const QString workspaceName = QFileInfo(workspacePath()).fileName();
    clock.advance(2s);
    pause();
    closeWriter();
    ASSERT_EQ(stateName(controller->machine().state()), "paused");

    ASSERT_TRUE(QDir().rename(original, moved));
    if (c.linkToDecoy) {
        ASSERT_TRUE(QDir().mkpath(QDir(decoy).filePath(workspaceName)));
        ASSERT_TRUE(QFile::link(decoy, original));
    }
    const QString workspace = QDir(moved).filePath(workspaceName);

    resume();
    ASSERT_EQ(stream().writers.size(), 2u);
    EXPECT_EQ(QFileInfo(writer().path()).absolutePath(), workspace);
    beginWriting();
    EXPECT_EQ(stateName(controller->machine().state()), "recording");
    clock.advance(1s);
    if (c.joinFails) {
        joinFault = RecordingAssemblyError::outputFailure;
    }
    auto stopped = stop();
    closeWriter();
    completeStops();
    ASSERT_TRUE(stopped.isFinished());

    ASSERT_EQ(joins.size(), 1u);
    ASSERT_EQ(joins[0].size(), 2);
    for (const QUrl& segment : joins[0]) {
        EXPECT_EQ(QFileInfo(segment.toLocalFile()).absolutePath(), workspace);
        // A finished movie takes its workspace with it; a kept one holds every segment.
        EXPECT_EQ(QFileInfo::exists(segment.toLocalFile()), c.joinFails);
    }
    if (c.linkToDecoy) {
        EXPECT_EQ(folderEntries(QDir(decoy).filePath(workspaceName)), QStringList());
        EXPECT_EQ(folderEntries(decoy), QStringList{workspaceName});
    }
    const std::optional<QUrl> movie = resultOf(stopped.result());
    if (c.joinFails) {
        EXPECT_EQ(movie, std::nullopt);
        EXPECT_EQ(controller->recoveryFolders(), QList<QUrl>{QUrl::fromLocalFile(workspace)});
        EXPECT_EQ(folderEntries(workspace).size(), 2);
        return;
    }
    ASSERT_TRUE(movie.has_value());
    EXPECT_EQ(QFileInfo(movie->toLocalFile()).absolutePath(), moved);
    EXPECT_TRUE(QFileInfo::exists(movie->toLocalFile()));
    EXPECT_EQ(finished, std::vector<QUrl>{*movie});
    EXPECT_EQ(folderEntries(moved), QStringList{movie->fileName()});
    EXPECT_TRUE(controller->recoveryFolders().isEmpty());
}

const MoveCase moveCases[] = {
    {"renamed", false, false},
    {"renamed, join fails", false, true},
    {"swapped for a link", true, false},
    {"swapped for a link, join fails", true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, MovedSaveFolder, testing::ValuesIn(moveCases), caseName);

} // namespace
} // namespace vimble::test
