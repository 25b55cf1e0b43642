/*
 * Tests FileUserDefaults, which keeps each defaults domain in a JSON file inside a folder, plus
 * InMemoryUserDefaults. Most cases open a second instance over the same folder to see what reached
 * the disk, and several write damaged or hand-made files before opening. Cases that exhaust
 * descriptors or kill a write run inside EXPECT_EXIT, so only a child process is affected, and the
 * parent then inspects the files. The app domain is stored as app.orlin.vimble.json and the
 * snapshot domain as app.orlin.vimble.snapshot.json, each value tagged by its kind, as in
 * {"int":1}.
 */
#include "Platform/Storage/FileUserDefaults.h"
#include "Platform/Storage/InMemoryUserDefaults.h"

#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble::test {
namespace {

namespace fs = std::filesystem;

// Builds the QString from the path's std::string, which QString reads as UTF-8.
QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// A file that cannot be opened gives an empty array, so a missing file compares equal to an empty
// one.
QByteArray contents(const fs::path& path) {
    QFile file(qpath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileUserDefaultsTest : public testing::Test {
protected:
    // A fresh temporary folder per test; the orlin subfolder is not created here, so opening the
    // store must make it when needed.
    fs::path folder = makeTempDir("defaults") / "orlin";
    // Each call returns a separate instance over the same folder, which the cases use to stand for
    // another writer or a later run.
    std::unique_ptr<FileUserDefaults> open(const char* domain = kAppDefaultsDomain) {
        return FileUserDefaults::open(QString::fromLatin1(domain), qpath(folder));
    }
};

TEST_F(FileUserDefaultsTest, ReadsOfAnotherKindGiveNone) {
    auto defaults = open();
    defaults->setInteger(QStringLiteral("count"), 7);
    defaults->setString(QStringLiteral("name"), QStringLiteral("7"));

    auto other = open();
    EXPECT_EQ(other->integer(QStringLiteral("count")), 7);
    // A value is read only as the kind it was stored with: the integer 7 gives no string, double
    // or bool.
    EXPECT_EQ(other->string(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(other->doubleValue(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(other->boolValue(QStringLiteral("count")), std::nullopt);
    // Likewise the string "7" is not parsed into an integer.
    EXPECT_EQ(other->integer(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(other->data(QStringLiteral("missing")), std::nullopt);
}

TEST_F(FileUserDefaultsTest, TwoWritersOfOneDomainKeepEachOthersKeys) {
    auto first = open();
    auto second = open();
    EXPECT_EQ(first->boolValue(QStringLiteral("a")), std::nullopt); // caches an empty domain
    second->setBool(QStringLiteral("b"), true);
    // The expectations below show that this write keeps b, although first cached the domain before
    // b was written.
    first->setBool(QStringLiteral("a"), true);
    // Removing a key that is not there must not drop the keys already written.
    second->removeObject(QStringLiteral("missing"));

    EXPECT_EQ(second->boolValue(QStringLiteral("a")), true);
    EXPECT_EQ(first->boolValue(QStringLiteral("b")), true);
    first->removeObject(QStringLiteral("b"));
    // A removal by one instance is seen by the other.
    EXPECT_EQ(second->boolValue(QStringLiteral("b")), std::nullopt);
}

TEST_F(FileUserDefaultsTest, KeepsFilesPrivate) {
    open()->setString(QStringLiteral("k"), QStringLiteral("v"));
    // The folder is owner-only (0700) and the domain file is owner read and write only (0600).
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder / "app.orlin.vimble.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileUserDefaultsTest, DamagedFileReadsEmptyAndIsKeptAside) {
    fs::create_directories(folder);
    const fs::path file = folder / "app.orlin.vimble.json";
    // Cut off in the middle of an object, so the whole file fails to parse.
    std::ofstream(file) << R"({"count":{"int":1},"broken":)";

    auto defaults = open();
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    // The first write after reading a damaged file moves it aside as .damaged-1 and then writes
    // the new value.
    defaults->setInteger(QStringLiteral("count"), 2);

    EXPECT_EQ(contents(folder / "app.orlin.vimble.json.damaged-1"),
              QByteArray(R"({"count":{"int":1},"broken":)"));
    EXPECT_EQ(open()->integer(QStringLiteral("count")), 2);
}

TEST_F(FileUserDefaultsTest, DamagedFileThatCannotBeKeptAsideIsNeverOverwritten) {
    fs::create_directories(folder);
    const fs::path file = folder / "app.orlin.vimble.json";
    const QByteArray damaged(R"({"count":{"int":1},"broken":)");
    std::ofstream(file) << damaged.constData();
    // Every name the damaged file could be moved to is taken.
    for (int n = 1; n < 1000; ++n) {
        // Suffixes 1 to 999 are all taken, each file holding its own number.
        std::ofstream(folder / ("app.orlin.vimble.json.damaged-" + std::to_string(n))) << n;
    }

    auto defaults = open();
    defaults->setInteger(QStringLiteral("count"), 2);

    // With nowhere to move the damaged file, the write is dropped and the file stays byte for byte
    // as it was.
    EXPECT_EQ(contents(file), damaged);
    // The next instance still finds the damaged file and reads it as empty.
    EXPECT_EQ(open()->integer(QStringLiteral("count")), std::nullopt);
}

// With the process out of descriptors, the file's own open fails while the folder's may succeed:
// a refused read is no damage, so the file is neither set aside nor replaced.
TEST_F(FileUserDefaultsTest, ReadRefusedBySystemKeepsTheFile) {
    // Written in the parent, before the child process starts.
    open()->setInteger(QStringLiteral("count"), 1);
    EXPECT_EXIT(
        {
            auto defaults = open();
            std::vector<int> spare;
            for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
                spare.push_back(fd);
            }
            // Free a few descriptors at a time, so that one attempt runs out between the
            // folder and the file.
            for (int freed = 0; freed < 8 && !spare.empty(); ++freed) {
                ::close(spare.back());
                spare.pop_back();
                // Each write runs with one more free descriptor than the one before, from 1 to 8,
                // so at least one write finds enough for the folder but not for the file.
                defaults->setInteger(QStringLiteral("other"), freed);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    for (const auto& name : names) {
        // Neither the refused reads nor the writes set the file aside.
        EXPECT_EQ(name.find(".damaged"), std::string::npos) << name;
    }
    // The file still holds the value written before the child ran.
    EXPECT_EQ(open()->integer(QStringLiteral("count")), 1);
}

TEST_F(FileUserDefaultsTest, KilledWriteLeavesPreviousFileIntact) {
    open()->setInteger(QStringLiteral("count"), 1);
    const QByteArray before = contents(folder / "app.orlin.vimble.json");

    EXPECT_EXIT(
        {
            storage::setBeforeRenameHookForTests([] { std::raise(SIGKILL); });
            open()->setInteger(QStringLiteral("count"), 2);
        },
        testing::KilledBySignal(SIGKILL), "");

    // The domain file is unchanged, so a write that dies part way leaves the previous contents
    // readable.
    EXPECT_EQ(contents(folder / "app.orlin.vimble.json"), before);
    EXPECT_EQ(open()->integer(QStringLiteral("count")), 1);
}

TEST_F(FileUserDefaultsTest, RemovingPersistentDomainRemovesOnlyItsFile) {
    auto app = open();
    auto snapshot = open(kSnapshotDefaultsDomain);
    app->setBool(QStringLiteral("seenWelcome"), true);
    snapshot->setBool(QStringLiteral("seenWelcome"), true);

    // Called on the app instance but naming the snapshot domain: only that domain's file is
    // removed.
    app->removePersistentDomain(QString::fromLatin1(kSnapshotDefaultsDomain));

    EXPECT_FALSE(fs::exists(folder / "app.orlin.vimble.snapshot.json"));
    // The snapshot instance also reads nothing afterwards, not a value kept from before the
    // removal.
    EXPECT_EQ(snapshot->boolValue(QStringLiteral("seenWelcome")), std::nullopt);
    EXPECT_EQ(app->boolValue(QStringLiteral("seenWelcome")), true);
}

// A dotfiles set-up: the config folder, or the domain file in it, is a link the user made.
struct LinkedSetUp {
    const char* name;
    bool folderIsLink;
    bool fileIsLink;
    // When false and the file is a link, the link dangles until the first write.
    bool targetExists;
};

const LinkedSetUp kLinkedSetUps[] = {
    {"linked folder", true, false, true},
    {"linked domain file", false, true, true},
    {"linked file in linked folder", true, true, true},
    {"link to a file not made yet", false, true, false},
};

class LinkedDefaults : public testing::TestWithParam<LinkedSetUp> {};

TEST_P(LinkedDefaults, ReadThroughTheLinkAndWriteWhereItPoints) {
    const LinkedSetUp& setUp = GetParam();
    const fs::path home = makeTempDir("dotfiles");
    const fs::path dotfiles = home / "dotfiles";
    fs::create_directories(dotfiles / "orlin");
    const fs::path real = dotfiles / "orlin" / "real.json";
    if (setUp.targetExists) {
        std::ofstream(real) << R"({"count":{"int":1}})";
    }
    const fs::path folder = home / "config" / "orlin";
    fs::create_directories(folder.parent_path());
    if (setUp.folderIsLink) {
        // The config folder becomes a link to dotfiles/orlin, so real.json then also sits inside
        // the folder itself.
        fs::create_directory_symlink(dotfiles / "orlin", folder);
    } else {
        fs::create_directories(folder);
    }
    const fs::path file = folder / "app.orlin.vimble.json";
    if (setUp.fileIsLink) {
        // Relative, as dotfiles managers make them.
        fs::create_symlink(setUp.folderIsLink ? fs::path("real.json") : fs::relative(real, folder),
                           file);
    } else if (setUp.targetExists) {
        // Without a link, the prepared file is moved in as the plain domain file.
        fs::rename(real, file);
    }
    auto open = [&] {
        return FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain), qpath(folder));
    };

    auto defaults = open();
    EXPECT_EQ(defaults->integer(QStringLiteral("count")),
              setUp.targetExists ? std::optional<qint64>(1) : std::nullopt);
    defaults->setInteger(QStringLiteral("other"), 2);
    // Writing through a link, even a dangling one, counts as a successful write.
    EXPECT_EQ(defaults->failedWrites(), 0);

    EXPECT_EQ(open()->integer(QStringLiteral("other")), 2);
    EXPECT_EQ(open()->integer(QStringLiteral("count")),
              setUp.targetExists ? std::optional<qint64>(1) : std::nullopt);
    // Both links are still links afterwards: the write is not allowed to replace them with a plain
    // folder or file.
    EXPECT_EQ(fs::is_symlink(folder), setUp.folderIsLink);
    EXPECT_EQ(fs::is_symlink(file), setUp.fileIsLink);
    for (const auto& entry : fs::directory_iterator(dotfiles / "orlin")) {
        EXPECT_EQ(entry.path().filename().string().find(".damaged"), std::string::npos);
    }
    if (setUp.fileIsLink) {
        // The new key lands in the link's target, not in a file put in place of the link.
        EXPECT_TRUE(contents(real).contains("other"));
    }
}

INSTANTIATE_TEST_SUITE_P(DotFiles, LinkedDefaults, testing::ValuesIn(kLinkedSetUps), caseName);

TEST_F(FileUserDefaultsTest, WriteThatCannotBeMadeIsReported) {
    // The config folder's parent is a file: nothing can be made below it.
    std::ofstream(folder.parent_path() / "blocked") << "x";
    // Creating the folder fails because one of its parents is a regular file.
    auto defaults = FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain),
                                           qpath(folder.parent_path() / "blocked" / "orlin"));
    defaults->setInteger(QStringLiteral("count"), 1);
    // One failed setInteger counts as one failed write, and the instance stays usable.
    EXPECT_EQ(defaults->failedWrites(), 1);

    auto working = open();
    working->setInteger(QStringLiteral("count"), 1);
    // The same write into a normal folder counts no failure.
    EXPECT_EQ(working->failedWrites(), 0);
}

// One value that does not decode (written by a newer version, or by hand) reads as absent; the
// others keep theirs, and a write of another key keeps it as it was.
TEST_F(FileUserDefaultsTest, UndecodableValueReadsAbsentAndOthersKeepTheirs) {
    fs::create_directories(folder);
    const fs::path file = folder / "app.orlin.vimble.json";
    // The huge value is one more than the largest 64-bit signed integer, and colour is a kind the
    // store does not know.
    std::ofstream(file) << R"({"count":{"int":1},"huge":{"int":9223372036854775808},)"
                           R"("odd":{"colour":"red"},"name":{"string":"x"}})";

    auto defaults = open();
    // Only the two values that decode are shown; the file as a whole is not treated as damaged.
    EXPECT_EQ(defaults->dictionaryRepresentation(),
              (StoredValues{{QStringLiteral("count"), StoredValue(1)},
                            {QStringLiteral("name"), StoredValue("x")}}));
    defaults->setInteger(QStringLiteral("count"), 2);
    defaults->setString(QStringLiteral("odd"), QStringLiteral("replaced"));

    // An undecodable value does not set the file aside.
    EXPECT_FALSE(fs::exists(folder / "app.orlin.vimble.json.damaged-1"));
    // Writing other keys keeps the undecodable entry exactly as it was written.
    EXPECT_TRUE(contents(file).contains(R"("huge":{"int":9223372036854775808})"));
    EXPECT_EQ(open()->dictionaryRepresentation(),
              (StoredValues{{QStringLiteral("count"), StoredValue(2)},
                            {QStringLiteral("name"), StoredValue("x")},
                            {QStringLiteral("odd"), StoredValue("replaced")}}));
    // Removing the undecodable key does drop it from the file.
    defaults->removeObject(QStringLiteral("huge"));
    EXPECT_FALSE(contents(file).contains("huge"));
}

struct DomainCase {
    const char* name;
    const char* domain;
};

// Each domain name is refused: empty, the parent folder, a leading dot, a path, a slash and a
// space.
const DomainCase kBadDomains[] = {
    {"empty", ""},    {"parent folder", ".."}, {"hidden", ".app"}, {"path", "../app.orlin.vimble"},
    {"slash", "a/b"}, {"space", "app orlin"},
};

class DefaultsDomainName : public testing::TestWithParam<DomainCase> {};

TEST_P(DefaultsDomainName, IsRefused) {
    // The single-argument open returns null for a refused name instead of opening a file.
    EXPECT_EQ(FileUserDefaults::open(QString::fromUtf8(GetParam().domain)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Unsafe, DefaultsDomainName, testing::ValuesIn(kBadDomains), caseName);

TEST(InMemoryUserDefaults, BehavesLikeDefaults) {
    InMemoryUserDefaults defaults;
    defaults.setData(QStringLiteral("d"), QByteArray("x"));
    EXPECT_EQ(defaults.data(QStringLiteral("d")), QByteArray("x"));
    // As in the file store, data stored as bytes is not read back as a string.
    EXPECT_EQ(defaults.string(QStringLiteral("d")), std::nullopt);
    // Removing another domain leaves this one's values in place; removing the app domain clears
    // them.
    defaults.removePersistentDomain(QStringLiteral("other"));
    EXPECT_TRUE(defaults.data(QStringLiteral("d")).has_value());
    defaults.removePersistentDomain(QString::fromLatin1(kAppDefaultsDomain));
    EXPECT_FALSE(defaults.data(QStringLiteral("d")).has_value());
}

} // namespace
} // namespace vimble::test
