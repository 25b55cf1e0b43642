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

QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

QByteArray contents(const fs::path& path) {
    QFile file(qpath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileUserDefaultsTest : public testing::Test {
protected:
    fs::path folder = makeTempDir("defaults") / "orlin";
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
    EXPECT_EQ(other->string(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(other->doubleValue(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(other->boolValue(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(other->integer(QStringLiteral("name")), std::nullopt);
    EXPECT_EQ(other->data(QStringLiteral("missing")), std::nullopt);
}

TEST_F(FileUserDefaultsTest, TwoWritersOfOneDomainKeepEachOthersKeys) {
    auto first = open();
    auto second = open();
    EXPECT_EQ(first->boolValue(QStringLiteral("a")), std::nullopt); // caches an empty domain
    second->setBool(QStringLiteral("b"), true);
    first->setBool(QStringLiteral("a"), true);
    second->removeObject(QStringLiteral("missing"));

    EXPECT_EQ(second->boolValue(QStringLiteral("a")), true);
    EXPECT_EQ(first->boolValue(QStringLiteral("b")), true);
    first->removeObject(QStringLiteral("b"));
    EXPECT_EQ(second->boolValue(QStringLiteral("b")), std::nullopt);
}

TEST_F(FileUserDefaultsTest, KeepsFilesPrivate) {
    open()->setString(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder / "app.orlin.vimble.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileUserDefaultsTest, DamagedFileReadsEmptyAndIsKeptAside) {
    fs::create_directories(folder);
    const fs::path file = folder / "app.orlin.vimble.json";
    std::ofstream(file) << R"({"count":{"int":1},"broken":)";

    auto defaults = open();
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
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
        std::ofstream(folder / ("app.orlin.vimble.json.damaged-" + std::to_string(n))) << n;
    }

    auto defaults = open();
    defaults->setInteger(QStringLiteral("count"), 2);

    EXPECT_EQ(contents(file), damaged);
    EXPECT_EQ(open()->integer(QStringLiteral("count")), std::nullopt);
}

// With the process out of descriptors, the file's own open fails while the folder's may succeed:
// a refused read is no damage, so the file is neither set aside nor replaced.
TEST_F(FileUserDefaultsTest, ReadRefusedBySystemKeepsTheFile) {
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
        EXPECT_EQ(name.find(".damaged"), std::string::npos) << name;
    }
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

    EXPECT_EQ(contents(folder / "app.orlin.vimble.json"), before);
    EXPECT_EQ(open()->integer(QStringLiteral("count")), 1);
}

TEST_F(FileUserDefaultsTest, RemovingPersistentDomainRemovesOnlyItsFile) {
    auto app = open();
    auto snapshot = open(kSnapshotDefaultsDomain);
    app->setBool(QStringLiteral("seenWelcome"), true);
    snapshot->setBool(QStringLiteral("seenWelcome"), true);

    app->removePersistentDomain(QString::fromLatin1(kSnapshotDefaultsDomain));

    EXPECT_FALSE(fs::exists(folder / "app.orlin.vimble.snapshot.json"));
    EXPECT_EQ(snapshot->boolValue(QStringLiteral("seenWelcome")), std::nullopt);
    EXPECT_EQ(app->boolValue(QStringLiteral("seenWelcome")), true);
}

struct DomainCase {
    const char* name;
    const char* domain;
};

const DomainCase kBadDomains[] = {
    {"empty", ""},    {"parent folder", ".."}, {"hidden", ".app"}, {"path", "../app.orlin.vimble"},
    {"slash", "a/b"}, {"space", "app orlin"},
};

class DefaultsDomainName : public testing::TestWithParam<DomainCase> {};

TEST_P(DefaultsDomainName, IsRefused) {
    EXPECT_EQ(FileUserDefaults::open(QString::fromUtf8(GetParam().domain)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Unsafe, DefaultsDomainName, testing::ValuesIn(kBadDomains), caseName);

TEST(InMemoryUserDefaults, BehavesLikeDefaults) {
    InMemoryUserDefaults defaults;
    defaults.setData(QStringLiteral("d"), QByteArray("x"));
    EXPECT_EQ(defaults.data(QStringLiteral("d")), QByteArray("x"));
    EXPECT_EQ(defaults.string(QStringLiteral("d")), std::nullopt);
    defaults.removePersistentDomain(QStringLiteral("other"));
    EXPECT_TRUE(defaults.data(QStringLiteral("d")).has_value());
    defaults.removePersistentDomain(QString::fromLatin1(kAppDefaultsDomain));
    EXPECT_FALSE(defaults.data(QStringLiteral("d")).has_value());
}

} // namespace
} // namespace vimble::test
