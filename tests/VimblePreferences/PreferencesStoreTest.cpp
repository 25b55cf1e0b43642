/*
 * Tests PreferencesStore: how it reads stored format, next-number and countdown values, what each
 * setter writes, and which signals and recording callbacks fire. Plain tests put in-memory
 * defaults behind UserDefaultsPreferencesPersistence. Synced tests build two StoreMachine
 * instances that share one CloudServer. A change on one reaches the other only through explicit
 * push, pull or settle calls.
 */
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/CloudPreferencesPersistence.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"

#include "OrlinPreferences/FakeCloud.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

// The values a signal carried, in order.
template <class T, class Signal>
std::shared_ptr<std::vector<T>> record(PreferencesStore& store, Signal signal) {
    // The vector is shared so the lambda's copy keeps it alive. Using the store as the connection
    // context ends the connection when the store is destroyed.
    auto seen = std::make_shared<std::vector<T>>();
    QObject::connect(&store, signal, &store, [seen](const T& value) { seen->push_back(value); });
    return seen;
}

struct StoredCase {
    const char* name;
    std::optional<StoredValue> stored;
    const char* expected;
};

class FormatReading : public testing::TestWithParam<StoredCase> {};

TEST_P(FormatReading, AcceptsOnlyExactRawValues) {
    InMemoryUserDefaults defaults;
    // The missing case stores nothing, so the key is absent rather than holding an empty value.
    if (GetParam().stored) {
        defaults.setObject(PreferencesStore::formatKey, *GetParam().stored);
    }
    UserDefaultsPreferencesPersistence persistence(defaults);
    PreferencesStore store(persistence, nullptr);
    EXPECT_EQ(rawValue(store.format()), QString::fromLatin1(GetParam().expected));
}

