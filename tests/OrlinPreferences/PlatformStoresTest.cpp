// The sync over the application's real store interfaces: user defaults and the shared
// key-value store with its notifications.

#include "OrlinPreferences/PreferenceSync.h"
#include "OrlinPreferences/UbiquitousPreferenceStorage.h"
#include "Platform/Storage/InMemoryKeyValueStore.h"
#include "Platform/Storage/InMemoryUserDefaults.h"

#include "support/NamedCase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

const QString kShowClicks = QStringLiteral("showClicks");
// The name under which the showClicks record sits in the key-value store; later tests read and
// write it directly.
const QString kStorageKey = QStringLiteral("syncedPreference.v1.showClicks");

struct ReasonCase {
    const char* name;
    std::optional<int> reason;
    std::optional<PreferenceCloudIssue> issue;
};

// Reasons are plain integers. 2 maps to quotaExceeded and 3 to accountChanged; 0, 1, 7 and an
// absent reason all clear the issue.
const ReasonCase kReasonCases[] = {
    {"server change", 0, std::nullopt},
    {"initial sync", 1, std::nullopt},
    {"quota violation", 2, PreferenceCloudIssue::quotaExceeded},
    {"account change", 3, PreferenceCloudIssue::accountChanged},
    {"unknown reason", 7, std::nullopt},
    {"no reason", std::nullopt, std::nullopt},
};

class NotificationReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(NotificationReason, ReplacesTheIssueBeforeTheHandlerRuns) {
    const auto& c = GetParam();
    InMemoryKeyValueStore store;
    UbiquitousPreferenceStorage storage(store);
    // The outer optional stays empty until the handler runs; the inner one holds the issue seen
    // inside it.
    std::optional<std::optional<PreferenceCloudIssue>> seenIssue;
    // The sentinel reveals whether the handler has run, since the handler replaces it with the
    // keys it was given.
    QSet<QString> seenKeys{QStringLiteral("sentinel")};
    storage.setOnExternalChange([&](const QSet<QString>& keys) {
        seenIssue = storage.issue();
        seenKeys = keys;
    });
    // An earlier quota problem, which every later notice replaces.
    store.postExternalChange({2, QStringList{}});
    QCoreApplication::processEvents();
    // The issue is read only after processEvents, because the notice is handled from the event
    // loop.
    ASSERT_EQ(storage.issue(), PreferenceCloudIssue::quotaExceeded);
    seenKeys = {QStringLiteral("sentinel")};
    // A notice without changed keys still reaches the handler, with no keys.
    store.postExternalChange({c.reason, std::nullopt});
    // Directly after posting, the handler has not run, so the sentinel must still be there.
    EXPECT_FALSE(seenKeys.isEmpty()) << "delivered from the event loop, not inside the notice";
    QCoreApplication::processEvents();
    ASSERT_TRUE(seenIssue);
    EXPECT_EQ(*seenIssue, c.issue);
    EXPECT_TRUE(seenKeys.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NotificationReason, testing::ValuesIn(kReasonCases), caseName);

// A notice posted while the storage exists but still queued when it is destroyed must not call the
// handler of the dead storage.
TEST(UbiquitousPreferenceStorage, NoticePendingWhenDestroyedDoesNothing) {
    InMemoryKeyValueStore store;
    bool called = false;
    {
        UbiquitousPreferenceStorage storage(store);
        storage.setOnExternalChange([&](const QSet<QString>&) { called = true; });
        store.postExternalChange({0, QStringList{kStorageKey}});
    }
    QCoreApplication::processEvents();
    // A notice posted after the storage is gone must reach no handler either.
    store.postExternalChange({0, QStringList{kStorageKey}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(PreferenceSyncCreation, KeepsWriterAndAccountBookkeepingAcrossStarts) {
    InMemoryUserDefaults defaults;
    InMemoryKeyValueStore store;
    // On first creation, create writes a writer id and an account marker into defaults and
    // synchronizes the store exactly once.
    auto first = PreferenceSync::create(defaults, store, {kShowClicks});
    const auto writer = defaults.string(PreferenceSync::writerKey);
    const auto marker = defaults.data(PreferenceSync::accountMarkerKey);
    ASSERT_TRUE(writer);
    // The writer must be a valid UUID in its 36-character uppercase text form.
    EXPECT_TRUE(QUuid::fromString(*writer).isNull() == false && writer->size() == 36 &&
                *writer == writer->toUpper());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->size(), 36);
    // With an account present, the current account equals the marker and the saved token equals
    // the store's identity token.
    EXPECT_EQ(defaults.data(PreferenceSync::accountKey), marker);
    EXPECT_EQ(defaults.data(PreferenceSync::accountTokenKey), store.identityToken());
    EXPECT_EQ(store.synchronizeCount(), 1);
    first->set(kShowClicks, true);
    first.reset();

    // A second creation over the same defaults reuses the writer and marker instead of minting new
    // ones, and it reads back the value set before.
    auto second = PreferenceSync::create(defaults, store, {kShowClicks});
    EXPECT_EQ(defaults.string(PreferenceSync::writerKey), writer);
    EXPECT_EQ(defaults.data(PreferenceSync::accountMarkerKey), marker);
    EXPECT_EQ(defaults.data(PreferenceSync::accountKey), marker);
    EXPECT_EQ(second->value<bool>(kShowClicks), true);
}

TEST(PreferenceSyncCreation, RecordsOfAMachineThatNeverHadAnAccountDoNotSurviveARestart) {
    InMemoryUserDefaults defaults;
    InMemoryKeyValueStore store;
    // With no identity token, the write stays out of the store and is gone after the sync is
    // recreated.
    store.setIdentityToken(std::nullopt);
    auto sync = PreferenceSync::create(defaults, store, {kShowClicks});
    sync->set(kShowClicks, true);
    EXPECT_EQ(sync->value<bool>(kShowClicks), true);
    EXPECT_FALSE(store.data(kStorageKey));
    sync.reset();
    sync = PreferenceSync::create(defaults, store, {kShowClicks});
    EXPECT_EQ(sync->value<bool>(kShowClicks), std::nullopt);
}

TEST(PreferenceSyncCreation, OutsideChangesAndSignInArriveThroughTheStore) {
    InMemoryUserDefaults defaults;
    InMemoryKeyValueStore store;
    auto sync = PreferenceSync::create(defaults, store, {kShowClicks});
    int calls = 0;
    sync->addObserver(kShowClicks, [&] { ++calls; });

    // A record at revision 3 from another writer arrives as an outside change; the observer must
    // run exactly once and the value becomes false.
    const auto other = encodePreferenceRecord(PreferenceRecord::make(3, "OTHER", "false"));
    store.setExternally(kStorageKey, StoredValue(*other));
    store.postExternalChange({0, QStringList{kStorageKey}});
    QCoreApplication::processEvents();
    EXPECT_EQ(sync->value<bool>(kShowClicks), false);
    EXPECT_EQ(calls, 1);

    // Signed out, a write stays here; the same account coming back carries it over.
    store.setIdentityToken(std::nullopt);
    QCoreApplication::processEvents();
    sync->set(kShowClicks, true);
    // While signed out, the local write has not touched the store, which still holds the other
    // writer's record.
    EXPECT_EQ(store.data(kStorageKey), other);
    store.setIdentityToken(QByteArray("test-account"));
    QCoreApplication::processEvents();
    const auto pushed = PreferenceSync::loadRecord(UbiquitousPreferenceStorage(store), kShowClicks);
    ASSERT_TRUE(pushed);
    // When the account returns, the local write is pushed at revision 4, one above the record it
    // replaces.
    EXPECT_EQ(pushed->revision, 4u);
    EXPECT_EQ(pushed->payload, "true");
}

} // namespace
} // namespace vimble::test
