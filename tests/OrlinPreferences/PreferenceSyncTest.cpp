/*
 * Checks preference synchronisation against a fake cloud service: first the pure conflict rule on
 * pairs of records, then two machines sharing one CloudServer, each with its own writer id, local
 * store, cloud view and account token. A test writes through sync->set, moves records with
 * cloud->push, notify or reconcile, and lets settle(a, b) carry changes between the machines
 * before comparing local, cloud and typed values on both sides. Observer counters on showClicks
 * show which merges changed a machine's value; in these tests a machine's own set leaves its
 * counter unchanged. A full quota, a missing or changed account, garbage in the cloud and the
 * revision ceiling each keep writes local or refuse them.
 */
#include "FakeCloud.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimble::test {
namespace {

const QString kShowClicksKey = QStringLiteral("showClicks");
const QString kFormat = QStringLiteral("imageFormat");
// Only these three keys are synced; TypedReadsRemovalsAndLimits shows that a key outside the set
// is neither written nor read.
const std::set<QString> kKeys{kShowClicksKey, kFormat, QStringLiteral("countdown")};
// The two writer ids order as text, the first below the second, so at an equal revision the second
// writer's record wins a merge, as ConcurrentWritesConvergeOnTheGreaterWriter expects.
const QString kLowWriter = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString kHighWriter = QStringLiteral("EEEEEEEE-EEEE-EEEE-EEEE-EEEEEEEEEEEE");

// A null payload makes a removal record; a string literal converts to the payload bytes.
PreferenceRecord rec(std::uint64_t revision, const char* writer,
                     std::optional<QByteArray> payload) {
    return PreferenceRecord::make(revision, QString::fromLatin1(writer), std::move(payload));
}

struct ResolveCase {
    const char* name;
    PreferenceRecord local;
    PreferenceRecord cloud;
    bool cloudWins;
};

// The expectations give the precedence: a higher revision wins first, then the greater writer,
// then on a full tie a removal beats a payload, then the payload bytes, where the longer of two
// payloads sharing a prefix wins and bytes compare unsigned.
const ResolveCase kResolveCases[] = {
    {"higher local revision", rec(6, "A", "1"), rec(5, "Z", "9"), false},
    {"higher cloud revision", rec(5, "Z", "9"), rec(6, "A", "1"), true},
    {"greater cloud writer", rec(5, "A", "9"), rec(5, "B", "1"), true},
    {"greater local writer", rec(5, "B", "1"), rec(5, "A", "9"), false},
    {"local removal", rec(5, "A", std::nullopt), rec(5, "A", "1"), false},
    {"cloud removal", rec(5, "A", "1"), rec(5, "A", std::nullopt), true},
    {"longer cloud payload", rec(5, "A", "ab"), rec(5, "A", "abc"), true},
    {"longer local payload", rec(5, "A", "abc"), rec(5, "A", "ab"), false},
    // Bytes compare unsigned: 0xff is greater than 0x01.
    {"greater cloud byte", rec(5, "A", QByteArray("a\x01")), rec(5, "A", QByteArray("a\xff")),
     true},
    {"greater local byte", rec(5, "A", QByteArray("a\xff")), rec(5, "A", QByteArray("a\x01")),
     false},
};

class ResolveRule : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveRule, PicksTheWinnerWhicheverSideItIsOn) {
    const auto& c = GetParam();
    // resolve returns the winning record itself, so comparing it against c.cloud or c.local checks
    // which side was picked.
    EXPECT_EQ(PreferenceSync::resolve(c.local, c.cloud), c.cloudWins ? c.cloud : c.local);
    // The rule is symmetric, so both machines agree.
    EXPECT_EQ(PreferenceSync::resolve(c.cloud, c.local), c.cloudWins ? c.cloud : c.local);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolveRule, testing::ValuesIn(kResolveCases), caseName);

