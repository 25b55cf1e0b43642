/*
 * Tests where the shelf panel goes and which of its pixels it covers. ShelfPlacement's geometry is
 * checked on its own: the usable area left after a tray icon is taken out, and the frame of one
 * 192 by 128 card set into that area. CaptureShelfView is checked through its card region while
 * cards are added and scrolled, and through an offscreen render whose gaps must stay transparent.
 * A real ShelfPanel is then placed on the primary screen. ShelfRig supplies a shelf with fake
 * services.
 */
#include "ShelfFakes.h"

#include "VimbleShelf/CaptureShelfView.h"
#include "VimbleShelf/ShelfPanel.h"
#include "VimbleShelf/ShelfPlacement.h"

#include "support/NamedCase.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vimble {
namespace {

using test::ShelfRig;

struct PlacementCase {
    const char* name;
    QRect workArea;
    std::optional<QRect> trayIcon;
    QRect frame;
};

class ShelfPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(ShelfPlacementTest, OneCardSitsInTheCornerLeavingTheTrayIconClear) {
    const PlacementCase& c = GetParam();
    const QRect area = ShelfPlacement::usableArea(c.workArea, c.trayIcon);
    // The frames in the cases fit an 8-pixel margin from the right and bottom of the usable area:
    // 1920 minus 8 minus 192 gives 1720, and 1080 minus 8 minus 128 gives 944.
    EXPECT_EQ(ShelfPlacement::frame(area, QSize(192, 128)), c.frame);
    if (c.trayIcon) {
        EXPECT_FALSE(c.frame.intersects(*c.trayIcon));
    }
}

// An icon rising to y 1056 lifts the frame to 920. The icon at 1688 ends at x 1711, just left of
// the gap that starts at 1712; at 1689 it ends in the gap and lifts the frame. The low icon at y
// 900 gives 900 minus 136, which is 764. On the second screen the frame is 3200 minus 200, which
// is 3000, and 1024 minus 136, which is 888, because the icon lies outside that screen.
const PlacementCase kPlacementCases[] = {
    {"no tray", QRect(0, 0, 1920, 1080), std::nullopt, QRect(1720, 944, 192, 128)},
    {"tray without a strut at the bottom right", QRect(0, 0, 1920, 1080), QRect(1894, 1056, 24, 24),
     QRect(1720, 920, 192, 128)},
    {"tray with a strut, outside the work area", QRect(0, 0, 1920, 1056), QRect(1894, 1056, 24, 24),
     QRect(1720, 920, 192, 128)},
    {"tray at the top right", QRect(0, 0, 1920, 1080), QRect(1894, 0, 24, 24),
     QRect(1720, 944, 192, 128)},
    {"tray at the bottom left", QRect(0, 0, 1920, 1080), QRect(0, 1056, 24, 24),
     QRect(1720, 944, 192, 128)},
    {"icon just left of the shelf's gap", QRect(0, 0, 1920, 1080), QRect(1688, 1056, 24, 24),
     QRect(1720, 944, 192, 128)},
    {"icon one pixel into the shelf's gap", QRect(0, 0, 1920, 1080), QRect(1689, 1056, 24, 24),
     QRect(1720, 920, 192, 128)},
    {"icon on the right edge, low", QRect(0, 0, 1920, 1080), QRect(1896, 900, 24, 24),
     QRect(1720, 764, 192, 128)},
    {"icon on another screen", QRect(1920, 0, 1280, 1024), QRect(1894, 1056, 24, 24),
     QRect(3000, 888, 192, 128)},
};
INSTANTIATE_TEST_SUITE_P(Cases, ShelfPlacementTest, testing::ValuesIn(kPlacementCases),
                         test::caseName);

TEST(ShelfUsableAreaTest, ATrayIconAtTheTopLeavesTheColumnLessHeight) {
    const QRect area = ShelfPlacement::usableArea(QRect(0, 0, 1920, 1080), QRect(1894, 0, 24, 24));
    // The icon's 24 rows are taken from the top, so the bottom-right frame stays at y 944.
    EXPECT_EQ(area, QRect(0, 24, 1920, 1056));
}

// Where the cards are, in the view's pixels: inside, in the gaps around them, in the corners.
TEST(ShelfCardRegionTest, TheRegionHoldsTheCardsAndNotTheGapsAroundThem) {
    ShelfRig rig;
    rig.addSaved(ShelfRig::image(QStringLiteral("First.png")));
    rig.addSaved(ShelfRig::image(QStringLiteral("Second.png")));
    CaptureShelfView view(*rig.shelf, 800);
    const QRegion cards = view.cardRegion();
    EXPECT_TRUE(cards.contains(QPoint(96, 64))) << "the top card";
    EXPECT_TRUE(cards.contains(QPoint(96, 184))) << "the second card";
    EXPECT_TRUE(cards.contains(QPoint(8, 64))) << "the top card's left edge";
    EXPECT_TRUE(cards.contains(QPoint(183, 64))) << "the top card's right edge";
    EXPECT_FALSE(cards.contains(QPoint(7, 64))) << "left of the card";
    EXPECT_FALSE(cards.contains(QPoint(184, 64))) << "right of the card";
    EXPECT_FALSE(cards.contains(QPoint(96, 7))) << "above the top card";
    EXPECT_FALSE(cards.contains(QPoint(96, 123))) << "between the cards";
    EXPECT_FALSE(cards.contains(QPoint(96, 240))) << "below the last card";
    EXPECT_FALSE(cards.contains(QPoint(9, 9))) << "outside the rounded corner";
}

TEST(ShelfCardRegionTest, TheRegionFollowsTheCardsAsTheyComeAndScroll) {
    ShelfRig rig;
    rig.addSaved(ShelfRig::image(QStringLiteral("First.png")));
    // With a height of 300, the third card starts at y 248 and is cut off by the view's bottom
    // edge.
    CaptureShelfView view(*rig.shelf, 300);
    QSignalSpy moved(&view, &CaptureShelfView::cardsMoved);
    rig.addSaved(ShelfRig::image(QStringLiteral("Second.png")));
    rig.addSaved(ShelfRig::image(QStringLiteral("Third.png")));
    EXPECT_GT(moved.count(), 0);
    EXPECT_TRUE(view.cardRegion().contains(QPoint(96, 250))) << "the third card, cut off";
    EXPECT_FALSE(view.cardRegion().contains(QPoint(96, 300))) << "outside the view";

    view.show();
    QApplication::processEvents();
    QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
    // Three cards must overflow the 300-pixel view by at least 60 pixels so that the scroll below
    // is real.
    ASSERT_GE(bar->maximum(), 60);
    moved.clear();
    bar->setValue(60);
    EXPECT_EQ(moved.count(), 1);
    // Scrolled by 60, the top card ends at y 59 and the second card starts at y 68, so y 64 falls
    // in the gap between them.
    EXPECT_FALSE(view.cardRegion().contains(QPoint(96, 64))) << "the gap, scrolled up";
    EXPECT_TRUE(view.cardRegion().contains(QPoint(96, 124))) << "the second card, scrolled up";
    bar->setValue(60);
    EXPECT_EQ(moved.count(), 1) << "no change, no signal";
}

// Under a compositor the panel is translucent: nothing of the view may cover the desktop around
// its cards.
TEST(ShelfCardRegionTest, ATranslucentViewLeavesTheGapsAroundItsCardsClear) {
    ShelfRig rig;
    rig.addSaved(ShelfRig::image(QStringLiteral("First.png")));
    rig.addSaved(ShelfRig::image(QStringLiteral("Second.png")));
    CaptureShelfView view(*rig.shelf, 800);
    view.setTranslucent(true);
    view.show();
    QApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The points are the side margins, the top margin, the gap between the cards, the space below
    // the second card and the rounded corner.
    for (const QPoint gap : {QPoint(0, 64), QPoint(191, 64), QPoint(96, 2), QPoint(96, 123),
                             QPoint(96, 245), QPoint(1, 1)}) {
        EXPECT_EQ(qAlpha(image.pixel(gap)), 0) << gap.x() << "," << gap.y();
    }
    EXPECT_GT(qAlpha(image.pixel(96, 64)), 0) << "the card";
}

// The real panel over a screen of the test's platform: above a tray icon in its corner, and
// shaped to its cards when it cannot be translucent.
TEST(ShelfPanelTest, ThePanelKeepsClearOfTheTrayIconAndIsShapedToItsCards) {
    // Needs a real screen, so the panel's placement goes through the platform's own available
    // geometry.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // The icon lies inside the bottom-right corner of the available area, so the panel must rise
    // above it.
    const QRect icon(area.right() - 30, area.bottom() - 23, 24, 24);
    ShelfRig rig;
    rig.shelf->setTrayIcon([icon] { return std::optional<QRect>(icon); });
    rig.addSaved(ShelfRig::image(QStringLiteral("First.png")));
    ShelfPanel panel(*rig.shelf);
    panel.place(screen);
    // The expected x is the right edge less the 8-pixel margin and the card's 192 pixels; the
    // expected y is the icon's top less the margin and the 128-pixel card height.
    EXPECT_EQ(panel.geometry(), QRect(area.right() + 1 - 200, icon.top() - 8 - 128, 192, 128));
    // The mask is only checked where the platform cannot make the panel translucent.
    if (!panel.isTranslucent()) {
        EXPECT_EQ(panel.mask(), panel.view().cardRegion());
        rig.addSaved(ShelfRig::image(QStringLiteral("Second.png")));
        panel.place(screen);
        EXPECT_EQ(panel.mask(), panel.view().cardRegion()) << "a second card";
        EXPECT_TRUE(panel.mask().contains(QPoint(96, 184)));
    }
}

} // namespace
} // namespace vimble
