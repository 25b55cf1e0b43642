/*
 * Tests FolderKeyValueStore, which syncs key-value records through a shared folder, each store
 * standing for one machine. The folder holds an account file naming the account, and records live
 * in one file per key under accounts followed by that name. The fixture sets quotas and a long
 * rescan interval, so changes arrive through the file watcher unless a case calls rescan itself.
 * It also records each store's changedExternally signals in a map keyed by the store. Cases wait
 * on the event loop with waitUntil or pumpEvents before checking what each store reports and
 * holds.
 */
#include "Platform/Storage/FolderKeyValueStore.h"
#include "Platform/Storage/SafeFiles.h"

#include "support/EventLoopWait.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

namespace vimble::test {
namespace {

namespace fs = std::filesystem;

// Builds the QString from the path's std::string, which QString reads as UTF-8.
QString storeQPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Each store stands for one machine; both see the same folder.
class FolderKeyValueStoreTest : public testing::Test {
protected:
    // The sync subfolder is not created here: a store that finds no folder makes it along with a
    // new account.
    fs::path folder = makeTempDir("sync") / "sync";

    // Defaults give a quota of 1 MiB and 1024 keys.
    std::unique_ptr<FolderKeyValueStore> makeStore(qint64 quotaBytes = 1024 * 1024,
                                                   int quotaKeys = 1024) {
        return makeStore(folder, quotaBytes, quotaKeys);
    }

    std::unique_ptr<FolderKeyValueStore>
    makeStore(const fs::path& at, qint64 quotaBytes = 1024 * 1024, int quotaKeys = 1024) {
        FolderKeyValueStore::Options options;
        options.folder = storeQPath(at);
        options.quotaBytes = quotaBytes;
        options.quotaKeys = quotaKeys;
        // Long enough that changes in these tests arrive through the file watcher.
        options.rescanIntervalMs = 60'000;
        auto store = std::make_unique<FolderKeyValueStore>(options);
        // Each store's changes are kept under its raw pointer and stay in the map after the store
        // is destroyed.
        QObject::connect(store.get(), &KeyValueStore::changedExternally,
                         [this, raw = store.get()](const KeyValueStoreChange& change) {
                             changes[raw].push_back(change);
                         });
        return store;
    }

    fs::path accountFolder(const KeyValueStore& store) {
        // The identity token names the account's subfolder, for example accounts/second-account;
        // "none" is used when the store is signed out.
        return folder / "accounts" / store.identityToken().value_or("none").toStdString();
    }

    void writeAccount(const char* id) {
        const storage::UniqueFd dir = storage::openDirectoryPath(storeQPath(folder), false);
        // Replaces the account file in one step, so a watching store never reads a half-written
        // id.
        ASSERT_TRUE(storage::writeFileAtomically(dir.get(), QStringLiteral("account"), id));
    }

