// What a later run makes of a workspace that an earlier one remembered having kept.

#include "VimbleRecording/RecordingWorkspace.h"

#include "Platform/Storage/InMemoryUserDefaults.h"
#include "support/NamedCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

namespace vimble::test {
namespace {

// Workspace names are ".Vimble-" plus an uppercase UUID without braces. The ".Vimble-notes" case
// below relies on other names not counting.
QString workspaceName() {
    return QStringLiteral(".Vimble-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

struct Remembered {
    QString path;
    // Held by a recording under way while the later run looks.
    bool locked = false;
};

struct RememberedCase {
    const char* name;
    // What the earlier run left under `folder`, and the entry it remembered.
    Remembered (*leave)(const QDir& folder);
    // Offered again, remembered still, and still on disk afterwards.
    bool kept;
    bool remembered;
    bool exists;
};

// Creates the folder with one empty 0-segment.mp4 inside. Opening for writing creates the file,
// and the QFile closes it when it goes out of scope.
Remembered withSegment(const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    EXPECT_TRUE(QDir().mkdir(path));
    QFile segment(QDir(path).filePath(QStringLiteral("0-segment.mp4")));
    EXPECT_TRUE(segment.open(QIODevice::WriteOnly));
    return {path};
}

// Only a real folder with a workspace name, an absolute path, a segment and no lock is offered. An
// emptied folder is forgotten and removed from disk. A locked folder stays remembered for a later
// run. Links, relative paths and foreign names are forgotten but left on disk.
const RememberedCase rememberedCases[] = {
    {"holding a segment", [](const QDir& f) { return withSegment(f, workspaceName()); }, true, true,
     true},
    {"emptied",
     [](const QDir& f) {
         const QString path = f.filePath(workspaceName());
         EXPECT_TRUE(QDir().mkdir(path));
         return Remembered{path};
     },
     false, false, false},
    {"moved away", [](const QDir& f) { return Remembered{f.filePath(workspaceName())}; }, false,
     false, false},
    {"in use by a recording",
     [](const QDir& f) {
         Remembered left = withSegment(f, workspaceName());
         left.locked = true;
         return left;
     },
     false, true, true},
    {"not a workspace name",
     [](const QDir& f) { return withSegment(f, QStringLiteral(".Vimble-notes")); }, false, false,
     true},
    {"a link to a kept workspace",
     [](const QDir& f) {
         const Remembered target = withSegment(f, workspaceName());
         const QString link = f.filePath(workspaceName());
         EXPECT_TRUE(QFile::link(target.path, link));
         return Remembered{link};
     },
     false, false, true},
    {"a relative path",
     [](const QDir& f) {
         const Remembered made = withSegment(f, workspaceName());
         // The entry is made relative to the current directory, so it no longer names an absolute
         // path.
         return Remembered{QDir::current().relativeFilePath(made.path)};
     },
     false, false, true},
};

class RememberedWorkspace : public testing::TestWithParam<RememberedCase> {};

TEST_P(RememberedWorkspace, IsOfferedOnlyWhileItHoldsWhatWasKept) {
    const RememberedCase& c = GetParam();
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QDir folder(temporary.path());
    const Remembered left = c.leave(folder);
    // Entries are stored in the byte form from QFile::encodeName. The last test shows that a
    // string naming the same path is dropped.
    const QByteArray path = QFile::encodeName(left.path);
    InMemoryUserDefaults defaults;
    defaults.setObject(RecordingWorkspace::rememberedFoldersKey, StoredValue(StoredArray{path}));
    // Keeps the lock held for the rest of the test, as a recording in progress would.
    std::optional<files::LockedFolder> recording;
    if (left.locked) {
        // The lock is taken on a descriptor opened by file name relative to a descriptor of the
        // parent folder.
        const files::UniqueFd parent = files::openFolder(QFile::encodeName(folder.path()));
        auto locked = files::LockedFolder::tryLock(
            files::openFolderAt(parent.get(), QFile::encodeName(QFileInfo(left.path).fileName())));
        ASSERT_TRUE(locked.hasValue());
        recording.emplace(std::move(locked).value());
    }

    int changes = 0;
    // changes counts calls of the callback: one when the workspace is offered, none otherwise.
    RecordingWorkspace workspace(&defaults, [&changes] { ++changes; });
    // The save folder is an empty URL, so anything offered here comes from the remembered entry.
    workspace.adoptLeftovers(QUrl());

    EXPECT_EQ(workspace.kept(),
              c.kept ? QList<QUrl>{QUrl::fromLocalFile(left.path)} : QList<QUrl>());
    EXPECT_EQ(changes, c.kept ? 1 : 0);
    EXPECT_EQ(defaults.object(RecordingWorkspace::rememberedFoldersKey),
              c.remembered ? std::optional(StoredValue(StoredArray{path})) : std::nullopt);
    // QFileInfo::exists follows links, so isSymLink is checked too, to see that a link entry
    // itself was left in place.
    EXPECT_EQ(QFileInfo::exists(left.path) || QFileInfo(left.path).isSymLink(), c.exists);
}

INSTANTIATE_TEST_SUITE_P(Cases, RememberedWorkspace, testing::ValuesIn(rememberedCases), caseName);

// Only entries that name a path as the file system spells it are read; the rest is dropped.
TEST(RecordingWorkspaceTest, RememberedEntriesThatAreNoPathAreForgotten) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString kept = withSegment(QDir(temporary.path()), workspaceName()).path;
    InMemoryUserDefaults defaults;
    defaults.setObject(
        RecordingWorkspace::rememberedFoldersKey,
        StoredValue(StoredArray{StoredValue(kept), StoredValue(7), QFile::encodeName(kept)}));

    RecordingWorkspace workspace(&defaults, {});
    workspace.adoptLeftovers(QUrl());

    EXPECT_EQ(workspace.kept(), QList<QUrl>{QUrl::fromLocalFile(kept)});
    // Only the bytes entry survives, both in what is offered and in what stays stored.
    EXPECT_EQ(defaults.object(RecordingWorkspace::rememberedFoldersKey),
              std::optional(StoredValue(StoredArray{QFile::encodeName(kept)})));
}

} // namespace
} // namespace vimble::test
