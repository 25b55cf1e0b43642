/*
 * Drives the real update card over the real UpdateChecker, with a fake feed, in-memory defaults
 * and a clock the test sets. publish pushes a document and runs a due check to its end. card
 * builds the card from the current offer, wires Not now to setAside, and records each link it
 * would open in `opened`.
 */
#include "OrlinCommerceUpdates/FakeVersionFeed.h"
#include "OrlinCommerceUpdates/UpdateChecker.h"
#include "OrlinUI/UpdateCard.h"

#include "Platform/Async/BlockingWait.h"
#include "Platform/Storage/InMemoryUserDefaults.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace vimble {
namespace {

// The panel's card as the application shows it: over the real checker, its offer and set-aside.
class UpdateCardOverCheckerTest : public testing::Test {
protected:
    std::unique_ptr<UpdateChecker> launch() {
        return std::make_unique<UpdateChecker>(
            UpdateChecker::Setup{QStringLiteral("vimble"), QStringLiteral("1.2"),
                                 QUrl(QStringLiteral("https://orlin.test"))},
            feed, defaults, [this] { return now; });
    }

    void publish(UpdateChecker& checker, const QString& version) {
        feed->pushDocument(QStringLiteral("vimble"), version);
        const int before = feed->fetchCount();
        // A check runs only when due. The assertion below catches a publish that never led to a
        // fetch.
        checker.checkIfDue();
        if (checker.isChecking()) {
            waitBlocking(checker.runningCheck().finished());
        }
        ASSERT_GT(feed->fetchCount(), before) << "the check was due";
    }

    std::unique_ptr<UpdateCard> card(UpdateChecker& checker) {
        EXPECT_TRUE(checker.available());
        // The Not now lambda holds a reference to checker, so the card must not outlive it.
        return std::make_unique<UpdateCard>(
            brand, *checker.available(), [&checker] { checker.setAside(); }, nullptr,
            [this](const QUrl& url) { opened << url; });
    }

    std::shared_ptr<FakeVersionFeed> feed = std::make_shared<FakeVersionFeed>();
    InMemoryUserDefaults defaults;
    UpdateDate now{UpdateSeconds{1'700'000'000}};
    OrlinBrand brand{QStringLiteral("Vimble"), QColor(0x2f, 0x6f, 0xeb),
                     OrlinBrand::Connection::online};
    QList<QUrl> opened;
};

TEST_F(UpdateCardOverCheckerTest, DownloadOpensTheLinkAndTheCardStays) {
    const auto checker = launch();
    publish(*checker, QStringLiteral("1.3.0"));
    const auto shown = card(*checker);
    EXPECT_EQ(shown->title(), QStringLiteral("Version 1.3.0 is here"));

    shown->downloadButton()->click();
    EXPECT_EQ(opened,
              QList<QUrl>{QUrl(QStringLiteral("https://orlin.test/downloads/vimble-latest.deb"))});
    EXPECT_TRUE(checker->available()) << "downloading is not declining";
}

TEST_F(UpdateCardOverCheckerTest, NotNowHoldsAcrossARelaunchUntilANewerVersion) {
    auto checker = launch();
    publish(*checker, QStringLiteral("1.3.0"));
    int changes = 0;
    // Connected after the offer appeared, so only the change caused by Not now is counted.
    QObject::connect(checker.get(), &UpdateChecker::availableChanged, [&] { ++changes; });
    card(*checker)->notNowButton()->click();
    EXPECT_EQ(checker->available(), std::nullopt);
    EXPECT_EQ(changes, 1) << "the panel drops the card on this signal";

    // The relaunch reads the set-aside version back from defaults. A check is due again 1,296,000
    // s later, and 1.3 counts as the same version as the 1.3.0 that was declined.
    checker = launch();
    EXPECT_EQ(checker->available(), std::nullopt);
    now += UpdateSeconds{1'296'000};
    publish(*checker, QStringLiteral("1.3"));
    EXPECT_EQ(checker->available(), std::nullopt) << "1.3 is the version set aside";

    now += UpdateSeconds{1'296'000};
    publish(*checker, QStringLiteral("1.4"));
    ASSERT_TRUE(checker->available());
    EXPECT_EQ(card(*checker)->title(), QStringLiteral("Version 1.4 is here"));
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
} // namespace vimble