// a writes as the lower writer and b as the higher; each machine counts its showClicks observer
// calls.
class TwoMachines : public testing::Test {
protected:
    CloudServer server;
    SyncMachine a{server, kLowWriter, kKeys};
    SyncMachine b{server, kHighWriter, kKeys};
    int aCalls = 0;
    int bCalls = 0;

    void SetUp() override {
        a.sync->addObserver(kShowClicksKey, [this] { ++aCalls; });
        b.sync->addObserver(kShowClicksKey, [this] { ++bCalls; });
    }
};

TEST_F(TwoMachines, ConcurrentWritesConvergeOnTheGreaterWriter) {
    // Both start from revision 4 and write before hearing from each other.
    a.putLocal(kShowClicksKey, rec(4, "X", "true"));
    b.putLocal(kShowClicksKey, rec(4, "X", "true"));
    // Opposite values: a stores false and b true, each at revision 5 under its own writer.
    a.sync->set(kShowClicksKey, false);
    b.sync->set(kShowClicksKey, true);
    ASSERT_EQ(a.localRecord(kShowClicksKey)->revision, 5u);
    ASSERT_EQ(b.localRecord(kShowClicksKey)->revision, 5u);
    // The lower writer's record reaches the service last, so the higher one must win a merge.
    b.cloud->push();
    a.cloud->push();
    // At equal revision 5, b's record wins on its greater writer, so after settling all three
    // copies hold b's true.
    settle(a, b);

    const auto winner = PreferenceRecord::make(5, kHighWriter, "true");
    EXPECT_EQ(a.localRecord(kShowClicksKey), winner);
    EXPECT_EQ(b.localRecord(kShowClicksKey), winner);
    EXPECT_EQ(PreferenceSync::loadRecord(*a.cloud, kShowClicksKey), winner);
    EXPECT_EQ(a.sync->value<bool>(kShowClicksKey), true);
    // a's value went from false to true through a merge, so its observer fires once; b kept its
    // own value.
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 0);
}

TEST_F(TwoMachines, RemovalWinsAFullTie) {
    a.putLocal(kShowClicksKey, rec(5, "X", "true"));
    b.putLocal(kShowClicksKey, rec(5, "X", std::nullopt));
    a.sync->reconcile({});
    b.sync->reconcile({});
    // At equal revision and writer the removal beats the payload, so both machines end removed and
    // only a, which held true, sees a change.
    settle(a, b);
    EXPECT_TRUE(a.sync->isRemoved(kShowClicksKey));
    EXPECT_TRUE(b.sync->isRemoved(kShowClicksKey));
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 0);
}

TEST_F(TwoMachines, GarbageInTheCloudBlocksThatKeyOnBothSides) {
    a.sync->set(kShowClicksKey, true);
    settle(a, b);
    // Replaces the stored cloud record with text that is not JSON, going around both machines.
    server.values[PreferenceSync::recordPrefix + kShowClicksKey] = "{garbage";
    settle(a, b);
    const auto before = a.localRecord(kShowClicksKey);
    ASSERT_TRUE(before);

    // From here on, neither the sets nor the reconciles change the local record or the garbage: an
    // unreadable cloud record blocks that key on both machines.
    a.sync->set(kShowClicksKey, false);
    b.sync->set(kShowClicksKey, false);
    a.sync->reconcile({});
    b.sync->reconcile({});
    settle(a, b);
    EXPECT_EQ(a.localRecord(kShowClicksKey), before);
    EXPECT_EQ(b.localRecord(kShowClicksKey), before);
    EXPECT_EQ(server.values[PreferenceSync::recordPrefix + kShowClicksKey], "{garbage");
    // Other keys go on.
    a.sync->set(kFormat, QStringLiteral("png"));
    // A different key still syncs, so the block applies per key.
    settle(a, b);
    EXPECT_EQ(b.sync->value<QString>(kFormat), QStringLiteral("png"));
}

