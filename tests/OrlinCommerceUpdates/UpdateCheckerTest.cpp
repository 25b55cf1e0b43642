/*
 * Tests UpdateChecker's schedule, stored state and logging over a scripted fake feed, in-memory
 * defaults and a clock the test moves by hand. launch builds a fresh checker on the shared
 * defaults, as after a relaunch, and resets the availableChanged count. check runs checkIfDue,
 * waits for any running check, and reports whether the feed was fetched. A message handler set for
 * each test collects only the updates category, so log assertions see just its lines.
 */
#include "OrlinCommerceUpdates/UpdateChecker.h"
#include "OrlinCommerceUpdates/FakeVersionFeed.h"

#include "Platform/Async/BlockingWait.h"
#include "Platform/Storage/InMemoryUserDefaults.h"

#include "support/NamedCase.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

namespace vimble {
namespace {

// The fractional start shows that the answer time is stored as a double, fraction included.
constexpr double kStart = 1'700'000'000.25;
const QString kLink = QStringLiteral("https://orlin.test/downloads/vimble-latest.deb");

// Non-null only between SetUp and TearDown. captureLog is a plain function, so it reaches the
// current test's list through this pointer.
QStringList* g_log = nullptr;

void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (g_log != nullptr && QByteArray(context.category) == "app.orlin.vimble.commerceupdates") {
        g_log->append(message);
    }
}

class UpdateCheckerTest : public testing::Test {
protected:
    void SetUp() override {
        // Enables info messages of the category so the failure lines reach the handler.
        QLoggingCategory::setFilterRules(
            QStringLiteral("app.orlin.vimble.commerceupdates.info=true"));
        g_log = &log;
        // The previous handler is kept for TearDown. Messages of other categories are dropped, not
        // forwarded.
        previousHandler = qInstallMessageHandler(captureLog);
    }
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        g_log = nullptr;
    }

    // A checker as the application makes one after a (re)launch, on these defaults and clock.
    std::unique_ptr<UpdateChecker> launch(std::optional<QString> current = QStringLiteral("1.2")) {
        auto checker = std::make_unique<UpdateChecker>(
            UpdateChecker::Setup{QStringLiteral("vimble"), std::move(current),
                                 QUrl(QStringLiteral("https://orlin.test"))},
            feed, defaults, [this] { return now; });
        availableChanges = 0;
        QObject::connect(checker.get(), &UpdateChecker::availableChanged,
                         [this] { ++availableChanges; });
        return checker;
    }

    // Runs checkIfDue and waits for the check it started, if any; tells whether it fetched.
    bool check(UpdateChecker& checker) {
        const int before = feed->fetchCount();
        checker.checkIfDue();
        if (checker.isChecking()) {
            waitBlocking(checker.runningCheck().finished());
        }
        return feed->fetchCount() > before;
    }

    void advance(double seconds) { now += UpdateSeconds{seconds}; }

    [[nodiscard]] std::optional<QString> offered(const UpdateChecker& checker) const {
        if (!checker.available()) {
            return std::nullopt;
        }
        // Every offer must carry the fixed download link.
        EXPECT_EQ(checker.available()->download.toString(), kLink);
        return checker.available()->version;
    }

    std::shared_ptr<FakeVersionFeed> feed = std::make_shared<FakeVersionFeed>();
    InMemoryUserDefaults defaults;
    UpdateDate now{UpdateSeconds{kStart}};
    int availableChanges = 0;
    QStringList log;
    QtMessageHandler previousHandler = nullptr;
};

// hold keeps the first fetch from finishing, so the second checkIfDue sees a check running and
// starts none. release then lets the first fetch complete.
TEST_F(UpdateCheckerTest, OneCheckAtATime) {
    const auto checker = launch();
    feed->hold();
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3"));

    checker->checkIfDue();
    checker->checkIfDue();
    EXPECT_TRUE(checker->isChecking());
    EXPECT_EQ(feed->fetchCount(), 1);

    feed->release();
    waitBlocking(checker->runningCheck().finished());
    EXPECT_FALSE(checker->isChecking());
    EXPECT_EQ(offered(*checker), QStringLiteral("1.3"));
}

TEST_F(UpdateCheckerTest, OfferIsStoredAndShownAtOnceAfterARelaunch) {
    auto checker = launch();
    EXPECT_EQ(checker->available(), std::nullopt);
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3"));
    ASSERT_TRUE(check(*checker));

    EXPECT_EQ(offered(*checker), QStringLiteral("1.3"));
    EXPECT_EQ(availableChanges, 1);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("OrlinUpdateLastAnswer")), kStart);
    EXPECT_EQ(defaults.string(QStringLiteral("OrlinUpdatePublished")), QStringLiteral("1.3"));
    EXPECT_TRUE(log.isEmpty());

    // 1,295,999 s after the answer is still too early, and one more second makes the check due.
    // The stored offer is shown at launch, before any fetch.
    advance(1'295'999);
    checker = launch();
    EXPECT_EQ(offered(*checker), QStringLiteral("1.3"));
    EXPECT_FALSE(check(*checker));

    advance(1);
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3"));
    EXPECT_TRUE(check(*checker));
    EXPECT_EQ(availableChanges, 0) << "the same offer again is no change";
}

