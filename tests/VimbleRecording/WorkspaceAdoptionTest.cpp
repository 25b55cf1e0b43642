/*
 * Tests how a RecordingController adopts leftover workspace folders, using the ControllerFixture's
 * controller, folder, saveFolder, defaults and fake stream. makeFolder creates a folder under the
 * fixture's folder, by default holding an empty segment file. adoptedByAFreshController builds a
 * second controller from the same services() to see what a later run would offer. The tests cover
 * which names and kinds of entry are adopted, folders locked by a recording, and kept workspaces
 * remembered across a change of save folder.
 */
#include "ControllerFixture.h"

#include <sys/file.h>

namespace vimble::test {
namespace {

class WorkspaceAdoptionTest : public ControllerFixture {
public:
    static QString workspaceName() {
        return QStringLiteral(".Vimble-") +
               QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    }
    QString makeFolder(const QString& name, bool withSegment = true) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(QDir().mkdir(path));
        if (withSegment) {
            QFile segment(QDir(path).filePath(QStringLiteral("0-segment.mp4")));
            EXPECT_TRUE(segment.open(QIODevice::WriteOnly));
        }
        return path;
    }
    // The fresh controller is built from the same services(), so it reads what earlier controllers
    // remembered in the defaults.
    QList<QUrl> adoptedByAFreshController() {
        RecordingController fresh(services());
        fresh.adoptLeftoverWorkspaces(saveFolder);
        return fresh.recoveryFolders();
    }
};

TEST_F(WorkspaceAdoptionTest, AdoptsOnlyOurOwnLeftoversAndRemovesOnlyEmptyOnes) {
    const QString kept = makeFolder(workspaceName());
    const QString empty = makeFolder(workspaceName(), false);
    const QString lowerCase =
        makeFolder(QStringLiteral(".Vimble-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString foreign = makeFolder(QStringLiteral(".Vimble-notes"));
    const QString emptyForeign = makeFolder(QStringLiteral(".Vimble-"), false);
    const QString aFile = folder.filePath(workspaceName());
    QFile file(aFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString aLink = folder.filePath(workspaceName());
    ASSERT_TRUE(QFile::link(kept, aLink));
    const QString locked = makeFolder(workspaceName());
    // An exclusive flock on the folder's descriptor stands for a recording that still holds it.
    const int lockFd = ::open(QFile::encodeName(locked).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);

    controller->adoptLeftoverWorkspaces(saveFolder);
    // A second adoption adds no duplicate, so recoveryFolders still holds just the one kept
    // folder.
    controller->adoptLeftoverWorkspaces(saveFolder);
    EXPECT_EQ(controller->recoveryFolders(), QList<QUrl>{QUrl::fromLocalFile(kept)});
    EXPECT_FALSE(QFileInfo::exists(empty));
    // Lowercase UUID, foreign names, a bare ".Vimble-", a plain file and the locked folder are
    // neither offered nor removed. Only the empty folder with a workspace name is deleted.
    for (const QString& path : {kept, lowerCase, foreign, emptyForeign, aFile, locked}) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(aLink).isSymLink());

    // Unlocked, the folder is a leftover like any other.
    ::close(lockFd);
    controller->adoptLeftoverWorkspaces(saveFolder);
    // After the descriptor is closed the flock is released, so the count is 2: the kept folder
    // plus the formerly locked one.
    EXPECT_EQ(controller->recoveryFolders().size(), 2);
}

TEST_F(WorkspaceAdoptionTest, RecordingHoldsItsWorkspaceUntilItIsKept) {
    record();
    const QUrl workspace = QUrl::fromLocalFile(workspacePath());
    // A recording in progress holds its workspace, so a fresh controller adopts nothing.
    EXPECT_TRUE(adoptedByAFreshController().isEmpty());
    stream().reportStop({ScreenStreamStopReason::error, {}});
    settle();
    // After the stream's error the controller offers the workspace at once, but a fresh controller
    // does not adopt it yet.
    EXPECT_EQ(controller->recoveryFolders(), QList<QUrl>{workspace});
    // Until the stream stopped writing, the folder is still in use.
    EXPECT_TRUE(adoptedByAFreshController().isEmpty());
    completeStops();
    EXPECT_EQ(adoptedByAFreshController(), QList<QUrl>{workspace});
}

// Kept recordings are offered from wherever they were kept, after the save folder changed too,
// until the user has dealt with them.
TEST_F(WorkspaceAdoptionTest, KeptWorkspacesOutliveAChangeOfTheSaveFolderUntilDealtWith) {
    ASSERT_TRUE(QDir().mkdir(folder.filePath(QStringLiteral("before"))));
    ASSERT_TRUE(QDir().mkdir(folder.filePath(QStringLiteral("after"))));
    saveFolder = QUrl::fromLocalFile(folder.filePath(QStringLiteral("before")));
    // One kept by a failure in this run, one that an earlier run left behind.
    record();
    const QString failed = QDir(folder.filePath(QStringLiteral("before")))
                               .filePath(QFileInfo(workspacePath()).fileName());
    // A failed join makes the stop keep the workspace instead of producing a recording.
    joinFault = RecordingAssemblyError::outputFailure;
    stop();
    closeWriter();
    completeStops();
    ASSERT_EQ(controller->recoveryFolders(), QList<QUrl>{QUrl::fromLocalFile(failed)});
    const QString left = makeFolder(QStringLiteral("before/") + workspaceName());
    // The count is 2: the folder kept by this run's failure plus the hand-made leftover.
    ASSERT_EQ(adoptedByAFreshController().size(), 2);

    saveFolder = QUrl::fromLocalFile(folder.filePath(QStringLiteral("after")));
    // After the save folder changes, both are still offered from "before", in this order: this
    // run's failure first, then the leftover.
    EXPECT_EQ(adoptedByAFreshController(),
              (QList<QUrl>{QUrl::fromLocalFile(failed), QUrl::fromLocalFile(left)}));

    // Dealt with: one moved away, the other emptied (and then removed like any empty one).
    ASSERT_TRUE(QDir().rename(failed, folder.filePath(QStringLiteral("watched"))));
    ASSERT_TRUE(QFile::remove(QDir(left).filePath(QStringLiteral("0-segment.mp4"))));
    EXPECT_EQ(adoptedByAFreshController(), QList<QUrl>());
    EXPECT_FALSE(QFileInfo::exists(left));
    // Once neither entry is left, the remembered key is removed entirely rather than left as an
    // empty array.
    EXPECT_EQ(defaults.object(RecordingWorkspace::rememberedFoldersKey), std::nullopt);
}

} // namespace
} // namespace vimble::test
