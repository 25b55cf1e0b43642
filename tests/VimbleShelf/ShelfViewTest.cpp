/*
 * Drives the shelf column and its cards through ShelfRig fakes. The tests cover column height,
 * newest-first order, card controls, accessibility actions, plain-text names, the failure alert,
 * and a card that is removed while its own drag is running. Cards get their actions from Controls,
 * which records the name of each action as it is called. The view follows the shelf model: adding,
 * replacing or removing a capture changes the view's cards, and a removed card is freed only
 * through deferred deletion.
 */
#include "ShelfFakes.h"

#include "CaptureInfrastructure/DragRemovalScheduler.h"
#include "CaptureInfrastructure/DragTransfer.h"
#include "VimbleShelf/CaptureShelfView.h"
#include "VimbleShelf/ShelfButton.h"
#include "VimbleShelf/ShelfCardView.h"
#include "VimbleShelf/ShelfLayout.h"

#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace vimble {
namespace {

using test::ShelfRig;

// One row of the height table, giving how many captures to add and the column height they should
// produce.
struct HeightCase {
    const char* name;
    int cards;
    int height;
};

class ShelfLayoutHeightTest : public testing::TestWithParam<HeightCase> {};

// Both the view's size hint and ShelfLayout::height must agree on the same number for the cards
// actually shown.
TEST_P(ShelfLayoutHeightTest, TheColumnIsAsTallAsItsCards) {
    ShelfRig rig;
    for (int i = 0; i < GetParam().cards; ++i) {
        rig.addSaved(ShelfRig::image(QStringLiteral("Capture %1.png").arg(i)));
    }
    // The second argument caps the height; the 608 needed for five cards fits under 800.
    CaptureShelfView view(*rig.shelf, 800);
    EXPECT_EQ(view.sizeHint(), QSize(192, GetParam().height));
    EXPECT_EQ(ShelfLayout::height(int(view.cards().size())), GetParam().height);
    // At most five cards are built, so six captures still give the height of five.
    EXPECT_EQ(view.cards().size(), std::min(GetParam().cards, 5));
}

// Heights go 128 for one card and add 120 for each card after it (248, then 608 for five), while
// an empty column is 16.
const HeightCase kHeightCases[] = {
    {"none", 0, 16}, {"one", 1, 128}, {"two", 2, 248}, {"five", 5, 608}, {"six show five", 6, 608},
};
INSTANTIATE_TEST_SUITE_P(Cases, ShelfLayoutHeightTest, testing::ValuesIn(kHeightCases),
                         test::caseName);

TEST(ShelfLayoutTest, MaximumHeightIsTheLargestMultipleOfFourWithinTheWorkAreaLessThirtyTwo) {
    // 1055 − 32 = 1023, and the largest multiple of four within that is 1020; 1080 − 32 = 1048 is
    // already a multiple. 50 − 32 = 18 would give 16, yet the result is 32, so 32 is the floor.
    EXPECT_EQ(ShelfLayout::maximumHeight(1055), 1020);
    EXPECT_EQ(ShelfLayout::maximumHeight(50), 32);
    EXPECT_EQ(ShelfLayout::maximumHeight(1080), 1048);

    ShelfRig rig;
    for (int i = 0; i < 5; ++i) {
        rig.addSaved(ShelfRig::image(QStringLiteral("Capture %1.png").arg(i)));
    }
    CaptureShelfView view(*rig.shelf, 500);
    // Five cards want 608, but the 500 limit caps the hint.
    EXPECT_EQ(view.sizeHint(), QSize(192, 500));
}

// The newest capture is shown first, and a capture that reuses an existing id updates its card in
// place instead of making a new one.
TEST(ShelfViewTest, CardsShowNewestOnTopAndKeepTheirViewWhenTheCaptureIsReplaced) {
    ShelfRig rig;
    const CaptureArtifact first = ShelfRig::image(QStringLiteral("First.png"));
    rig.addSaved(first);
    rig.addSaved(ShelfRig::image(QStringLiteral("Second.png")));
    CaptureShelfView view(*rig.shelf);
    ASSERT_EQ(view.cards().size(), 2);
    EXPECT_EQ(view.cards()[0]->artifact().fileName(), QStringLiteral("Second.png"));
    ShelfCardView* card = view.cards()[1];

    // Same id as the first capture with revision 1, which replaces it in the shelf.
    rig.addSaved(ShelfRig::image(QStringLiteral("First.png"), 1, first.id()));
    // The same widget pointer proves the card was reused, not rebuilt.
    EXPECT_EQ(view.cards()[1], card);
    EXPECT_EQ(card->artifact().revision(), 1u);
}

// Builds card actions that log their names in call order. The drag preparation yields an empty
// file, so these tests never start a real drag.
struct Controls {
    std::vector<std::string> calls;
    ShelfCardActions actions() {
        ShelfCardActions made;
        const auto record = [this](const char* name) {
            return [this, name] { calls.emplace_back(name); };
        };
        made.prepareDrag = [](CancellationToken) -> QCoro::Task<std::shared_ptr<ArtifactDragFile>> {
            co_return std::shared_ptr<ArtifactDragFile>();
        };
        made.dragFailed = record("dragFailed");
        made.open = record("open");
        made.edit = record("edit");
        made.reveal = record("reveal");
        made.trash = record("trash");
        made.close = record("close");
        return made;
    }
};

CaptureArtifact movie(const QString& name) {
    return CaptureArtifact(ArtifactID::generate(),
                           QUrl::fromLocalFile(QStringLiteral("/captures/") + name),
                           ArtifactContentType::mp4(), 0, 1);
}

// Button tooltips in layout order, used as the visible titles of a card's controls.
QStringList titles(const ShelfCardView& card) {
    QStringList shown;
    for (const ShelfButton* button : card.buttons()) {
        shown << button->toolTip();
    }
    return shown;
}

// An image card offers Annotate and a movie card does not. Close sits alone at the left and the
// other controls are packed to the right edge.
TEST(ShelfCardTest, AnImageCardHasFourControlsAndAMovieCardNoAnnotate) {
    Controls controls;
    ShelfCardView image(ShelfThumbnail{}, ShelfRig::image(QStringLiteral("a.png")),
                        controls.actions());
    ShelfCardView recording(ShelfThumbnail{}, movie(QStringLiteral("b.mp4")), controls.actions());
    EXPECT_EQ(titles(image),
              (QStringList{QStringLiteral("Close"), QStringLiteral("Annotate"),
                           QStringLiteral("Show in Files"), QStringLiteral("Move to Trash")}));
    EXPECT_EQ(titles(recording),
              (QStringList{QStringLiteral("Close"), QStringLiteral("Show in Files"),
                           QStringLiteral("Move to Trash")}));
    image.resize(image.sizeHint());
    image.show();
    image.setFocus();
    QApplication::processEvents();
    // Close alone at the left, the rest at the right edge.
    const QList<ShelfButton*> buttons = image.buttons();
    // Close is inset 8 pixels from the top-left corner.
    EXPECT_EQ(buttons.front()->mapTo(&image, QPoint(0, 0)), QPoint(8, 8));
    // The far edge of the last 24-wide button lands at 168, which is 8 pixels in from the 176-wide
    // card's right edge.
    EXPECT_EQ(buttons.back()->mapTo(&image, QPoint(24, 0)).x(), 176 - 8);

    QAccessibleInterface* imageAccess = QAccessible::queryAccessibleInterface(&image);
    QAccessibleInterface* movieAccess = QAccessible::queryAccessibleInterface(&recording);
    ASSERT_NE(imageAccess->actionInterface(), nullptr);
    // Move to Trash is a button but is not offered as an accessibility action.
    EXPECT_EQ(imageAccess->actionInterface()->actionNames(),
              (QStringList{QStringLiteral("Annotate"), QStringLiteral("Show in Files"),
                           QStringLiteral("Close")}));
    EXPECT_EQ(movieAccess->actionInterface()->actionNames(),
              (QStringList{QStringLiteral("Show in Files"), QStringLiteral("Close")}));
    imageAccess->actionInterface()->doAction(QStringLiteral("Show in Files"));
    // The movie has no Annotate, so this call records nothing, and only the image's reveal appears
    // in the log.
    movieAccess->actionInterface()->doAction(QStringLiteral("Annotate"));
    EXPECT_EQ(controls.calls, (std::vector<std::string>{"reveal"}));
}

// The controls stay hidden until the card has focus. Return opens the capture, and the first
// button is Close.
TEST(ShelfCardTest, ControlsShowWhileFocusedAndReturnOpens) {
    Controls controls;
    ShelfCardView card(ShelfThumbnail{}, ShelfRig::image(QStringLiteral("a.png")),
                       controls.actions());
    card.show();
    EXPECT_FALSE(card.controlsVisible());
    card.activateWindow();
    card.setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(card.controlsVisible());
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&card, &returnKey);
    // The card accepts Return itself, so it does not travel on to a parent.
    EXPECT_TRUE(returnKey.isAccepted());
    card.buttons().front()->click();
    EXPECT_EQ(controls.calls, (std::vector<std::string>{"open", "close"}));
}