TEST_F(TwoMachines, QuotaKeepsWritesLocalUntilTheNextOrdinaryNotice) {
    // A notice carrying quotaExceeded sets the issue, and the following set stays local only.
    a.cloud->notify({}, PreferenceCloudIssue::quotaExceeded);
    ASSERT_EQ(a.sync->issue(), PreferenceCloudIssue::quotaExceeded);
    a.sync->set(kShowClicksKey, false);
    EXPECT_EQ(a.sync->value<bool>(kShowClicksKey), false);
    EXPECT_FALSE(a.cloudRecord(kShowClicksKey));

    // An ordinary notice about another key is enough to push what was kept back.
    a.cloud->notify({PreferenceSync::recordPrefix + kFormat}, std::nullopt);
    // The ordinary notice cleared the issue and pushed the kept record at once, before any settle.
    EXPECT_EQ(a.sync->issue(), std::nullopt);
    EXPECT_EQ(a.cloudRecord(kShowClicksKey), a.localRecord(kShowClicksKey));
    settle(a, b);
    EXPECT_EQ(b.sync->value<bool>(kShowClicksKey), false);
    EXPECT_EQ(bCalls, 1);
}

TEST_F(TwoMachines, RevisionLimitRefusesTheWritePastTheLargestValue) {
    // Starting at max - 1, one set reaches max with a's writer; the next set would need max + 1,
    // so it is refused and the value stays false.
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    a.putLocal(kShowClicksKey, rec(max - 1, "X", "true"));
    a.sync->set(kShowClicksKey, false);
    EXPECT_EQ(a.localRecord(kShowClicksKey), PreferenceRecord::make(max, kLowWriter, "false"));
    a.sync->set(kShowClicksKey, true);
    EXPECT_EQ(a.sync->value<bool>(kShowClicksKey), false);
    // After settling, b also holds the record at max, so its set is refused in the same way.
    settle(a, b);
    b.sync->set(kShowClicksKey, true);
    EXPECT_EQ(b.sync->value<bool>(kShowClicksKey), false);
}

TEST_F(TwoMachines, SignOutKeepsWritesLocalAndTheSameAccountMergesOnReturn) {
    // Without a token, the next set records accountUnavailable and keeps the write local.
    a.token.reset();
    a.sync->set(kShowClicksKey, false);
    EXPECT_EQ(a.sync->issue(), PreferenceCloudIssue::accountUnavailable);
    EXPECT_EQ(a.sync->value<bool>(kShowClicksKey), false);
    EXPECT_FALSE(a.cloudRecord(kShowClicksKey));
    // Meanwhile the other machine changed another key.
    b.sync->set(kFormat, QStringLiteral("jpeg"));
    settle(a, b);
    EXPECT_FALSE(a.localRecord(kFormat));

    // With the same account token back, the next set clears the issue and merges both ways: a
    // picks up b's jpeg, and b gets both of a's writes.
    a.token = QByteArray("account-1");
    a.sync->set(QStringLiteral("countdown"), qint64(3));
    EXPECT_EQ(a.sync->issue(), std::nullopt);
    EXPECT_EQ(a.sync->value<QString>(kFormat), QStringLiteral("jpeg"));
    settle(a, b);
    EXPECT_EQ(b.sync->value<bool>(kShowClicksKey), false);
    EXPECT_EQ(b.sync->value<qint64>(QStringLiteral("countdown")), 3);
}

