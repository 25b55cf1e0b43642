// The selection surface over a fake picker: drags, modifiers, Space, what it reports, and where
// the badge and the legend go.

#include "SurfaceFixture.h"

#include "VimbleCapture/SelectionLegend.h"
#include "VimbleCapture/SelectionSizeBadge.h"
#include "support/EventLoopWait.h"
#include "support/NamedCase.h"

#include <QPainter>
#include <QTest>

namespace vimble::test {
namespace {

using namespace std::chrono_literals;

// Press and release points too close to count. Three points on either side is too small, while the
// four by four case below finishes.
struct SmallDragCase {
    const char* name;
    QPointF from;
    QPointF to;
};

class SmallDragTest : public SurfaceTest, public testing::WithParamInterface<SmallDragCase> {};

TEST_P(SmallDragTest, ReportsNothingAndClears) {
    press(GetParam().from);
    drag(GetParam().to);
    release(GetParam().to);
    EXPECT_TRUE(picker->finished.empty());
    EXPECT_FALSE(surface->hasDrag());
    EXPECT_TRUE(surface->badge().isHidden());
}

INSTANTIATE_TEST_SUITE_P(Cases, SmallDragTest,
                         testing::Values(SmallDragCase{"click", {10, 10}, {10, 10}},
                                         SmallDragCase{"three by ten", {10, 10}, {13, 20}},
                                         SmallDragCase{"ten by three", {10, 10}, {20, 13}}),
                         caseName);

// Four by four finishes with an area that carries the surface's display id and the rect in points.
// The picker has also been told to stop the legend at least once.
TEST_F(SurfaceTest, FourByFourFinishesWithTheAreaOfItsDisplay) {
    press({10, 10});
    drag({12, 12});
    release({14, 14});
    ASSERT_EQ(picker->finished.size(), 1u);
    ASSERT_TRUE(picker->finished[0].has_value());
    const CaptureTarget::Area* area = picker->finished[0]->asArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->displayId, kDisplay);
    EXPECT_EQ(area->rect, QRectF(10, 10, 4, 4));
    EXPECT_GE(picker->legendStops, 1);
}

// make(std::nullopt) rebuilds the surface for a screen with no display id. A counting drag there
// finishes with an empty target instead of an area.
TEST_F(SurfaceTest, ADragOnAScreenWithoutDisplayIdEndsWithNone) {
    make(std::nullopt);
    press({10, 10});
    release({100, 100});
    ASSERT_EQ(picker->finished.size(), 1u);
    EXPECT_FALSE(picker->finished[0].has_value());
}

// With Alt, the press point becomes the centre. Dragging from 100,100 to 150,120 spans 50 and 20
// on each side, which gives 50,80 100x40. A key event alone switches between centred and
// corner-anchored without any pointer motion, and Alt seen only on pointer events counts too.
TEST_F(SurfaceTest, AltCentresOnThePressAlsoWhenPressedOrReleasedMidDrag) {
    press({100, 100}, Qt::AltModifier);
    drag({150, 120}, Qt::AltModifier);
    EXPECT_EQ(selection(), QRectF(50, 80, 100, 40));

    press({100, 100});
    drag({150, 120});
    EXPECT_EQ(selection(), QRectF(100, 100, 50, 20));
    key(QEvent::KeyPress, Qt::Key_Alt);
    EXPECT_EQ(selection(), QRectF(50, 80, 100, 40)) << "without pointer motion";
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(selection(), QRectF(100, 100, 50, 20));

    // Alt held while another program has the keyboard: only the pointer events tell.
    drag({150, 120}, Qt::AltModifier);
    EXPECT_EQ(selection(), QRectF(50, 80, 100, 40));
    release({150, 120}, Qt::AltModifier);
    ASSERT_EQ(picker->finished.size(), 1u);
    EXPECT_EQ(picker->finished[0]->asArea()->rect, QRectF(50, 80, 100, 40));
}

// Shift does not pick an axis until the pointer has moved 3 points from where Shift was first
// seen. The first larger motion picks the axis, and the other side keeps the value it had, 30
// here. Releasing Shift drops the axis. A later Shift starts a new lock measured from the point
// reached then.
TEST_F(SurfaceTest, ShiftLocksFromThePointReachedAndItsReleaseForgetsTheAxis) {
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    press({100, 100});
    drag({150, 130});
    key(QEvent::KeyPress, Qt::Key_Shift);
    drag({150, 131}, shift);
    EXPECT_EQ(selection(), QRectF(100, 100, 50, 30)) << "undecided below 3 points";
    drag({200, 132}, shift);
    EXPECT_EQ(selection(), QRectF(100, 100, 100, 30)) << "horizontal from where it stood";
    drag({210, 300}, shift);
    EXPECT_EQ(selection(), QRectF(100, 100, 110, 30)) << "the axis holds";

    key(QEvent::KeyRelease, Qt::Key_Shift, shift);
    drag({210, 300});
    EXPECT_EQ(selection(), QRectF(100, 100, 110, 200));
    // Held again, seen first on a pointer event: a new lock from here, decided afresh.
    drag({210, 300}, shift);
    drag({212, 350}, shift);
    EXPECT_EQ(selection(), QRectF(100, 100, 110, 250)) << "vertical this time";
}

// Space moves the selection with the pointer and keeps it 100x50: a move of 50,20 shifts it from
// 100,100 to 150,120. Pushed to 2000,-400, it is clamped to the surface, whose right edge is 800
// here, so it lands at x 700 and y 0. Auto-repeated presses and releases are ignored, so the
// picker hears Space once. After release, the moved top-left becomes the anchor, and 760,80 gives
// 60x80.
TEST_F(SurfaceTest, SpaceMovesWithoutResizingNeverPastTheEdgesAndReleaseResizesFromThere) {
    press({100, 100});
    drag({200, 150});
    key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_TRUE(surface->isMoving());
    drag({250, 170});
    EXPECT_EQ(selection(), QRectF(150, 120, 100, 50));
    drag({2000, -400});
    EXPECT_EQ(selection(), QRectF(700, 0, 100, 50)) << "slides along the edges";
    key(QEvent::KeyPress, Qt::Key_Space, {}, true);
    key(QEvent::KeyRelease, Qt::Key_Space, {}, true);
    EXPECT_TRUE(surface->isMoving()) << "key repeats change nothing";
    EXPECT_EQ(picker->spaceKeys, std::vector<bool>{true});

    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FALSE(surface->isMoving());
    drag({760, 80});
    EXPECT_EQ(selection(), QRectF(700, 0, 60, 80)) << "resizes from the moved anchor";
}

// Return and Enter do not confirm. Escape finishes with an empty target.
TEST_F(SurfaceTest, EscapeCancelsAndReturnDoesNothing) {
    key(QEvent::KeyPress, Qt::Key_Return);
    key(QEvent::KeyPress, Qt::Key_Enter);
    EXPECT_TRUE(picker->finished.empty());
    key(QEvent::KeyPress, Qt::Key_Escape);
    ASSERT_EQ(picker->finished.size(), 1u);
    EXPECT_FALSE(picker->finished[0].has_value());
}

// The badge sits 8 points below the selection and is right-aligned to its right edge: a bottom of
// 200 plus 8 gives y 208. Where that would pass the surface's bottom, it moves inside, 8 above the
// selection's bottom of 500, so it ends at 492. It also keeps 8 points from the left and top
// edges, as the corner drag and the 30 point tall surface show.
TEST_F(SurfaceTest, BadgeShowsPixelsBelowTheSelectionOrInsideItAtTheBottomEdge) {
    press({100, 100});
    drag({300, 200});
    EXPECT_EQ(surface->badge().text(), QStringLiteral("200 × 100"));
    const QRect below = surface->badge().geometry();
    EXPECT_FALSE(surface->badge().isHidden());
    EXPECT_EQ(below.y(), 208);
    EXPECT_EQ(below.x() + below.width(), 300);

    drag({300, 600});
    const QRect inside = surface->badge().geometry();
    EXPECT_EQ(inside.y() + inside.height(), 492) << "8 points above the selection's bottom";
    EXPECT_TRUE(QRectF(100, 100, 200, 400).contains(QRectF(inside)));

    press({0, 0});
    drag({20, 20});
    EXPECT_EQ(surface->badge().geometry().x(), 8) << "never nearer the left edge";

    surface->resize(200, 30);
    press({10, 0});
    drag({60, 40});
    EXPECT_EQ(surface->badge().geometry().y(), 8) << "never nearer the top edge";
}

// In window mode a press alone finishes, with the hovered window, or with nothing when no window
// is hovered. A plain press keeps the window's shadow and Alt leaves it out. Neither leaves a drag
// or a badge behind.
TEST_F(SurfaceTest, WindowModeFinishesWithTheHoveredWindowAndAltLeavesItsShadowOut) {
    picker->windowMode = true;
    press({10, 10});
    release({10, 10});
    EXPECT_TRUE(picker->finished.empty()) << "no window under the pointer";

    picker->hovered = CaptureWindow{0x2a00007, QRectF(0, 0, 300, 200), 99};
    press({10, 10});
    press({10, 10}, Qt::AltModifier);
    ASSERT_EQ(picker->finished.size(), 2u);
    EXPECT_EQ(picker->finished[0]->asWindow()->windowId, 0x2a00007u);
    EXPECT_TRUE(picker->finished[0]->asWindow()->shadow);
    EXPECT_FALSE(picker->finished[1]->asWindow()->shadow);
    EXPECT_FALSE(surface->hasDrag());
    EXPECT_TRUE(surface->badge().isHidden());
}

// While a recording is being prepared, the surface ignores the pointer, shows the plain arrow and
// keeps the legend hidden even though the timer runs.
TEST_F(SurfaceTest, PreparingARecordingIgnoresPressesShowsTheArrowAndNoLegend) {
    picker->preparingRecording = true;
    picker->timer.show(picker->clock);
    surface->setPreviewPointer(QPointF(400, 250));
    press({10, 10});
    drag({200, 200});
    release({200, 200});
    EXPECT_FALSE(surface->hasDrag());
    EXPECT_TRUE(picker->finished.empty());
    EXPECT_EQ(surface->currentCursor().shape(), Qt::ArrowCursor);
    surface->updateAdornments();
    EXPECT_TRUE(surface->legend().isHidden());
}

// The legend expected for each picker state: its mode, then its key labels and their titles in
// matching order.
struct LegendCase {
    const char* name;
    bool windowMode;
    bool windowsPermitted;
    SelectionLegendMode mode;
    QStringList keys;
    QStringList titles;
};

class LegendModeTest : public SurfaceTest, public testing::WithParamInterface<LegendCase> {};

// The pointer at 400.7,250.2 shows as "400, 250", so coordinates are truncated, not rounded. The
// legend's size always equals its size hint. Its accessible name begins with the coordinates
// except in window mode, and contains the first key and its title joined by a space.
TEST_P(LegendModeTest, ShowsTheModesKeysBesideThePointer) {
    const LegendCase& c = GetParam();
    picker->windowMode = c.windowMode;
    picker->windowsPermitted = c.windowsPermitted;
    picker->timer.show(picker->clock);
    surface->setPreviewPointer(QPointF(400.7, 250.2));
    surface->updateAdornments();
    const SelectionLegend& legend = surface->legend();
    ASSERT_FALSE(legend.isHidden());
    EXPECT_EQ(legend.mode(), c.mode);
    EXPECT_EQ(legend.keys(), c.keys);
    EXPECT_EQ(legend.titles(), c.titles);
    EXPECT_EQ(legend.coordinates(), QStringLiteral("400, 250"));
    // Read as one element, starting with what it shows first.
    EXPECT_EQ(legend.accessibleName().startsWith(QStringLiteral("400, 250")),
              c.mode != SelectionLegendMode::window);
    EXPECT_TRUE(legend.accessibleName().contains(c.keys.first() + ' ' + c.titles.first()));
    EXPECT_EQ(legend.geometry().topLeft(), QPoint(417, 266));
    EXPECT_EQ(legend.geometry().size(), legend.sizeHint());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LegendModeTest,
    testing::Values(
        LegendCase{
            "area", false, true, SelectionLegendMode::area, {"Space", "esc"}, {"Window", "Cancel"}},
        LegendCase{"window",
                   true,
                   true,
                   SelectionLegendMode::window,
                   {"Space", "esc"},
                   {"Area", "Cancel"}},
        LegendCase{"recording", false, false, SelectionLegendMode::recording, {"esc"}, {"Cancel"}}),
    caseName);

// The window legend has no coordinates, so it is narrower than the area legend. At the largest
// text scale the area legend grows in both directions and still matches its size hint.
TEST_F(SurfaceTest, WindowLegendHasNoCoordinatesAndLargeTextGrowsTheLegend) {
    picker->timer.show(picker->clock);
    surface->setPreviewPointer(QPointF(100, 100));
    surface->updateAdornments();
    const QSize area = surface->legend().size();
    picker->windowMode = true;
    surface->updateAdornments();
    EXPECT_LT(surface->legend().width(), area.width());
    picker->windowMode = false;
    surface->setPreviewTextScale(SelectionLegend::largestTextScale);
    surface->updateAdornments();
    EXPECT_GT(surface->legend().width(), area.width());
    EXPECT_GT(surface->legend().height(), area.height());
    EXPECT_EQ(surface->legend().size(), surface->legend().sizeHint()) << "never cut";
}

// The legend shows only while the picker's timer runs and the pointer is inside the surface. A
// pointer at x 800 sits on the right edge, which counts as outside. A drag that counts hides the
// legend at once and clears the timer's hide time.
TEST_F(SurfaceTest, LegendOnlyWhileTheTimerRunsThePointerIsInsideAndNoDragCounts) {
    surface->setPreviewPointer(QPointF(400, 250));
    surface->updateAdornments();
    EXPECT_TRUE(surface->legend().isHidden()) << "timer not running";

    picker->timer.show(picker->clock);
    surface->setPreviewPointer(QPointF(800, 250));
    surface->updateAdornments();
    EXPECT_TRUE(surface->legend().isHidden()) << "the right edge lies outside";

    surface->setPreviewPointer(QPointF(400, 250));
    surface->updateAdornments();
    EXPECT_FALSE(surface->legend().isHidden());
    press({100, 100});
    drag({200, 200});
    EXPECT_TRUE(surface->legend().isHidden()) << "a counting drag hides it at once";
    EXPECT_FALSE(picker->timer.hidesAt.has_value()) << "and stops the timer";
}

// Motion while the timer runs pushes the hide time to two seconds after that motion, here 1.5 s
// in, and asks the picker for one refresh. Once the timer has expired, motion does not bring the
// legend back.
TEST_F(SurfaceTest, PointerMotionKeepsARunningLegendUpTwoSecondsLonger) {
    picker->timer.show(picker->clock);
    picker->advance(1500ms);
    hover({300, 300});
    EXPECT_EQ(picker->timer.hidesAt, picker->clock + 2s);
    EXPECT_EQ(picker->refreshes, 1);
    picker->advance(3s);
    hover({301, 300});
    EXPECT_FALSE(picker->timer.isVisible(picker->clock)) << "an expired legend stays hidden";
}

// Two seconds after being shown, the legend fades rather than vanishing, and it is hidden once the
// fade ends; the test waits up to 10000 ms for that. Showing it again during a fade stops the fade
// and removes the opacity effect. With reduced motion it hides at once, without fading.
TEST_F(SurfaceTest, LegendFadesOutOrHidesAtOnceWithLessMotion) {
    picker->timer.show(picker->clock);
    surface->setPreviewPointer(QPointF(400, 250));
    surface->updateAdornments();
    picker->advance(2s);
    surface->updateAdornments();
    EXPECT_TRUE(surface->isFadingLegend());
    EXPECT_FALSE(surface->legend().isHidden()) << "still fading";
    EXPECT_TRUE(waitUntil([&] { return surface->legend().isHidden(); }, 10000));
    EXPECT_FALSE(surface->isFadingLegend());

    // Shown again while a fade runs: back at once, the fade dropped.
    picker->timer.show(picker->clock);
    surface->updateAdornments();
    picker->advance(2s);
    surface->updateAdornments();
    ASSERT_TRUE(surface->isFadingLegend());
    picker->timer.show(picker->clock);
    surface->updateAdornments();
    EXPECT_FALSE(surface->isFadingLegend());
    EXPECT_EQ(surface->legend().graphicsEffect(), nullptr) << "full opacity";

    reduceMotion = true;
    picker->advance(2s);
    surface->updateAdornments();
    EXPECT_TRUE(surface->legend().isHidden());
    EXPECT_FALSE(surface->isFadingLegend());
}

// The surface must be shown and exposed before QTest can send window events. A press over the
// legend or the badge starts a new zero-size selection at that point, so neither child keeps the
// click.
TEST_F(SurfaceTest, ClicksOnTheLegendAndTheBadgeReachTheSurface) {
    picker->timer.show(picker->clock);
    surface->setPreviewPointer(QPointF(200, 200));
    surface->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
    surface->updateAdornments();
    const QPoint onLegend = surface->legend().geometry().center();
    ASSERT_FALSE(surface->legend().isHidden());
    QTest::mousePress(surface->windowHandle(), Qt::LeftButton, {}, onLegend);
    EXPECT_EQ(surface->selection(), QRectF(QPointF(onLegend), QSizeF(0, 0)));
    QTest::mouseRelease(surface->windowHandle(), Qt::LeftButton, {}, onLegend);

    press({100, 100});
    drag({300, 200});
    const QPoint onBadge = surface->badge().geometry().center();
    ASSERT_FALSE(surface->badge().isHidden());
    QTest::mousePress(surface->windowHandle(), Qt::LeftButton, {}, onBadge);
    EXPECT_EQ(surface->selection(), QRectF(QPointF(onBadge), QSizeF(0, 0)));
}

// Pixels of the surface drawn over a plain blue frame.
QImage drawn(SelectionSurface& surface) {
    // Starts fully transparent, so anything left unpainted reads 0,0,0,0, which the last test
    // relies on.
    QImage image(surface.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Paints the widget and its children into the image without the surface being on screen.
    surface.render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Without a selection the frame shows unchanged. With one, everything outside is dimmed: a blue of
// 200 under black at 0.3 comes to about 140. The inside is untouched, and the selection's top edge
// at y 100 carries the white outline.
TEST_F(SurfaceTest, DrawsTheFrozenFrameDimmedOutsideTheSelectionWithAWhiteOutline) {
    picker->frame = QImage(1600, 1000, QImage::Format_RGB32);
    picker->frame.fill(QColor(0, 0, 200));
    EXPECT_EQ(drawn(*surface).pixel(50, 50), qRgb(0, 0, 200)) << "clear without a selection";
    press({100, 100});
    drag({300, 200});
    const QImage image = drawn(*surface);
    EXPECT_NEAR(qBlue(image.pixel(50, 50)), 140, 1) << "black at 0.3 over the frame";
    EXPECT_EQ(image.pixel(200, 150), qRgb(0, 0, 200));
    EXPECT_EQ(qRed(image.pixel(200, 100)), 255) << "the outline";
}

// In window mode the hovered window is tinted and the rest is not dimmed. While pointerHeld is
// true, no pointer is drawn. Once it is false, a camera is drawn at the pointer in window mode and
// a crosshair with a black centre in area mode. Nothing is drawn once the pointer leaves the 800
// point wide surface.
TEST_F(SurfaceTest, TintsTheHoveredWindowAndDrawsThePointerOnlyWhenNotHoldingIt) {
    picker->frame = QImage(800, 500, QImage::Format_RGB32);
    picker->frame.fill(Qt::white);
    picker->windowMode = true;
    picker->hovered = CaptureWindow{5, QRectF(QPointF(100, 100), QSizeF(200, 100)), 99};
    surface->setPreviewPointer(QPointF(500, 400));
    QImage image = drawn(*surface);
    EXPECT_NE(image.pixel(150, 150), qRgb(255, 255, 255)) << "tinted";
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 255, 255)) << "the rest is not dimmed";
    EXPECT_EQ(image.pixel(500, 400), qRgb(255, 255, 255)) << "the system shows the pointer";

    picker->pointerHeld = false;
    image = drawn(*surface);
    EXPECT_LT(qRed(image.pixel(492, 400)), 64) << "the camera's body drawn at the pointer";
    picker->windowMode = false;
    image = drawn(*surface);
    EXPECT_EQ(image.pixel(500, 400), qRgb(0, 0, 0)) << "the crosshair's centre";
    surface->setPreviewPointer(QPointF(900, 400));
    image = drawn(*surface);
    EXPECT_EQ(image.pixel(795, 400), qRgb(255, 255, 255)) << "no pointer outside the bounds";
}

// After the picker is destroyed, events and adornment updates must not call into it. The badge and
// the legend stay hidden, and painting leaves the image fully transparent.
TEST_F(SurfaceTest, APickerThatIsGoneGetsNothingAndNothingIsDrawn) {
    picker->timer.show(picker->clock);
    surface->setPreviewPointer(QPointF(400, 250));
    press({100, 100});
    drag({300, 200});
    picker.reset();
    drag({400, 300});
    release({400, 300});
    key(QEvent::KeyPress, Qt::Key_Escape);
    key(QEvent::KeyPress, Qt::Key_Space);
    surface->updateAdornments();
    EXPECT_TRUE(surface->badge().isHidden());
    EXPECT_TRUE(surface->legend().isHidden());
    EXPECT_EQ(drawn(*surface).pixel(50, 50), qRgba(0, 0, 0, 0));
}

} // namespace
} // namespace vimble::test