TEST(ShelfCardTest, TheNameIsShownAsPlainTextWhateverItLooksLike) {
    // The name mixes markup, an entity, a percent sign and a non-ASCII letter to show that none of
    // them is interpreted.
    const QString name = QStringLiteral("<b>50% #1 \"ça\" &amp; co.png");
    Controls controls;
    ShelfCardView card(ShelfThumbnail{}, ShelfRig::image(name), controls.actions());
    QTextDocument tooltip;
    // Parsing the tooltip as HTML gives back the exact name, so the card must escape it.
    tooltip.setHtml(card.toolTip());
    EXPECT_EQ(tooltip.toPlainText(), name);
    EXPECT_EQ(card.accessibleName(), name);
}

// A failed drag puts an error on the shelf, and the view shows it in a plain-text alert. Pressing
// Ok clears the error and the view drops the alert.
TEST(ShelfViewTest, TheAlertShowsTheMessageAndOkClearsIt) {
    ShelfRig rig;
    const ArtifactID id = rig.addSaved(ShelfRig::image(QStringLiteral("a.png")));
    CaptureShelfView view(*rig.shelf);
    view.show();
    rig.shelf->dragFailed(id);
    QMessageBox* alert = view.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Capture unavailable"));
    EXPECT_EQ(
        alert->text(),
        QStringLiteral("This capture is unavailable. Locate it in Files before trying again."));
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    alert->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    // The click is fed back into the shelf model, not only into the dialog.
    EXPECT_FALSE(rig.shelf->errorMessage().has_value());
    EXPECT_EQ(view.alert(), nullptr);
}