    std::map<const KeyValueStore*, std::vector<KeyValueStoreChange>> changes;
};

// Builds the change expected in the signal from the reason's code and the keys it lists.
KeyValueStoreChange change(KeyValueChangeReason reason, QStringList keys) {
    return {reasonCode(reason), std::move(keys)};
}

TEST_F(FolderKeyValueStoreTest, FirstStoreMakesTheAccountOthersJoinIt) {
    auto first = makeStore();
    auto second = makeStore();

    ASSERT_TRUE(first->identityToken().has_value());
    EXPECT_EQ(second->identityToken(), first->identityToken());
    // The store that makes the folder creates it owner-only (0700).
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(FolderKeyValueStoreTest, FolderWithoutAccountIsSignedOutAndWritesNoFiles) {
    fs::create_directories(folder);
    // The folder exists but has no account file, so the store is signed out instead of making an
    // account.
    auto store = makeStore();

    store->setData(QStringLiteral("k"), "v");

    EXPECT_EQ(store->identityToken(), std::nullopt);
    EXPECT_EQ(store->data(QStringLiteral("k")), QByteArray("v"));
    // A signed-out store keeps the value in memory only and writes nothing into the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0);
}

TEST_F(FolderKeyValueStoreTest, ChangesReachTheOtherStoreButNeverComeBack) {
    auto writer = makeStore();
    auto reader = makeStore();

    writer->setData(QStringLiteral("greeting"), "hello");
    ASSERT_TRUE(waitUntil([&] { return !changes[reader.get()].empty(); }));
    EXPECT_EQ(changes[reader.get()].front(),
              change(KeyValueChangeReason::serverChange, {QStringLiteral("greeting")}));
    EXPECT_EQ(reader->data(QStringLiteral("greeting")), QByteArray("hello"));

    writer->removeObject(QStringLiteral("greeting"));
    ASSERT_TRUE(waitUntil([&] { return changes[reader.get()].size() == 2; }));
    // The removal arrives as a second change, and the key then reads as absent.
    EXPECT_EQ(reader->object(QStringLiteral("greeting")), std::nullopt);

    writer->rescan();
    pumpEvents(200);
    // A rescan finds the writer's own files, but it reports no change for them.
    EXPECT_TRUE(changes[writer.get()].empty());
}

// A file that another machine left half-written keeps the value, and its removal afterwards
// still removes the key.
TEST_F(FolderKeyValueStoreTest, RemovalAfterADamagedFileStillRemovesTheKey) {
    auto writer = makeStore();
    writer->setData(QStringLiteral("greeting"), "hello");
    // Made after the write, so it reads the record when it starts.
    auto reader = makeStore();
    ASSERT_EQ(reader->data(QStringLiteral("greeting")), QByteArray("hello"));
    const fs::path file =
        accountFolder(*writer) /
        FolderKeyValueStore::fileNameForKey(QStringLiteral("greeting")).toStdString();

    // Truncated to a partial object, as if another machine's copy were still half-written.
    std::ofstream(file, std::ios::trunc) << R"({"greeting":{"data")";
    reader->rescan();
    // A record that fails to parse leaves the last good value in place.
    EXPECT_EQ(reader->data(QStringLiteral("greeting")), QByteArray("hello"));

    fs::remove(file);
    reader->rescan();
    // Deleting the record still removes the key and reports it as a server change.
    EXPECT_EQ(reader->object(QStringLiteral("greeting")), std::nullopt);
    ASSERT_FALSE(changes[reader.get()].empty());
    EXPECT_EQ(changes[reader.get()].back(),
              change(KeyValueChangeReason::serverChange, {QStringLiteral("greeting")}));
}

TEST_F(FolderKeyValueStoreTest, KeepsKindsAcrossStores) {
    auto writer = makeStore();
    writer->setObject(QStringLiteral("count"), StoredValue(qint64{42}));
    writer->setObject(QStringLiteral("on"), StoredValue(true));

    auto reader = makeStore();
    EXPECT_EQ(reader->object(QStringLiteral("count")), StoredValue(qint64{42}));
    // The integer 42 is kept as an integer: read as data it gives none.
    EXPECT_EQ(reader->data(QStringLiteral("count")), std::nullopt);
    EXPECT_EQ(reader->object(QStringLiteral("on")), StoredValue(true));
}

TEST_F(FolderKeyValueStoreTest, WriteOverQuotaIsNotStoredAndReportedLater) {
    // A quota of 300 bytes and 2 keys.
    auto store = makeStore(300, 2);
    store->setData(QStringLiteral("small"), "x");

    // 400 bytes is over the 300-byte quota, so the record is refused and no file is written.
    store->setData(QStringLiteral("large"), QByteArray(400, 'x'));
    // The violation is not reported while setData runs; it arrives later through the event loop.
    EXPECT_TRUE(changes[store.get()].empty()) << "reported inside the call";
    ASSERT_TRUE(waitUntil([&] { return !changes[store.get()].empty(); }));
    EXPECT_EQ(changes[store.get()].front(),
              change(KeyValueChangeReason::quotaViolation, {QStringLiteral("large")}));
    EXPECT_EQ(store->object(QStringLiteral("large")), std::nullopt);
    EXPECT_FALSE(
        fs::exists(accountFolder(*store) /
                   FolderKeyValueStore::fileNameForKey(QStringLiteral("large")).toStdString()));

    store->setData(QStringLiteral("second"), "y");
    // small and second already use both keys, so a third key is refused.
    store->setData(QStringLiteral("third"), "z");
    // Replacing an existing key adds no key and fits in the bytes, so it is stored.
    store->setData(QStringLiteral("small"), "replaced");
    ASSERT_TRUE(waitUntil([&] { return changes[store.get()].size() == 2; }));
    EXPECT_EQ(changes[store.get()].back(),
              change(KeyValueChangeReason::quotaViolation, {QStringLiteral("third")}));
    EXPECT_EQ(store->data(QStringLiteral("small")), QByteArray("replaced"));
}

TEST_F(FolderKeyValueStoreTest, NewAccountReplacesValuesInEveryStore) {
    auto first = makeStore();
    auto second = makeStore();
    int identityChanges = 0;
    QObject::connect(second.get(), &KeyValueStore::identityChanged, [&] { ++identityChanges; });
    first->setData(QStringLiteral("old"), "1");
    ASSERT_TRUE(waitUntil([&] { return second->data(QStringLiteral("old")).has_value(); }));
    // Drops the changes from the sync above, so each store's next entry is the account change.
    changes.clear();

    writeAccount("second-account");

    // The first store reports one account change and the second emits identityChanged once.
    ASSERT_TRUE(
        waitUntil([&] { return changes[first.get()].size() == 1 && identityChanges == 1; }));
    ASSERT_TRUE(waitUntil([&] { return changes[second.get()].size() == 1; }));
    for (const auto& store : {first.get(), second.get()}) {
        EXPECT_EQ(changes[store].front(),
                  change(KeyValueChangeReason::accountChange, {QStringLiteral("old")}));
        EXPECT_EQ(store->identityToken(), QByteArray("second-account"));
        // Values of the old account are gone, not carried over into the new one.
        EXPECT_EQ(store->object(QStringLiteral("old")), std::nullopt);
    }
    // Written under the new account now, visible to the other store.
    first->setData(QStringLiteral("new"), "2");
    EXPECT_TRUE(waitUntil([&] { return second->data(QStringLiteral("new")).has_value(); }));
}

TEST_F(FolderKeyValueStoreTest, AccountIdThatIsNotAPlainNameMeansSignedOut) {
    auto store = makeStore();
    // An id with path parts is not used as a folder name.
    writeAccount("../../escape");
    store->rescan();
    EXPECT_EQ(store->identityToken(), std::nullopt);
    store->setData(QStringLiteral("k"), "v");
    // Nothing is created outside the sync folder.
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escape"));
}

TEST_F(FolderKeyValueStoreTest, IgnoresLinksAndForeignFiles) {
    auto store = makeStore();
    const fs::path account = accountFolder(*store);
    const fs::path outside = folder.parent_path() / "outside";
    std::ofstream(outside) << R"({"linked":{"string":"secret"}})";
    // A link to a file outside the account folder is never followed.
    fs::create_symlink(
        outside,
        account / FolderKeyValueStore::fileNameForKey(QStringLiteral("linked")).toStdString());
    // A valid entry under another key's name, and plain garbage.
    std::ofstream(account / FolderKeyValueStore::fileNameForKey(QStringLiteral("a")).toStdString())
        << R"({"b":{"string":"wrong file"}})";
    // A file holding plain garbage instead of JSON.
    std::ofstream(account / "kZ2FyYmFnZQ") << "garbage";
    std::ofstream(account /
                  FolderKeyValueStore::fileNameForKey(QStringLiteral("good")).toStdString())
        << R"({"good":{"int":1}})";

    // Made afterwards, so it reads the account folder when it starts.
    auto other = makeStore();
    EXPECT_EQ(other->dictionaryRepresentation(),
              (StoredValues{{QStringLiteral("good"), StoredValue(1)}}));
}

// A folder whose account holds far more than this store's quota (another machine that kept a
// larger one, or a hostile folder): what is read and kept stays within the quota, when the store
// starts and when the records come in later.
struct OverQuotaCase {
    const char* name;
    // When true, the reader is made after the records are written; otherwise it exists first and
    // picks them up through rescan.
    bool atStart;
};

class RecordsOverTheQuota : public FolderKeyValueStoreTest,
                            public testing::WithParamInterface<OverQuotaCase> {};

TEST_P(RecordsOverTheQuota, AreNotKept) {
    constexpr qint64 quotaBytes = 4096;
    constexpr int quotaKeys = 8;
    std::unique_ptr<FolderKeyValueStore> reader;
    if (!GetParam().atStart) {
        reader = makeStore(quotaBytes, quotaKeys);
    }
    // The writer's quota is far larger, so all of its records are stored.
    auto writer = makeStore(qint64(1) << 30, 1 << 20);
    for (int i = 0; i < 12; ++i) {
        // Each alone is four times the reader's whole quota.
        writer->setData(QStringLiteral("large-%1").arg(i), QByteArray(4 * quotaBytes, 'x'));
    }
    // 24 small records: three times the reader's key quota.
    for (int i = 0; i < 3 * quotaKeys; ++i) {
        writer->setData(QStringLiteral("small-%1").arg(i), QByteArray(100, 'y'));
    }
    if (reader) {
        reader->rescan();
    } else {
        reader = makeStore(quotaBytes, quotaKeys);
    }

    const StoredValues kept = reader->dictionaryRepresentation();
    qint64 bytes = 0;
    for (const auto& [key, value] : kept) {
        // None of the large records is kept, whatever order they are read in.
        EXPECT_TRUE(key.startsWith(QStringLiteral("small-"))) << key.toStdString();
        // Measured as the key's UTF-8 bytes plus the encoded value.
        bytes += key.toUtf8().size() + encodeStoredValue(value).size();
    }
    EXPECT_LE(bytes, quotaBytes);
    // Exactly 8 records are kept: the key quota is filled, but not exceeded.
    EXPECT_EQ(kept.size(), std::size_t(quotaKeys));
}

const OverQuotaCase overQuotaCases[] = {{"at start", true}, {"coming in later", false}};
INSTANTIATE_TEST_SUITE_P(Cases, RecordsOverTheQuota, testing::ValuesIn(overQuotaCases), caseName);

// The sync folder may be a link into a file-sync tool's folder; inside it nothing is followed.
TEST_F(FolderKeyValueStoreTest, SyncFolderThatIsALinkWorks) {
    const fs::path real = folder.parent_path() / "file-sync-tool" / "vimble";
    fs::create_directories(real.parent_path());
    // Made at the real path, so it creates the folder and the account there.
    auto writer = makeStore(real);
    // The sync folder becomes a link to the real folder, made after the writer exists.
    fs::create_directory_symlink(real, folder);
    auto reader = makeStore();
    ASSERT_TRUE(writer->identityToken().has_value());
    EXPECT_EQ(reader->identityToken(), writer->identityToken());

    writer->setData(QStringLiteral("greeting"), "hello");
    ASSERT_TRUE(waitUntil([&] { return !changes[reader.get()].empty(); }));
    EXPECT_EQ(reader->data(QStringLiteral("greeting")), QByteArray("hello"));
    reader->setData(QStringLiteral("answer"), "yes");
    ASSERT_TRUE(waitUntil([&] { return !changes[writer.get()].empty(); }));
    // Changes travel both ways through the linked folder.
    EXPECT_EQ(writer->data(QStringLiteral("answer")), QByteArray("yes"));
    EXPECT_TRUE(fs::is_symlink(folder));

    // An accounts folder that is a link is not followed.
    const fs::path elsewhere = folder.parent_path() / "accounts-elsewhere";
    fs::rename(real / "accounts", elsewhere);
    // Moves accounts away and links it back in its old place.
    fs::create_directory_symlink(elsewhere, real / "accounts");
    // A new store sees nothing through the linked accounts folder.
    EXPECT_TRUE(makeStore()->dictionaryRepresentation().empty());
}

// Values whose stored form does not compare equal to the value in memory (NaN is unequal to
// itself; a lone surrogate is written as a replacement character): the store knows its own file
// by its stamp, so its own write still never comes back as another machine's change.
TEST_F(FolderKeyValueStoreTest, OwnWriteIsKnownByItsStampNotItsValue) {
    auto store = makeStore();
    store->setObject(QStringLiteral("nan"), StoredValue(std::numeric_limits<double>::quiet_NaN()));
    // 0xd800 is a lone high surrogate.
    store->setObject(QStringLiteral("surrogate"), StoredValue(QString(QChar(0xd800))));
    store->rescan();
    pumpEvents(100);
    // Neither of its own records is reported back to the store as a change.
    EXPECT_TRUE(changes[store.get()].empty());
}

struct KeyNameCase {
    const char* name;
    QString key;
};

const KeyNameCase kKeyNames[] = {
    {"slash", QStringLiteral("a/b")},          {"parent", QStringLiteral("..")},
    {"dot prefix", QStringLiteral(".hidden")}, {"unicode", QStringLiteral("Grüße")},
    {"long", QString(600, QLatin1Char('x'))},  {"almost long", QString(147, QLatin1Char('y'))},
};

class KeyFileName : public testing::TestWithParam<KeyNameCase> {};

TEST_P(KeyFileName, IsOnePlainFileName) {
    const QString name = FolderKeyValueStore::fileNameForKey(GetParam().key);
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_FALSE(name.startsWith(QLatin1Char('.')));
    // The name stays within 255 bytes of UTF-8, a common limit for one file name.
    EXPECT_LE(name.toUtf8().size(), 255);
    // The same key always maps to the same name.
    EXPECT_EQ(name, FolderKeyValueStore::fileNameForKey(GetParam().key));
    // Keys differing only in a trailing character map to different names, the long keys included.
    EXPECT_NE(name, FolderKeyValueStore::fileNameForKey(GetParam().key + QLatin1Char('z')));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyFileName, testing::ValuesIn(kKeyNames), caseName);

TEST_F(FolderKeyValueStoreTest, LongKeysRoundTripThroughTheFolder) {
    const QString key(600, QLatin1Char('x'));
    makeStore()->setData(key, "v");
    // A new store reads the 600-character key back from the folder, although its file name has to
    // stay within the length limit.
    EXPECT_EQ(makeStore()->data(key), QByteArray("v"));
}

} // namespace
} // namespace vimble::test