TEST_F(UpdateCheckerTest, VersionTextIsShownAsPublished) {
    const auto checker = launch();
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3.0"));
    ASSERT_TRUE(check(*checker));
    EXPECT_EQ(offered(*checker), QStringLiteral("1.3.0"));
    EXPECT_EQ(defaults.string(QStringLiteral("OrlinUpdatePublished")), QStringLiteral("1.3.0"));
}

TEST_F(UpdateCheckerTest, SetAsideHidesTheVersionUntilANewerOneIsPublished) {
    auto checker = launch();
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3"));
    ASSERT_TRUE(check(*checker));

    checker->setAside();
    EXPECT_EQ(defaults.string(QStringLiteral("OrlinUpdateSetAside")), QStringLiteral("1.3"));
    EXPECT_EQ(checker->available(), std::nullopt);
    // Two changes: the offer appearing, then its removal.
    EXPECT_EQ(availableChanges, 2);

    checker = launch();
    EXPECT_EQ(checker->available(), std::nullopt);
    advance(1'296'000);
    // 1.3.0 counts as the same version as the 1.3 set aside, so nothing is offered.
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3.0"));
    ASSERT_TRUE(check(*checker));
    EXPECT_EQ(checker->available(), std::nullopt);

    advance(1'296'000);
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.4"));
    ASSERT_TRUE(check(*checker));
    EXPECT_EQ(offered(*checker), QStringLiteral("1.4"));
}

TEST_F(UpdateCheckerTest, SetAsideBeforeAnythingWasPublishedStoresNothing) {
    const auto checker = launch();
    checker->setAside();
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
    EXPECT_EQ(availableChanges, 0);
}

TEST_F(UpdateCheckerTest, DocumentWithoutOurKeyWithdrawsTheOffer) {
    const auto checker = launch();
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3"));
    ASSERT_TRUE(check(*checker));
    ASSERT_TRUE(checker->available());

    advance(1'296'000);
    feed->pushDocument(QStringLiteral("other"), QStringLiteral("9"));
    ASSERT_TRUE(check(*checker));
    EXPECT_EQ(checker->available(), std::nullopt);
    // A document without the application's key is still an answer: the time is stored and the
    // published version is removed.
    EXPECT_EQ(defaults.object(QStringLiteral("OrlinUpdatePublished")), std::nullopt);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("OrlinUpdateLastAnswer")), kStart + 1'296'000);
}

TEST_F(UpdateCheckerTest, UnreachableStoresNothingAndIsRetriedAfterAnHour) {
    const auto checker = launch();
    feed->push(UpdateFailure::unreachable);
    ASSERT_TRUE(check(*checker));

    // A failure logs one line and stores nothing, and last() records it only in memory. A retry is
    // not due at 3,599 s but is due at 3,600 s.
    EXPECT_EQ(log, QStringList{QStringLiteral("Update check failed: unreachable")});
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
    EXPECT_EQ(checker->last(), UpdateSchedule::Last::failed(now));

    advance(3'599);
    EXPECT_FALSE(check(*checker));
    advance(1);
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3"));
    EXPECT_TRUE(check(*checker));
    EXPECT_EQ(offered(*checker), QStringLiteral("1.3"));
}

TEST_F(UpdateCheckerTest, UnreachableKeepsAShownOffer) {
    const auto checker = launch();
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3"));
    ASSERT_TRUE(check(*checker));
    advance(1'296'000);
    feed->push(UpdateFailure::unreachable);
    ASSERT_TRUE(check(*checker));
    EXPECT_EQ(offered(*checker), QStringLiteral("1.3"));
    // The answer time stays at the first answer, since a failure is not an answer.
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("OrlinUpdateLastAnswer")), kStart);
}

struct BadDocumentCase {
    const char* name;
    QByteArray document;
    const char* logged;
};

// Each of these is fetched and logged. All but format 2 are unreadable, and 65,537 bytes is one
// over the limit.
const BadDocumentCase kBadDocuments[] = {
    {"not json", "<html></html>", "Update check failed: unreadable"},
    {"array", "[1]", "Update check failed: unreadable"},
    {"format string", R"({"format":"1","apps":{}})", "Update check failed: unreadable"},
    {"no apps", R"({"format":1})", "Update check failed: unreadable"},
    {"format two", R"({"format":2,"apps":{"vimble":"2.0"}})", "Update check failed: unknownFormat"},
    {"oversized", QByteArray(65537, ' '), "Update check failed: unreadable"},
};

class UpdateCheckerBadDocument : public UpdateCheckerTest,
                                 public testing::WithParamInterface<BadDocumentCase> {};

