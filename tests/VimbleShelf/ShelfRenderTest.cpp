#include "ShelfFakes.h"
#include "support/NamedCase.h"

#include "VimbleShelf/CaptureShelfView.h"
#include "VimbleShelf/ShelfCardView.h"
#include "support/EventLoopWait.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace vimble {
namespace {

using test::ShelfRig;

QImage picture(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The column drawn offscreen as the panel shows it; VIMBLE_RENDER_DIR keeps the picture.
TEST(ShelfRenderTest, DimLayerAndMovieBadgeAppearOnlyWhereTheyShould) {
    ShelfRig rig;
    const QImage white = picture({320, 200}, Qt::white);
    rig.shelf->addPending(ShelfRig::image(QStringLiteral("Wide.png")), white,
                          rig.startWrite().handle, nullptr, nullptr);
    const CaptureArtifact movie(ArtifactID::generate(),
                                QUrl::fromLocalFile(QStringLiteral("/captures/Recording.mp4")),
                                ArtifactContentType::mp4(), 0, 1);
    rig.shelf->addPending(movie, white, rig.startWrite().handle, nullptr, nullptr);
    rig.shelf->addPending(ShelfRig::image(QStringLiteral("Broken.png")), QImage(),
                          rig.startWrite().handle, nullptr, nullptr);
    rig.shelf->addPending(ShelfRig::image(QStringLiteral("Focused.png")), white,
                          rig.startWrite().handle, nullptr, nullptr);
    CaptureShelfView view(*rig.shelf);
    view.show();
    QList<ShelfCardView*> cards = view.cards();
    ASSERT_EQ(cards.size(), 4);
    cards[0]->activateWindow();
    cards[0]->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(cards[0]->controlsVisible());

    const QImage shot = view.grab().toImage();
    if (const QByteArray dir = qgetenv("VIMBLE_RENDER_DIR"); !dir.isEmpty()) {
        shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("shelf.png")));
    }
    const auto at = [&](const ShelfCardView* card, QPoint point) {
        return QColor(shot.pixel(card->mapTo(&view, point)));
    };
    // A white picture under the 35 % black layer, and untouched beside it.
    EXPECT_NEAR(at(cards[0], {88, 80}).red(), 166, 3);
    EXPECT_EQ(at(cards[3], {88, 60}).red(), 255);
    // The movie badge's dark rim in the bottom-left corner (its symbol is white); the image's
    // corner stays white.
    EXPECT_LT(at(cards[2], {11, 95}).red(), 120);
    EXPECT_EQ(at(cards[3], {11, 95}).red(), 255);
}

// A card keeps its picture drawn for its repaints; a new one given to it must replace it.
struct PictureChange {
    const char* name;
    QImage before;
    QImage after;
    QPoint uncovered; // inside the box, outside the new picture; none when it fills the box
};

class CardPictureTest : public testing::TestWithParam<PictureChange> {};

TEST_P(CardPictureTest, ShowsTheLatestPicture) {
    const PictureChange& change = GetParam();
    const CaptureArtifact artifact = ShelfRig::image(QStringLiteral("Shot.png"));
    ShelfCardView card(ShelfThumbnail{change.before, QString()}, artifact, ShelfCardActions{},
                       nullptr, mainExecutor());
    card.setTranslucent(false);
    card.show();
    const QImage first = card.grab().toImage();
    ASSERT_EQ(QColor(first.pixel(88, 56)), QColor(change.before.pixel(0, 0)));

    card.setCapture(ShelfThumbnail{change.after, QString()}, artifact);
    const QImage second = card.grab().toImage();
    EXPECT_EQ(QColor(second.pixel(88, 56)), QColor(change.after.pixel(0, 0)));
    if (!change.uncovered.isNull()) {
        EXPECT_NE(QColor(second.pixel(change.uncovered)), QColor(change.before.pixel(0, 0)));
    }
}

// The glass is kept drawn with the picture; a card turned opaque must not keep the translucent one.
TEST(CardPictureTest, GlassFollowsTranslucency) {
    const CaptureArtifact artifact = ShelfRig::image(QStringLiteral("Shot.png"));
    ShelfCardView card(ShelfThumbnail{picture({320, 200}, Qt::red), QString()}, artifact,
                       ShelfCardActions{}, nullptr, mainExecutor());
    card.setTranslucent(true);
    card.show();
    const QImage translucent = card.grab().toImage();
    card.setTranslucent(false);
    const QImage opaque = card.grab().toImage();
    const QPoint glass(card.width() / 2, 2); // between the card's edge and its picture
    EXPECT_EQ(qAlpha(opaque.pixel(glass)), 255);
    EXPECT_NE(translucent.pixel(glass), opaque.pixel(glass));
    EXPECT_EQ(QColor(opaque.pixel(88, 56)), QColor(Qt::red));
}

const PictureChange pictureChanges[] = {
    {"same size, other colour", picture({320, 200}, Qt::red), picture({320, 200}, Qt::blue), {}},
    {"narrower picture", picture({320, 200}, Qt::red), picture({100, 200}, Qt::blue), {20, 56}},
    {"smaller picture", picture({352, 198}, Qt::red), picture({16, 16}, Qt::green), {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CardPictureTest, testing::ValuesIn(pictureChanges), test::caseName);

// The shelf's window as it is on screen: what was last painted and flushed, not drawn anew.
QImage onScreen(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage();
}

// A capture's file is encoded as soon as its card is added, on every core: the card must be
// painted by then, not on a later turn of the event loop.
TEST(ShelfPanelTest, ACardAddedToTheShownShelfIsOnScreenWhenTheAddReturns) {
    ManualExecutor executor;
    FakeContinuousClock clock{executor};
    ShelfServices services;
    services.files = std::make_shared<test::FakeFileActions>();
    services.thumbnails = std::make_shared<test::FakeThumbnails>();
    services.clock = &clock;
    services.executor = &executor;
    services.screenUnderMouse = [] { return QGuiApplication::primaryScreen(); };
    auto shelf = std::make_unique<CaptureShelf>(CaptureShelf::EditHandler(), std::move(services));
    std::vector<OneShot<bool>> writes;
    const auto write = [&] {
        const OneShot<bool> outcome(executor);
        writes.push_back(outcome);
        auto run = [outcome]() -> QCoro::Task<CaptureStoreResult<CaptureArtifact>> {
            co_await outcome.wait();
            co_return CaptureFileStoreError::publicationFailed;
        };
        return startTask(std::move(run), executor);
    };

    shelf->addPending(ShelfRig::image(QStringLiteral("First.png")), picture({320, 200}, Qt::blue),
                      write(), nullptr, nullptr);
    QWidget* panel = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowTitle() == QStringLiteral("Vimble Shelf")) {
            panel = window;
        }
    }
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(test::waitUntil([&] {
        return panel->windowHandle()->isExposed() &&
               QColor(onScreen(panel).pixel(panel->width() / 2, 60)) == QColor(Qt::blue);
    }));

    shelf->addPending(ShelfRig::image(QStringLiteral("Second.png")), picture({320, 200}, Qt::red),
                      write(), nullptr, nullptr);
    const QImage shown = onScreen(panel);
    EXPECT_EQ(QColor(shown.pixel(panel->width() / 2, 60)), QColor(Qt::red))
        << "the newest card, on top, is not painted yet";

    for (const OneShot<bool>& outcome : writes) {
        outcome.deliver(false);
    }
    executor.runUntilIdle();
    shelf.reset();
    executor.runUntilIdle();
}

} // namespace
} // namespace vimble
