/*
 * Drives a CaptureShelf through ShelfRig. The rig's fake clock and executor let each test add
 * captures, move time, suspend, and run queued tasks; its fake panel, file actions and edit list
 * record what the shelf asks of them. The numbers seen here show that each card's life is 120
 * seconds, that the shelf keeps 20 cards, and that it shows the newest five. A pending card comes
 * from addPending with a write handle from startWrite. Actions on it wait until the write's
 * outcome is delivered, and runUntilIdle then runs them against the written file.
 */
#include "ShelfFakes.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vimble {
namespace {

using namespace std::chrono_literals;
using test::ShelfRig;
using Calls = std::vector<std::string>;

// For example, i = 3 gives "Capture 3.png".
QString nameOf(int i) {
    return QStringLiteral("Capture %1.png").arg(i);
}

// The 21st capture pushes out the first. Card 2 becomes the oldest, the panel is placed again, and
// captures 17 to 21 are the visible five.
TEST(CaptureShelfTest, TwentyFirstCaptureEvictsTheOldestAndPlacesThePanelAgain) {
    ShelfRig rig;
    std::vector<ArtifactID> ids;
    for (int i = 1; i <= 20; ++i) {
        ids.push_back(rig.addSaved(ShelfRig::image(nameOf(i))));
    }
    const int placedBefore = rig.panel->placed;
    rig.addSaved(ShelfRig::image(nameOf(21)));

    ASSERT_EQ(rig.shelf->items().size(), 20u);
    EXPECT_EQ(rig.shelf->items().front().artifact.fileName(), nameOf(2));
    EXPECT_EQ(rig.shelf->queue().ids().front(), ids[1]);
    EXPECT_GT(rig.panel->placed, placedBefore);
    EXPECT_EQ(rig.visibleNames(),
              (std::vector<QString>{nameOf(17), nameOf(18), nameOf(19), nameOf(20), nameOf(21)}));
}

// Card 1 has lived 40 seconds, so 120 - 40 = 80 remain; cards 2 to 6 have lived 10, so 110 remain.
// Closing card 6 reveals card 1, the newest hidden card.
TEST(CaptureShelfTest, ClosingAVisibleCardRevealsTheNewestHiddenOneWithTheLifeItHasLeft) {
    ShelfRig rig;
    const ArtifactID first = rig.addSaved(ShelfRig::image(nameOf(1)));
    rig.advance(30s);
    std::vector<ArtifactID> later;
    for (int i = 2; i <= 6; ++i) {
        later.push_back(rig.addSaved(ShelfRig::image(nameOf(i))));
    }
    rig.advance(10s);
    EXPECT_EQ(rig.visibleNames().front(), nameOf(2));

    rig.shelf->remove(later.back());

    EXPECT_EQ(rig.visibleNames(),
              (std::vector<QString>{nameOf(1), nameOf(2), nameOf(3), nameOf(4), nameOf(5)}));
    EXPECT_DOUBLE_EQ(rig.remaining(first), 80);
    EXPECT_DOUBLE_EQ(rig.remaining(later.front()), 110);
}

// After 5 seconds both cards have 115 left. Hovering then holds them there through 600 seconds. A
// 130-second suspend is longer than the 120-second life, so every card expires together: the panel
// hides, the ticker stops, and no sleepers are left on the clock.
TEST(CaptureShelfTest, HoveringPausesEveryLifeAndASuspendLongerThanALifeEmptiesTheShelf) {
    ShelfRig rig;
    const ArtifactID a = rig.addSaved(ShelfRig::image(nameOf(1)));
    const ArtifactID b = rig.addSaved(ShelfRig::image(nameOf(2)));
    rig.advance(5s);
    rig.shelf->setHovering(true);
    rig.advance(600s);
    EXPECT_EQ(rig.shelf->items().size(), 2u);
    EXPECT_DOUBLE_EQ(rig.remaining(a), 115);
    EXPECT_DOUBLE_EQ(rig.remaining(b), 115);

    rig.shelf->setHovering(false);
    rig.advance(2s);
    EXPECT_NEAR(rig.remaining(a), 113, 1.0);
    EXPECT_TRUE(rig.panel->shown);
    EXPECT_TRUE(rig.shelf->isTicking());

    rig.clock.suspend(130s);
    rig.executor.runUntilIdle();
    EXPECT_TRUE(rig.shelf->items().empty());
    EXPECT_FALSE(rig.panel->shown);
    EXPECT_FALSE(rig.shelf->isTicking());
    EXPECT_EQ(rig.clock.sleeperCount(), 0u);
}

// Trashing the only card while hovering empties the shelf and clears hovering. The next capture
// presents the panel again (the second presentation) and restarts the ticker.
TEST(CaptureShelfTest, TheLastCardLeavingStopsTheTickerAndClearsHovering) {
    ShelfRig rig;
    const ArtifactID only = rig.addSaved(ShelfRig::image(nameOf(1)));
    rig.shelf->setHovering(true);
    rig.shelf->trash(only);
    rig.executor.runUntilIdle();
    EXPECT_TRUE(rig.shelf->items().empty());
    EXPECT_FALSE(rig.shelf->isHovering());
    EXPECT_FALSE(rig.panel->shown);
    EXPECT_EQ(rig.clock.sleeperCount(), 0u);

    rig.addSaved(ShelfRig::image(nameOf(2)));
    EXPECT_TRUE(rig.panel->shown);
    EXPECT_EQ(rig.panel->presented, 2);
    EXPECT_TRUE(rig.shelf->isTicking());
}

// Two opens and a reveal wait on the write. The write lands under another free name with the same
// id. The waiting actions then run on that file, and the repeated open yields a single open call.
TEST(CaptureShelfTest, ActionsOnAPendingCaptureWaitForTheWriteAndUseTheWrittenFile) {
    ShelfRig rig;
    const CaptureArtifact reserved = ShelfRig::image(QStringLiteral("Screenshot 1.png"));
    auto write = rig.startWrite();
    rig.shelf->addPending(reserved, QImage(4, 4, QImage::Format_RGB32), write.handle, nullptr,
                          nullptr);
    rig.shelf->open(reserved.id());
    rig.shelf->open(reserved.id());
    rig.shelf->reveal(reserved.id());
    rig.executor.runUntilIdle();
    EXPECT_TRUE(rig.files->calls.empty());

    // The write moved to another free name.
    const CaptureArtifact written =
        ShelfRig::image(QStringLiteral("Screenshot 1 (2).png"), 0, reserved.id());
    write.outcome.deliver(written);
    rig.executor.runUntilIdle();

    EXPECT_EQ(rig.files->calls,
              (Calls{"open Screenshot 1 (2).png", "reveal Screenshot 1 (2).png"}));
    ASSERT_EQ(rig.shelf->items().size(), 1u);
    EXPECT_EQ(rig.shelf->items().front().artifact, written);
    EXPECT_FALSE(rig.shelf->items().front().writing.has_value());
}

// An empty image gives the card the "photo" symbol as its thumbnail.
TEST(CaptureShelfTest, AFailedWriteRemovesTheCardAndDropsItsWaitingActions) {
    ShelfRig rig;
    const CaptureArtifact reserved = ShelfRig::image(QStringLiteral("Screenshot 1.png"));
    auto write = rig.startWrite();
    rig.shelf->addPending(reserved, QImage(), write.handle, nullptr, nullptr);
    EXPECT_EQ(rig.shelf->items().front().thumbnail.symbol, QStringLiteral("photo"));
    // Calls each of the four actions through a member pointer, so all four wait on the write.
    for (auto action :
         {&CaptureShelf::open, &CaptureShelf::edit, &CaptureShelf::reveal, &CaptureShelf::trash}) {
        ((*rig.shelf).*action)(reserved.id());
    }
    // When the write fails, the card goes and all four waiting actions are dropped: no file calls
    // and no edit requests.
    write.outcome.deliver(std::nullopt);
    rig.executor.runUntilIdle();

    EXPECT_TRUE(rig.shelf->items().empty());
    EXPECT_TRUE(rig.files->calls.empty());
    EXPECT_TRUE(rig.edits.empty());
}

// Removing the card first means the later successful write neither reruns the waiting open nor
// brings the card back.
TEST(CaptureShelfTest, ClosingAPendingCardLeavesItsWriteAndWaitingActionsWithNothingToDo) {
    ShelfRig rig;
    const CaptureArtifact reserved = ShelfRig::image(QStringLiteral("Screenshot 1.png"));
    auto write = rig.startWrite();
    rig.shelf->addPending(reserved, QImage(4, 4, QImage::Format_RGB32), write.handle, nullptr,
                          nullptr);
    rig.shelf->open(reserved.id());
    rig.shelf->remove(reserved.id());
    write.outcome.deliver(reserved);
    rig.executor.runUntilIdle();
    EXPECT_TRUE(rig.files->calls.empty());
    EXPECT_TRUE(rig.shelf->items().empty());
}

// At teardown the event loop runs no more: a task still suspended then is never freed.
TEST(CaptureShelfTest, StoppingEndsTheTickerAndTheWaitsOnWritesButKeepsTheCards) {
    ShelfRig rig;
    rig.addSaved(ShelfRig::image(nameOf(1)));
    const CaptureArtifact reserved = ShelfRig::image(QStringLiteral("Screenshot 2.png"));
    auto write = rig.startWrite();
    rig.shelf->addPending(reserved, QImage(4, 4, QImage::Format_RGB32), write.handle, nullptr,
                          nullptr);
    rig.shelf->open(reserved.id());
    rig.executor.runUntilIdle();
    ASSERT_TRUE(rig.shelf->isTicking());

    auto stop = [&rig]() -> QCoro::Task<> { co_await rig.shelf->stop(); };
    const TaskHandle<> stopping = startTask(std::move(stop), rig.executor);
    rig.executor.runUntilIdle();
    EXPECT_TRUE(stopping.isFinished());
    EXPECT_FALSE(rig.shelf->isTicking());
    EXPECT_EQ(rig.clock.sleeperCount(), 0u);

    // The write ending now finds nobody waiting for it; a new card starts no ticker.
    write.outcome.deliver(
        ShelfRig::image(QStringLiteral("Screenshot 2 (2).png"), 0, reserved.id()));
    rig.addSaved(ShelfRig::image(nameOf(3)));
    rig.executor.runUntilIdle();
    EXPECT_TRUE(rig.files->calls.empty());
    ASSERT_EQ(rig.shelf->items().size(), 3u);
    EXPECT_EQ(rig.shelf->items()[1].artifact, reserved);
    EXPECT_FALSE(rig.shelf->isTicking());

    rig.shelf.reset();
    EXPECT_EQ(rig.executor.pendingCount(), 0u);
}

// Re-adding card 1 at revision 1 keeps it in front. Its life stays 120 - 40 = 80, and each add
// presents the panel, three times in all.
TEST(CaptureShelfTest, ReAddingAnIdKeepsItsPlaceAndLife) {
    ShelfRig rig;
    const CaptureArtifact first = ShelfRig::image(nameOf(1));
    rig.addSaved(first);
    rig.advance(20s);
    rig.addSaved(ShelfRig::image(nameOf(2)));
    rig.advance(20s);

    rig.addSaved(ShelfRig::image(nameOf(1), 1, first.id()));

    ASSERT_EQ(rig.shelf->items().size(), 2u);
    EXPECT_EQ(rig.shelf->items().front().id(), first.id());
    EXPECT_EQ(rig.shelf->items().front().artifact.revision(), 1u);
    EXPECT_DOUBLE_EQ(rig.remaining(first.id()), 80);
    EXPECT_EQ(rig.panel->presented, 3);
}

// A completion for another id leaves card 1 at revision 0. Its own completion refreshes the
// artifact and thumbnail but keeps its life at 120 - 30 = 90. Once the card is removed, a late
// completion adds nothing.
TEST(CaptureShelfTest, AnEditCompletionRefreshesOnlyItsOwnCardKeepingPlaceAndLife) {
    ShelfRig rig;
    const CaptureArtifact first = ShelfRig::image(nameOf(1));
    rig.addSaved(first);
    rig.addSaved(ShelfRig::image(nameOf(2)));
    rig.advance(30s);
    rig.shelf->edit(first.id());
    ASSERT_EQ(rig.edits.size(), 1u);
    const ShelfEditRequest request = rig.edits.front();
    EXPECT_EQ(request.artifact, first);

    // Another capture's save is not this card's.
    request.complete(ShelfRig::image(nameOf(2), 5));
    rig.executor.runUntilIdle();
    EXPECT_EQ(rig.shelf->items().front().artifact.revision(), 0u);

    request.complete(ShelfRig::image(nameOf(1), 1, first.id()));
    rig.executor.runUntilIdle();
    const ShelfItem& refreshed = rig.shelf->items().front();
    EXPECT_EQ(refreshed.artifact.revision(), 1u);
    EXPECT_EQ(refreshed.thumbnail, test::FakeThumbnails::picture(1));
    EXPECT_DOUBLE_EQ(rig.remaining(first.id()), 90);

    // After the card has left, a late completion changes nothing.
    rig.shelf->remove(first.id());
    request.complete(ShelfRig::image(nameOf(1), 2, first.id()));
    rig.executor.runUntilIdle();
    EXPECT_EQ(rig.shelf->items().size(), 1u);
}

// An mp4 artifact makes edit do nothing: no request reaches the edit list.
TEST(CaptureShelfTest, AMovieIsNeverSentToTheEditor) {
    ShelfRig rig;
    const CaptureArtifact movie(ArtifactID::generate(),
                                QUrl::fromLocalFile(QStringLiteral("/captures/Recording.mp4")),
                                ArtifactContentType::mp4(), 0, 1);
    rig.addSaved(movie);
    rig.shelf->edit(movie.id());
    EXPECT_TRUE(rig.edits.empty());
}

// A failed trash keeps the card and sets the error text. Both attempts are recorded as calls, in
// order, whether they succeed or not.
TEST(CaptureShelfTest, TrashRemovesTheCardOrSaysWhyItStays) {
    ShelfRig rig;
    const ArtifactID kept = rig.addSaved(ShelfRig::image(nameOf(1)));
    const ArtifactID gone = rig.addSaved(ShelfRig::image(nameOf(2)));
    rig.files->trashSucceeds = false;
    rig.shelf->trash(kept);
    EXPECT_EQ(rig.shelf->items().size(), 2u);
    EXPECT_EQ(rig.shelf->errorMessage(),
              std::optional<QString>(QStringLiteral("Could not move this capture to the Trash.")));

    rig.files->trashSucceeds = true;
    rig.shelf->trash(gone);
    EXPECT_EQ(rig.shelf->items().size(), 1u);
    EXPECT_EQ(rig.files->calls,
              (Calls{"trash " + nameOf(1).toStdString(), "trash " + nameOf(2).toStdString()}));
}

// An unknown id gives no message. For a card still on the shelf, each failed drag beeps, but the
// error message changes, and its signal fires, only once.
TEST(CaptureShelfTest, AFailedDragAlertsAndBeepsOnlyForACaptureStillOnTheShelf) {
    ShelfRig rig;
    const ArtifactID id = rig.addSaved(ShelfRig::image(nameOf(1)));
    int messages = 0;
    QObject::connect(rig.shelf.get(), &CaptureShelf::errorMessageChanged, [&] { ++messages; });

    rig.shelf->dragFailed(ArtifactID::generate());
    EXPECT_EQ(messages, 0);

    rig.shelf->dragFailed(id);
    rig.shelf->dragFailed(id);
    EXPECT_EQ(rig.shelf->errorMessage(),
              std::optional<QString>(QStringLiteral(
                  "This capture is unavailable. Locate it in Files before trying again.")));
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(rig.files->calls, (Calls{"beep", "beep"}));
}

// The wait stays unresolved until the write ends. A failed write resolves it to an empty optional
// and removes the card. A later wait on the removed id resolves at once to empty, overwriting the
// non-empty starting value.
TEST(CaptureShelfTest, WrittenArtifactWaitsForTheWriteAndDropsTheCardWhenItFails) {
    ShelfRig rig;
    const CaptureArtifact reserved = ShelfRig::image(QStringLiteral("Screenshot 1.png"));
    auto write = rig.startWrite();
    rig.shelf->addPending(reserved, QImage(4, 4, QImage::Format_RGB32), write.handle, nullptr,
                          nullptr);
    std::optional<std::optional<CaptureArtifact>> result;
    auto wait = [&]() -> QCoro::Task<> {
        result = co_await rig.shelf->writtenArtifact(reserved.id());
    };
    startTask(std::move(wait), rig.executor);
    rig.executor.runUntilIdle();
    EXPECT_FALSE(result.has_value());

    write.outcome.deliver(std::nullopt);
    rig.executor.runUntilIdle();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
    EXPECT_TRUE(rig.shelf->items().empty());

    std::optional<CaptureArtifact> missing = reserved;
    auto gone = [&]() -> QCoro::Task<> {
        missing = co_await rig.shelf->writtenArtifact(reserved.id());
    };
    startTask(std::move(gone), rig.executor);
    rig.executor.runUntilIdle();
    EXPECT_FALSE(missing.has_value());
}

} // namespace
} // namespace vimble