// The capture is removed while the card's drag session is still running, and the test checks that
// the card survives until the drag returns, then goes at the next deferred-deletion pass.
TEST(ShelfViewTest, ACardThatLeavesDuringItsDragStaysUntilTheDragHasEnded) {
    ShelfRig rig;
    const ArtifactID id = rig.addSaved(ShelfRig::image(QStringLiteral("a.png")));
    CaptureShelfView view(*rig.shelf);
    view.show();
    QPointer<ShelfCardView> card = view.cards().front();
    bool aliveInside = false;
    card->dragSurface().setBeginSession([&](NativeArtifactDragView&, const QUrl&, const QImage&) {
        // The card's time runs out in the nested loop, then deferred deletions run there.
        rig.shelf->remove(id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Checked inside the session, after deferred deletions have been forced, so an early
        // deletion would show here.
        aliveInside = !card.isNull();
        return true;
    });
    // Straight to a prepared drag: a copy of a real file.
    const CaptureArtifact file = [] {
        const QString path = QString::fromStdString((test::makeTempDir("drag") / "a.png").string());
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
        return CaptureArtifact(ArtifactID::generate(), QUrl::fromLocalFile(path),
                               ArtifactContentType::image(ImageFormat::png), 0, 1);
    }();
    DragRemovalScheduler removals(rig.clock, rig.executor);
    // Builds a real drag file from a file on disk, so the drag below starts without waiting for
    // preparation.
    auto copy = ArtifactTransfer::dragFile(file, nullptr, removals);
    ASSERT_TRUE(copy.hasValue());
    std::shared_ptr<ArtifactDragFile> prepared = copy.value();
    // Replaces the card's drag setup with one whose preparation returns the file made above at
    // once.
    card->dragSurface().apply(NativeArtifactDrag{
        card->artifact(),
        QImage(),
        false,
        [prepared](CancellationToken) -> QCoro::Task<std::shared_ptr<ArtifactDragFile>> {
            co_return prepared;
        },
        {},
        {},
        {}});
    NativeArtifactDragView& surface = card->dragSurface();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 60),
                      surface.mapToGlobal(QPointF(20, 60)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&surface, &press);
    // A 10-pixel move with the left button held starts the drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 60), surface.mapToGlobal(QPointF(30, 60)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &move);
    // Runs the preparation task, which leads to the begin-session callback above.
    rig.executor.runUntilIdle();

    EXPECT_TRUE(aliveInside);
    // The capture was removed during the drag, so the view no longer lists the card even though
    // the widget still exists.
    EXPECT_TRUE(view.cards().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
}

} // namespace
} // namespace vimble