TEST_P(UpdateCheckerBadDocument, AnswersWithoutTouchingTheOffer) {
    const BadDocumentCase& c = GetParam();
    const auto checker = launch();
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3"));
    ASSERT_TRUE(check(*checker));

    advance(1'296'000);
    feed->push(c.document);
    ASSERT_TRUE(check(*checker));
    EXPECT_EQ(log, QStringList{QString::fromLatin1(c.logged)});
    // A bad document still counts as an answer for the schedule, so the next check waits the full
    // interval. The stored offer is kept.
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("OrlinUpdateLastAnswer")), kStart + 1'296'000);
    EXPECT_EQ(defaults.string(QStringLiteral("OrlinUpdatePublished")), QStringLiteral("1.3"));
    EXPECT_EQ(offered(*checker), QStringLiteral("1.3"));

    advance(1'295'999);
    EXPECT_FALSE(check(*checker));
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckerBadDocument, testing::ValuesIn(kBadDocuments),
                         test::caseName);

struct BadVersionCase {
    const char* name;
    QString version;
};

const BadVersionCase kBadVersions[] = {
    {"suffix", QStringLiteral("1.4-beta")},
    {"full width digit", QStringLiteral("\uFF11.4")},
    {"five parts", QStringLiteral("1.2.3.4.5")},
    {"markup", QStringLiteral("<b>9</b>")},
};

class UpdateCheckerBadVersion : public UpdateCheckerTest,
                                public testing::WithParamInterface<BadVersionCase> {};

TEST_P(UpdateCheckerBadVersion, IsAnAnswerThatPublishesNothing) {
    const auto checker = launch();
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3"));
    ASSERT_TRUE(check(*checker));

    advance(1'296'000);
    feed->pushDocument(QStringLiteral("vimble"), GetParam().version);
    ASSERT_TRUE(check(*checker));
    EXPECT_EQ(checker->available(), std::nullopt);
    EXPECT_EQ(defaults.object(QStringLiteral("OrlinUpdatePublished")), std::nullopt);
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("OrlinUpdateLastAnswer")), kStart + 1'296'000);
    // A rejected version withdraws the offer but is not logged as a failure.
    EXPECT_TRUE(log.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckerBadVersion, testing::ValuesIn(kBadVersions),
                         test::caseName);

TEST_F(UpdateCheckerTest, ClockSetBackMakesACheckDue) {
    const auto checker = launch();
    feed->pushDocument(QStringLiteral("vimble"), QStringLiteral("1.3"));
    ASSERT_TRUE(check(*checker));
    // A clock one second behind the last answer makes a check due at once instead of waiting out
    // the interval.
    advance(-1);
    EXPECT_TRUE(check(*checker));
}

TEST_F(UpdateCheckerTest, WithoutAUsableRunningVersionNothingIsCheckedOrOffered) {
    // This stored state is 2,000,000 s old, which would make a check due and offer 1.3. A missing
    // version, a -dev version and an empty text must all use none of it.
    defaults.setDouble(QStringLiteral("OrlinUpdateLastAnswer"), kStart - 2'000'000);
    defaults.setString(QStringLiteral("OrlinUpdatePublished"), QStringLiteral("1.3"));
    for (const std::optional<QString>& current :
         {std::optional<QString>(), std::optional(QStringLiteral("1.2-dev")),
          std::optional(QString())}) {
        const auto checker = launch(current);
        EXPECT_FALSE(checker->current().has_value());
        EXPECT_FALSE(check(*checker));
        EXPECT_EQ(checker->available(), std::nullopt);
    }
}

TEST_F(UpdateCheckerTest, AnswerTimeOfAnotherKindCountsAsNoAnswer) {
    // Only a stored double counts as an answer time. Text, integer, boolean and bytes give last()
    // == never(), and the stored published version is then ignored as well.
    const StoredValue otherKinds[] = {StoredValue(QStringLiteral("1700000000")),
                                      StoredValue(qint64{1'700'000'000}), StoredValue(true),
                                      StoredValue(QByteArray("t"))};
    for (const StoredValue& value : otherKinds) {
        defaults.setObject(QStringLiteral("OrlinUpdateLastAnswer"), value);
        defaults.setString(QStringLiteral("OrlinUpdatePublished"), QStringLiteral("1.3"));
        const auto checker = launch();
        EXPECT_EQ(checker->available(), std::nullopt) << "the stored version is ignored";
        EXPECT_EQ(checker->last(), UpdateSchedule::Last::never());
        feed->push(UpdateFailure::unreachable);
        EXPECT_TRUE(check(*checker));
    }
}

TEST_F(UpdateCheckerTest, StoredTextsThatAreNoVersionCountAsAbsent) {
    defaults.setDouble(QStringLiteral("OrlinUpdateLastAnswer"), kStart);
    defaults.setString(QStringLiteral("OrlinUpdatePublished"), QStringLiteral("1.3"));
    // A set-aside text with a trailing space is no version, so it is ignored and 1.3 is still
    // offered. A published value stored as a double gives no offer.
    defaults.setString(QStringLiteral("OrlinUpdateSetAside"), QStringLiteral("1.3 "));
    EXPECT_EQ(offered(*launch()), QStringLiteral("1.3"));

    defaults.setObject(QStringLiteral("OrlinUpdatePublished"), StoredValue(1.3));
    EXPECT_EQ(launch()->available(), std::nullopt);
}

} // namespace
} // namespace vimble
