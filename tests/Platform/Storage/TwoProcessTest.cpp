// Two processes on one sync folder behave as two machines: these drive vimble-devtool as the
// other process.

#include "Platform/Storage/FileUserDefaults.h"
#include "Platform/Storage/FolderKeyValueStore.h"
#include "Platform/Storage/SafeFiles.h"

#include "support/EventLoopWait.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace vimble::test {
namespace {

namespace fs = std::filesystem;

// Converts a filesystem path into the QString form that the environment variables and storage
// calls take.
QString peerQPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// One simulated machine: its own config home, the shared sync folder.
class Machine {
public:
    // Each machine gets a fresh config home under its own temporary folder but shares the same
    // sync folder, which makes two processes behave as two machines. A quota of zero or less
    // leaves VIMBLE_SYNC_QUOTA_BYTES unset.
    Machine(const char* name, const fs::path& syncFolder, qint64 quotaBytes = 0) {
        m_environment = QProcessEnvironment::systemEnvironment();
        const fs::path config = makeTempDir(name) / "config";
        fs::create_directories(config);
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), peerQPath(config));
        m_environment.insert(QStringLiteral("VIMBLE_SYNC_DIR"), peerQPath(syncFolder));
        if (quotaBytes > 0) {
            m_environment.insert(QStringLiteral("VIMBLE_SYNC_QUOTA_BYTES"),
                                 QString::number(quotaBytes));
        }
    }

    struct Result {
        // Stays -1 when the process did not exit normally.
        int status = -1;
        QString out;
    };

    Result run(const QStringList& args) const {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(QStringLiteral(VIMBLE_DEVTOOL_PATH), args);
        process.waitForFinished(10'000);
        // exitCode has meaning only after a normal exit, so a crash is reported as status -1
        // instead.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput())};
    }

    // Starts the devtool without waiting for it.
    std::unique_ptr<QProcess> start(const QStringList& args) const {
        // The caller owns the returned process and decides when to wait for it.
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->start(QStringLiteral(VIMBLE_DEVTOOL_PATH), args);
        return process;
    }

    // Starts `kv watch` and returns once it watches.
    void startWatching() {
        m_watcher = std::make_unique<QProcess>();
        m_watcher->setProcessEnvironment(m_environment);
        m_watcher->start(QStringLiteral(VIMBLE_DEVTOOL_PATH),
                         {QStringLiteral("kv"), QStringLiteral("watch"),
                          QStringLiteral("--timeout"), QStringLiteral("30")});
        // The watcher announces itself on standard error. Waiting for that announcement means
        // changes made afterwards happen while it is already watching.
        ASSERT_TRUE(waitUntil(
            [&] { return m_watcher->readAllStandardError().contains("watching"); }, 10'000));
    }

    // Waits for the watcher to print the line.
    bool watcherPrints(const QString& line) {
        return waitUntil([&] {
            // Output is gathered into m_seen because a line can arrive split across reads;
            // matching whole lines of everything seen so far also keeps earlier lines findable on
            // later calls.
            m_seen += QString::fromUtf8(m_watcher->readAllStandardOutput());
            return m_seen.split(QLatin1Char('\n')).contains(line);
        });
    }

    ~Machine() {
        if (m_watcher) {
            // The watcher was started with a 30-second timeout, so it is killed here rather than
            // waited for.
            m_watcher->kill();
            m_watcher->waitForFinished();
        }
    }

private:
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_watcher;
    QString m_seen;
};

TEST(TwoProcesses, ShareChangesAccountChangesAndQuota) {
    const fs::path sync = makeTempDir("shared") / "sync";
    Machine a("a", sync);
    Machine b("b", sync);
    // Getting a missing key exits with status 1; the run is still needed because it creates the
    // folder and its account before b starts watching.
    ASSERT_EQ(a.run({QStringLiteral("kv"), QStringLiteral("get"), QStringLiteral("none")}).status,
              1); // creates the folder and its account
    b.startWatching();

    EXPECT_EQ(a.run({QStringLiteral("kv"), QStringLiteral("set"), QStringLiteral("greeting"),
                     QStringLiteral("hello")})
                  .status,
              0);
    EXPECT_TRUE(b.watcherPrints(QStringLiteral("change reason=0 keys=greeting")));
    EXPECT_EQ(b.run({QStringLiteral("kv"), QStringLiteral("get"), QStringLiteral("greeting")}).out,
              QStringLiteral("hello\n"));

    a.startWatching();
    // Rewriting the account file directly, outside both devtools, switches the folder's account;
    // both watchers must then report the greeting key.
    const storage::UniqueFd dir = storage::openDirectoryPath(peerQPath(sync), false);
    ASSERT_TRUE(storage::writeFileAtomically(dir.get(), QStringLiteral("account"), "other"));
    EXPECT_TRUE(a.watcherPrints(QStringLiteral("change reason=3 keys=greeting")));
    EXPECT_TRUE(b.watcherPrints(QStringLiteral("change reason=3 keys=greeting")));

    // A third machine limited to 300 bytes tries to store 400 characters. The set must exit with
    // status 1, print its change line, and leave no file for the key under the current account
    // "other".
    const Machine small("small", sync, 300);
    const auto refused = small.run({QStringLiteral("kv"), QStringLiteral("set"),
                                    QStringLiteral("big"), QString(400, QLatin1Char('x'))});
    EXPECT_EQ(refused.out, QStringLiteral("change reason=2 keys=big\n"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(
        fs::exists(sync / "accounts" / "other" /
                   FolderKeyValueStore::fileNameForKey(QStringLiteral("big")).toStdString()));
}

// Machines starting at once on a sync folder that does not exist yet: one makes it, the others
// join its account, and no write is kept in memory only.
TEST(TwoProcesses, StartingTogetherOnANewFolderLoseNoWrite) {
    // Several rounds of five machines each give the start-up race more chances to show itself.
    constexpr int kRounds = 3;
    constexpr int kMachines = 5;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path sync = makeTempDir("race") / "sync";
        std::vector<std::unique_ptr<Machine>> machines;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int m = 0; m < kMachines; ++m) {
            machines.push_back(std::make_unique<Machine>("racer", sync));
        }
        // Every Machine is built before any writer starts, so the writers launch as close together
        // as possible.
        for (int m = 0; m < kMachines; ++m) {
            writers.push_back(
                machines[m]->start({QStringLiteral("kv"), QStringLiteral("set"),
                                    QStringLiteral("key%1").arg(m), QStringLiteral("v")}));
        }
        for (auto& writer : writers) {
            ASSERT_TRUE(writer->waitForFinished(10'000));
            EXPECT_EQ(writer->exitCode(), 0);
        }
        for (int m = 0; m < kMachines; ++m) {
            // Reading every key through machine 0 shows that each writer's value reached the
            // shared folder, not just the writer's own process.
            EXPECT_EQ(machines[0]
                          ->run({QStringLiteral("kv"), QStringLiteral("get"),
                                 QStringLiteral("key%1").arg(m)})
                          .out,
                      QStringLiteral("v\n"))
                << "round " << round << " machine " << m;
        }
        // Any entry that start-up leaves beside the sync folder, such as a temporary folder, makes
        // this list differ from the single name "sync".
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(sync.parent_path())) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{"sync"});
    }
}

struct KindCase {
    const char* name;
    const char* type;
    const char* text;
    StoredValue value;
};

// Each kind is set by the devtool from text and read back here, then written here and read back by
// the devtool. -9007199254740993 is 2^53 + 1 below zero, which no double holds exactly, so the row
// fails if the integer passes through a double anywhere.
const KindCase kKinds[] = {
    {"integer", "int", "42", StoredValue(qint64{42})},
    {"negative 64 bit integer", "int", "-9007199254740993", StoredValue(qint64{-9007199254740993})},
    {"double", "double", "1.5", StoredValue(1.5)},
    {"bool", "bool", "true", StoredValue(true)},
    {"text of digits", "string", "42", StoredValue(QStringLiteral("42"))},
    {"data", "data-base64", "AP8=", StoredValue(QByteArray("\x00\xff", 2))},
};

class DefaultsBetweenProcesses : public testing::TestWithParam<KindCase> {};

TEST_P(DefaultsBetweenProcesses, KeepTheirKind) {
    const KindCase& kind = GetParam();
    const fs::path config = makeTempDir("config");
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), peerQPath(config));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VIMBLE_DEVTOOL_PATH),
                  {QStringLiteral("defaults"), QStringLiteral("set"),
                   QString::fromLatin1(kAppDefaultsDomain), QStringLiteral("key"),
                   QString::fromLatin1(kind.type), QString::fromLatin1(kind.text)});
    ASSERT_TRUE(process.waitForFinished(10'000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    // The devtool is expected to have written under this subfolder of the config home that it was
    // given.
    const auto defaults = FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain),
                                                 peerQPath(config / "orlin"));
    const auto value = defaults->object(QStringLiteral("key"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->variant().index(), kind.value.variant().index());
    EXPECT_EQ(*value, kind.value);

    // And back: the other process reads what this one wrote with the same kind.
    defaults->setObject(QStringLiteral("back"), kind.value);
    // The same QProcess is reused for this second run, which is valid only because the first run
    // has already finished.
    process.start(QStringLiteral(VIMBLE_DEVTOOL_PATH),
                  {QStringLiteral("defaults"), QStringLiteral("get"),
                   QString::fromLatin1(kAppDefaultsDomain), QStringLiteral("back")});
    ASSERT_TRUE(process.waitForFinished(10'000));
    // The devtool prints the type and then the text, so its output must match the row exactly, for
    // example "int 42\n".
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              QStringLiteral("%1 %2\n").arg(QLatin1String(kind.type), QLatin1String(kind.text)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DefaultsBetweenProcesses, testing::ValuesIn(kKinds), caseName);

} // namespace
} // namespace vimble::test