TEST_F(TwoMachines, ADifferentAccountClearsLocalRecordsAndStaysFlagged) {
    a.sync->set(kShowClicksKey, false);
    settle(a, b);
    // A different token makes reconcile raise accountChanged and drop a's local record, so the
    // value reads as absent.
    a.token = QByteArray("account-2");
    a.sync->reconcile({});
    EXPECT_EQ(a.sync->issue(), PreferenceCloudIssue::accountChanged);
    EXPECT_FALSE(a.localRecord(kShowClicksKey));
    EXPECT_EQ(a.sync->value<bool>(kShowClicksKey), std::nullopt);

    a.sync->set(kShowClicksKey, true);
    EXPECT_FALSE(a.localRecord(kShowClicksKey));
    // Returning to the first token does not clear the flag: set still writes nothing locally, and
    // the cloud keeps the false written before the switch.
    a.token = QByteArray("account-1");
    a.sync->reconcile({});
    a.sync->set(kShowClicksKey, true);
    EXPECT_EQ(a.sync->issue(), PreferenceCloudIssue::accountChanged);
    EXPECT_FALSE(a.localRecord(kShowClicksKey));
    EXPECT_EQ(a.cloudRecord(kShowClicksKey)->payload, "false");
}

TEST_F(TwoMachines, MergeOfAnEqualRecordWritesNothingLocallyButFillsTheCloud) {
    a.putLocal(kShowClicksKey, rec(2, "X", "true"));
    // reconcile takes the names of changed cloud records; this one names no tracked key, so
    // nothing merges.
    a.sync->reconcile({QStringLiteral("syncedPreference.v1.other")});
    EXPECT_FALSE(a.cloudRecord(kShowClicksKey)) << "a set naming only other keys merges nothing";
    // Naming the key merges it: the cloud is empty, so the local record is copied up unchanged,
    // and the observer stays silent because the local value did not change.
    a.sync->reconcile({PreferenceSync::recordPrefix + kShowClicksKey});
    EXPECT_EQ(a.cloudRecord(kShowClicksKey), rec(2, "X", "true"));
    EXPECT_EQ(aCalls, 0);
}

TEST(PreferenceSyncValues, TypedReadsRemovalsAndLimits) {
    CloudServer server;
    SyncMachine m(server, kLowWriter, kKeys);
    EXPECT_FALSE(m.sync->isRemoved(kShowClicksKey));
    m.sync->set(kShowClicksKey, true);
    EXPECT_FALSE(m.sync->isRemoved(kShowClicksKey));
    // Typed reads decode only the asked type, so a stored bool does not read as a string.
    EXPECT_EQ(m.sync->value<QString>(kShowClicksKey), std::nullopt);
    // A removal record makes isRemoved true and typed reads nullopt, unlike the never-set state,
    // where isRemoved was false.
    m.sync->remove(kShowClicksKey);
    EXPECT_TRUE(m.sync->isRemoved(kShowClicksKey));
    EXPECT_EQ(m.sync->value<bool>(kShowClicksKey), std::nullopt);

    // A key outside the set is neither written nor read.
    m.sync->set(QStringLiteral("elsewhere"), true);
    EXPECT_FALSE(m.local->data(PreferenceSync::recordPrefix + QStringLiteral("elsewhere")));

    // The JSON of a string is two bytes longer than its text.
    m.sync->set(kFormat, QString(32'766, QLatin1Char('x')));
    EXPECT_EQ(m.sync->value<QString>(kFormat)->size(), 32'766);
    // 32'766 characters give a 32'768-byte payload, the largest valid one; 32'767 give 32'769, so
    // this set is refused and the previous value stays.
    m.sync->set(kFormat, QString(32'767, QLatin1Char('y')));
    EXPECT_EQ(m.sync->value<QString>(kFormat)->size(), 32'766);

    // Removes an id that was never registered; the test only needs the call to return.
    m.sync->removeObserver(QUuid::createUuid());
}

TEST(PreferenceSyncValues, WriterTooLongNeverWrites) {
    CloudServer server;
    // 129 characters exceed the 128-byte writer limit, so every record this machine would make is
    // invalid and none is written locally or to the cloud.
    SyncMachine m(server, QString(129, QLatin1Char('w')), kKeys);
    m.sync->set(kShowClicksKey, true);
    EXPECT_FALSE(m.localRecord(kShowClicksKey));
    EXPECT_FALSE(m.cloudRecord(kShowClicksKey));
}

} // namespace
} // namespace vimble::test