// Only the exact lower-case raw names are accepted; a near spelling, another letter case or a
// non-string value all read as webp.
const StoredCase kFormatCases[] = {
    {"jpeg", StoredValue("jpeg"), "jpeg"}, {"png", StoredValue("png"), "png"},
    {"jpg", StoredValue("jpg"), "webp"},   {"upper case", StoredValue("PNG"), "webp"},
    {"a number", StoredValue(3), "webp"},  {"missing", std::nullopt, "webp"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormatReading, testing::ValuesIn(kFormatCases), caseName);

struct NextNumberCase {
    const char* name;
    std::optional<QString> stored;
    std::uint64_t expected;
};

class NextNumberReading : public testing::TestWithParam<NextNumberCase> {};

TEST_P(NextNumberReading, ParsesDecimalTextFromTwoUp) {
    EXPECT_EQ(PreferencesStore::nextNumberFromStored(GetParam().stored), GetParam().expected);
}

// The number is stored as decimal text. Values below two read as one, and a single leading plus is
// allowed. Text past the 64-bit maximum, or with any character other than an ASCII digit, is
// rejected and reads as one.
const NextNumberCase kNextNumberCases[] = {
    {"zero", QStringLiteral("0"), 1},
    {"one", QStringLiteral("1"), 1},
    {"two", QStringLiteral("2"), 2},
    {"plus sign", QStringLiteral("+7"), 7},
    {"largest", QStringLiteral("18446744073709551615"), 18446744073709551615u},
    {"two to the sixty-fourth", QStringLiteral("18446744073709551616"), 1},
    {"letters", QStringLiteral("abc"), 1},
    {"leading space", QStringLiteral(" 5"), 1},
    {"minus sign", QStringLiteral("-5"), 1},
    {"lone plus", QStringLiteral("+"), 1},
    {"non-ASCII digit", QString::fromUtf8("\u0665"), 1},
    {"empty", QString(), 1},
    {"missing", std::nullopt, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, NextNumberReading, testing::ValuesIn(kNextNumberCases), caseName);

TEST(PreferencesStoreReading, CountdownOutsideTheChoicesReadsAsZero) {
    // Only the menu's choices 3, 5 and 10 survive reading; 0, 4, negative and larger values all
    // read as 0.
    for (const qint64 stored : {0, 3, 5, 10, 4, -3, 11}) {
        const qint64 expected = stored == 3 || stored == 5 || stored == 10 ? stored : 0;
        EXPECT_EQ(PreferencesStore::countdownFromStored(stored), expected) << stored;
    }
}

class PlainStore : public testing::Test {
protected:
    InMemoryUserDefaults defaults;
    UserDefaultsPreferencesPersistence persistence{defaults};
};

TEST_F(PlainStore, CreationReadsDefaultsAndWritesNothing) {
    PreferencesStore store(persistence, nullptr);
    EXPECT_EQ(store.format(), ImageFormat::webp);
    EXPECT_FALSE(store.numbered());
    EXPECT_EQ(store.prefix(), QString());
    EXPECT_EQ(store.nextNumber(), 1u);
    EXPECT_FALSE(store.microphone());
    EXPECT_EQ(store.countdown(), 0);
    EXPECT_TRUE(store.showClicks());
    EXPECT_EQ(store.selectedMicrophoneID(), QString());
    // Reading defaults must not persist them, so the dictionary stays empty after construction.
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
}

TEST_F(PlainStore, EveryAssignmentWritesAndOnlyChangesNotify) {
    defaults.setString(PreferencesStore::formatKey, QStringLiteral("jpeg"));
    PreferencesStore store(persistence, nullptr);
    int recordingCalls = 0;
    store.setOnRecordingChange([&] { ++recordingCalls; });
    const auto formats = record<ImageFormat>(store, &PreferencesStore::formatChanged);
    const auto clicks = record<bool>(store, &PreferencesStore::showClicksChanged);

    // Removing the key first shows that assigning the value the store already holds still writes
    // it, while emitting no formatChanged.
    defaults.removeObject(PreferencesStore::formatKey);
    store.setFormat(ImageFormat::jpeg);
    EXPECT_EQ(defaults.string(PreferencesStore::formatKey), QStringLiteral("jpeg"));
    EXPECT_EQ(formats->size(), 0u);
    store.setFormat(ImageFormat::png);
    EXPECT_EQ(formats->size(), 1u);

    // showClicks defaults to true, so this write changes nothing and neither the signal nor the
    // recording callback fires.
    store.setShowClicks(true);
    EXPECT_EQ(defaults.boolValue(PreferencesStore::showClicksKey), true);
    EXPECT_EQ(recordingCalls, 0) << "an equal show-clicks value is no recording change";
    store.setShowClicks(false);
    EXPECT_EQ(clicks->size(), 1u);
    EXPECT_EQ(recordingCalls, 1);
    store.setMicrophone(false);
    store.setSelectedMicrophoneID(QString());
    // One call comes from the show-clicks change and one from each microphone setter, even though
    // both values equal what the store held.
    EXPECT_EQ(recordingCalls, 3) << "microphone choices always count";
    EXPECT_EQ(defaults.boolValue(PreferencesStore::microphoneKey), false);
    EXPECT_EQ(defaults.string(PreferencesStore::microphoneIDKey), QString());

    // Zero is lifted to one before both the in-memory value and the stored text are set.
    store.setNextNumber(0);
    EXPECT_EQ(store.nextNumber(), 1u);
    EXPECT_EQ(defaults.string(PreferencesStore::nextNumberKey), QStringLiteral("1"));
    store.setNextNumber(18446744073709551615u);
    EXPECT_EQ(defaults.string(PreferencesStore::nextNumberKey),
              QStringLiteral("18446744073709551615"));

    // A countdown outside the choices is kept and written as given, but a fresh store reads the
    // same stored 4 back as 0.
    store.setCountdown(4);
    EXPECT_EQ(store.countdown(), 4);
    EXPECT_EQ(defaults.integer(PreferencesStore::countdownKey), 4);
    EXPECT_EQ(PreferencesStore(persistence, nullptr).countdown(), 0);

    // External changes never reach a store over the plain persistence.
    persistence.setOnExternalChange([] { FAIL(); });
    // The plain persistence keeps no handler, so the FAIL() handler is never run and the getter
    // reports none.
    EXPECT_FALSE(persistence.onExternalChange());
}

struct PreviewCase {
    const char* name;
    const char* prefix;
    std::uint64_t nextNumber;
    ImageFormat format;
    const char* expected;
};

class NamePreview : public PlainStore, public testing::WithParamInterface<PreviewCase> {};

TEST_P(NamePreview, ShowsTheNextNumberedName) {
    PreferencesStore store(persistence, nullptr);
    store.setPrefix(QString::fromUtf8(GetParam().prefix));
    store.setNextNumber(GetParam().nextNumber);
    store.setFormat(GetParam().format);
    // Numbering is off here, yet the preview still shows the numbered form, so the preview does
    // not depend on that flag.
    store.setNumbered(false);
    EXPECT_EQ(store.nextFilePreview(), QString::fromUtf8(GetParam().expected));
}

// Numbers are padded to five digits and a wider number is printed in full. Leading dots and path
// parts are stripped from the prefix.
const PreviewCase kPreviewCases[] = {
    {"prefix", "Shot", 41, ImageFormat::jpeg, "Shot 00041.jpg"},
    {"no prefix", "", 1, ImageFormat::png, "00001.png"},
    {"leading dot", ".Shot", 2, ImageFormat::webp, "Shot 00002.webp"},
    {"path", "../../x", 1, ImageFormat::webp, "x 00001.webp"},
    {"exhausted", "", 18446744073709551615u, ImageFormat::png, "18446744073709551615.png"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NamePreview, testing::ValuesIn(kPreviewCases), caseName);

// Two distinct writer identities, one per simulated machine.
const QString kWriterA = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString kWriterB = QStringLiteral("EEEEEEEE-EEEE-EEEE-EEEE-EEEEEEEEEEEE");

// A machine running the whole stack: plain persistence, sync, cloud persistence, store.
struct StoreMachine : SyncMachine {
    // Passes the cloud persistence's synced key list to the shared machine setup.
    StoreMachine(CloudServer& server, const QString& writer)
        : SyncMachine(server, writer, CloudPreferencesPersistence::syncedKeys()) {}

    // Called after any local setup a test needs, since the store reads its values when
    // constructed. The persistence is built first because the store is constructed over it.
    void open() {
        cloudPersistence = std::make_unique<CloudPreferencesPersistence>(plain, *sync);
        store = std::make_unique<PreferencesStore>(*cloudPersistence, nullptr);
    }

    // Declared in this order so the store is destroyed before the cloud persistence it sits on,
    // and both before plain.
    UserDefaultsPreferencesPersistence plain{defaults};
    std::unique_ptr<CloudPreferencesPersistence> cloudPersistence;
    std::unique_ptr<PreferencesStore> store;
};

class SyncedStore : public testing::Test {
protected:
    CloudServer server;
    StoreMachine a{server, kWriterA};
    StoreMachine b{server, kWriterB};
};

TEST_F(SyncedStore, OutsideChangeIsAppliedWithoutWritingBack) {
    a.open();
    b.open();
    int recordingCalls = 0;
    b.store->setOnRecordingChange([&] { ++recordingCalls; });
    const auto clicks = record<bool>(*b.store, &PreferencesStore::showClicksChanged);

    // A's change reaches B only through the explicit push and pull.
    a.store->setShowClicks(false);
    a.cloud->push();
    const auto before = b.defaults.dictionaryRepresentation();
    b.cloud->pull();
    EXPECT_FALSE(b.store->showClicks());
    EXPECT_EQ(clicks->size(), 1u);
    EXPECT_EQ(recordingCalls, 1);
    // B's plain key stays unset: the outside value is taken from the merged record, not copied
    // into B's own defaults.
    EXPECT_FALSE(b.defaults.object(PreferencesStore::showClicksKey));
    EXPECT_EQ(b.localRecord(PreferencesStore::showClicksKey),
              a.localRecord(PreferencesStore::showClicksKey));
    auto after = b.defaults.dictionaryRepresentation();
    after.erase(PreferenceSync::recordPrefix + PreferencesStore::showClicksKey);
    EXPECT_EQ(after, before) << "only the merged record may change";
    // Expected false because applying the outside change must not queue a write of its own.
    EXPECT_FALSE(b.cloud->push()) << "nothing is written back";
}

TEST_F(SyncedStore, RemovalOnAnotherMachineReadsDefaultsOverLocalValues) {
    // Removing every synced key on A, then settling, makes B read the defaults even though its own
    // defaults hold other values.
    for (const QString& key : CloudPreferencesPersistence::syncedKeys()) {
        a.sync->remove(key);
    }
    b.defaults.setString(PreferencesStore::formatKey, QStringLiteral("png"));
    b.defaults.setBool(PreferencesStore::numberedKey, true);
    b.defaults.setString(PreferencesStore::prefixKey, QStringLiteral("Local"));
    b.defaults.setInteger(PreferencesStore::countdownKey, 5);
    b.defaults.setBool(PreferencesStore::showClicksKey, false);
    settle(a, b);
    b.open();
    EXPECT_EQ(b.store->format(), ImageFormat::webp);
    EXPECT_FALSE(b.store->numbered());
    EXPECT_EQ(b.store->prefix(), QString());
    EXPECT_EQ(b.store->countdown(), 0);
    EXPECT_TRUE(b.store->showClicks());
}

TEST_F(SyncedStore, PayloadOfAnotherTypeFallsBackToTheLocalValue) {
    // A string where a bool is expected cannot be used, so B falls back to its own stored false.
    a.sync->set(PreferencesStore::showClicksKey, QStringLiteral("yes"));
    settle(a, b);
    b.defaults.setBool(PreferencesStore::showClicksKey, false);
    b.open();
    EXPECT_FALSE(b.store->showClicks());
}

TEST_F(SyncedStore, AssignmentDuringTheAccountsReturnKeepsTheUsersValue) {
    // The cloud holds jpeg at revision 9; this machine is signed out.
    b.putLocal(
        PreferencesStore::formatKey,
        PreferenceRecord::make(9, kWriterB, encodePreferencePayload(QStringLiteral("jpeg"))));
    // Reconciling and pushing puts B's revision 9 record into the cloud before A starts.
    b.sync->reconcile({});
    b.cloud->push();
    // With its token cleared, A cannot reach the account, so it reports accountUnavailable and the
    // pull leaves the default webp.
    a.token.reset();
    a.open();
    a.sync->reconcile({});
    ASSERT_EQ(a.sync->issue(), PreferenceCloudIssue::accountUnavailable);
    a.cloud->pull();
    ASSERT_EQ(a.store->format(), ImageFormat::webp);

    // The account comes back, and the user picks png before any notice arrives.
    a.token = QByteArray("account-1");
    const auto formats = record<ImageFormat>(*a.store, &PreferencesStore::formatChanged);
    a.store->setFormat(ImageFormat::png);

    EXPECT_EQ(a.store->format(), ImageFormat::png);
    const auto png = encodePreferencePayload(QStringLiteral("png"));
    const auto record = a.localRecord(PreferencesStore::formatKey);
    ASSERT_TRUE(record);
    // The new record is one revision above the cloud's 9, so it wins over the jpeg record and
    // reaches the cloud at once. formatChanged fires exactly once, with png.
    EXPECT_EQ(record->revision, 10u);
    EXPECT_EQ(record->payload, png);
    EXPECT_EQ(a.cloudRecord(PreferencesStore::formatKey), record);
    EXPECT_EQ(*formats, std::vector{ImageFormat::png});
}

TEST(CloudPreferencesPersistence, UnregistersOnDestructionAndOutlivesTheSync) {
    CloudServer server;
    StoreMachine a(server, kWriterA);
    StoreMachine b(server, kWriterB);
    a.open();
    int calls = 0;
    a.cloudPersistence->setOnExternalChange([&] { ++calls; });
    // Both handlers increment the same count, so a count of one after the change shows that a
    // single handler ran, once.
    a.store.reset();
    a.cloudPersistence->setOnExternalChange([&] { ++calls; });
    b.sync->set(PreferencesStore::numberedKey, true);
    settle(a, b);
    EXPECT_EQ(calls, 1);
    // After the cloud persistence is gone, A's sync still applies a later change without it.
    a.cloudPersistence.reset();
    b.sync->set(PreferencesStore::numberedKey, false);
    settle(a, b);
    EXPECT_EQ(a.sync->value<bool>(PreferencesStore::numberedKey), false);

    b.defaults.setBool(PreferencesStore::numberedKey, false);
    b.open();
    b.store.reset();
    // The sync is destroyed while the cloud persistence still exists; reading then answers with
    // B's local false instead of the default true passed in.
    b.sync.reset();
    EXPECT_FALSE(b.cloudPersistence->boolValue(PreferencesStore::numberedKey, true))
        << "with the sync gone, the local value answers";
}

} // namespace
} // namespace vimble::test
