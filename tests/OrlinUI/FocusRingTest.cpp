/*
 * Checks the focus ring drawn around a push button. While off it must change no pixel and no
 * geometry. While on it must sit four points outside its control without moving it or taking
 * clicks, draw past a parent too small to hold it and follow that parent, stay out of the
 * accessibility tree, and light up only on the focused control once the window records keyboard
 * use. Tests that need real focus or clicks call showActive first. The last test checks the
 * Environment store: its defaults, one change event per real change, inheritance by later children
 * and per-subtree overrides.
 */
#include "OrlinUI/BrandFocus.h"
#include "OrlinUI/Environment.h"

#include "KitFixture.h"

#include <QAccessible>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace vimble {
namespace {

// A window with one 100 by 30 control at (20, 20) and a second control to take focus.
class FocusRingTest : public test::KitTest {
protected:
    // Calls the base SetUp first so the application font is set before any widget is made and
    // sized.
    void SetUp() override {
        KitTest::SetUp();
        window.resize(200, 120);
        control = new QPushButton(QStringLiteral("Save"), &window);
        control->setGeometry(20, 20, 100, 30);
        other = new QPushButton(QStringLiteral("Other"), &window);
        other->setGeometry(20, 80, 100, 30);
    }

    // Renders into a transparent ARGB image, so pixels the window leaves unpainted compare equal
    // between two grabs. It is used both before and after the window is shown.
    QImage grab() {
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window.render(&image);
        return image;
    }

    void showActive() {
        window.show();
        window.activateWindow();
        // ASSERT_TRUE in a void helper only returns from the helper; after a failed activation the
        // calling test still goes on, with the failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    // Both buttons are children of window, so they are freed with the fixture's window.
    QPushButton* control = nullptr;
    QPushButton* other = nullptr;
};

TEST_F(FocusRingTest, OffChangesNothing) {
    const QImage before = grab();
    const QRect geometry = control->geometry();
    BrandFocusRing ring(control, FocusRingShape::roundedRect(8));
    ring.setOn(false);
    EXPECT_FALSE(ring.isVisible());
    // The ring exists as an object, yet while off the rendered pixels and the control's frame must
    // stay identical.
    EXPECT_EQ(grab(), before);
    EXPECT_EQ(control->geometry(), geometry);
}

TEST_F(FocusRingTest, OnSpansFourPointsOutsideWithoutMovingTheControl) {
    showActive();
    const QImage before = grab();
    BrandFocusRing ring(control, FocusRingShape::capsule());
    ring.setOn(true);
    EXPECT_TRUE(ring.isVisible());
    // Four points outside on every side: 20 - 4 = 16 for x and y, 100 + 8 = 108 wide, 30 + 8 = 38
    // high.
    EXPECT_EQ(ring.geometry(), QRect(16, 16, 108, 38));
    EXPECT_EQ(control->geometry(), QRect(20, 20, 100, 30));
    const QImage after = grab();
    // x = 70 is the ring's horizontal middle (16 + 108 / 2) and y = 16 its top row; y = 12 lies
    // four points above the ring's rectangle.
    EXPECT_NE(after.pixel(70, 16), before.pixel(70, 16)) << "the line is drawn";
    EXPECT_EQ(after.pixel(70, 12), before.pixel(70, 12)) << "nothing beyond it";

    // The ring's line at the top edge: the click goes to what lies beneath, never to the ring.
    EXPECT_EQ(window.childAt(QPoint(70, 16)), nullptr);
    // Where the ring overlaps the control, the control takes the click.
    int clicks = 0;
    QObject::connect(control, &QPushButton::clicked, [&] { ++clicks; });
    // (21, 21) lies inside both the ring's rectangle and the control's, so this shows the ring
    // lets the point fall through to the control.
    EXPECT_EQ(window.childAt(QPoint(21, 21)), control);
    // The click goes to the window handle in window coordinates, so it passes through normal hit
    // testing instead of going straight to the button.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(21, 21));
    EXPECT_EQ(clicks, 1);
}

// A control filling a parent of its own size, the parent made before it stands in the window:
// the ring is drawn where the parent cannot clip it, and follows the parent's moves and hiding.
TEST_F(FocusRingTest, WholeAroundAControlInATightParent) {
    window.resize(300, 200);
    showActive();
    auto* tight = new QWidget;
    tight->setFixedSize(100, 30);
    auto* field = new QPushButton(QStringLiteral("Field"), tight);
    field->setGeometry(0, 0, 100, 30);
    // The ring is made and turned on while the field's parent is still a parentless widget, before
    // it is placed in the window.
    BrandFocusRing ring(field, FocusRingShape::capsule());
    ring.setOn(true);
    // Reparenting and moving after the ring exists checks that the ring picks up a placement it
    // did not see when it was made.
    tight->setParent(&window);
    tight->move(150, 130);
    tight->show();
    const QImage ringed = grab();
    // tight at (150, 130) puts the field there in window coordinates; minus four gives 146, 126,
    // and plus eight gives 108 by 38.
    EXPECT_EQ(ring.geometry(), QRect(146, 126, 108, 38));
    ring.setOn(false);
    const QImage plain = grab();
    // One point on each side of the ring: top row 126, bottom row 126 + 38 - 1 = 163, left column
    // 146, right column 146 + 108 - 1 = 253. Each lies outside tight's own area (150 to 249, 130
    // to 159), so it differs only if tight does not clip the ring.
    for (const QPoint line :
         {QPoint(200, 126), QPoint(200, 163), QPoint(146, 145), QPoint(253, 145)}) {
        EXPECT_NE(ringed.pixel(line), plain.pixel(line)) << line.x() << "," << line.y();
    }

    ring.setOn(true);
    tight->move(150, 140);
    // Moving the parent down 10 moves the ring's top from 126 to 136.
    EXPECT_EQ(ring.geometry(), QRect(146, 136, 108, 38)) << "the parent moved";
    tight->hide();
    // Hiding the parent hides the ring as well, and showing it again brings the ring back.
    EXPECT_FALSE(ring.isVisible()) << "the parent is hidden";
    tight->show();
    EXPECT_TRUE(ring.isVisible());
}

TEST_F(FocusRingTest, IsNoAccessibilityElement) {
    BrandFocusRing ring(control, FocusRingShape::roundedRect(8));
    ring.setOn(true);
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(parent, nullptr);
    for (int i = 0; i < parent->childCount(); ++i) {
        // The ring must not be any of the window's accessible children.
        EXPECT_NE(parent->child(i)->object(), &ring);
    }
    // Exactly two children, the two buttons, so the ring adds no element of its own.
    EXPECT_EQ(parent->childCount(), 2);
}

TEST_F(FocusRingTest, ShowsOnlyOnTheFocusedControlOnceTheKeyboardWasUsed) {
    showActive();
    BrandFocusRing ring(control, FocusRingShape::roundedRect(8));
    BrandFocusRing otherRing(other, FocusRingShape::roundedRect(8));
    control->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(control->hasFocus());
    // Focus set by code, with no keyboard use recorded, does not turn the ring on.
    EXPECT_FALSE(ring.isOn()) << "no ring until the window says the keyboard was used";

    BrandFocusSession session;
    // A fresh session compares equal to a value-initialised one.
    EXPECT_EQ(session, BrandFocusSession{});
    session.keyboardUsed = true;
    // The flag is set on the window, and the rings on its descendant controls read it; only the
    // ring on the focused control turns on.
    Environment::setKeyboardUsed(&window, session.keyboardUsed);
    EXPECT_TRUE(ring.isOn());
    EXPECT_FALSE(otherRing.isOn());

    other->setFocus();
    // processEvents delivers the focus change before the rings are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ring.isOn());
    EXPECT_TRUE(otherRing.isOn());
}

TEST_F(FocusRingTest, EnvironmentDefaultsAndReachesLaterChildren) {
    // Defaults when nothing was set on any ancestor: keyboard not used and the light scheme.
    EXPECT_FALSE(Environment::keyboardUsed(control));
    EXPECT_EQ(Environment::colorScheme(control), ColorScheme::light);
    int changes = 0;
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c)
            : count(c) {}
        // Counts change events that reach the control and returns false, so they still go on to
        // the control.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == Environment::changeEventType()) {
                ++*count;
            }
            return false;
        }
    } counter(&changes);
    // The filter sits on a child while values are set on the window, so the count shows changes
    // are sent down to descendants.
    control->installEventFilter(&counter);
    Environment::setColorScheme(&window, ColorScheme::dark);
    // Setting the same value a second time must send no further event.
    Environment::setColorScheme(&window, ColorScheme::dark);
    EXPECT_EQ(changes, 1) << "only a change is announced";
    // A widget made after the value was set still reads it from its ancestor.
    auto* later = new QWidget(&window);
    EXPECT_EQ(Environment::colorScheme(later), ColorScheme::dark);
    // A subtree may set its own value.
    Environment::setColorScheme(control, ColorScheme::light);
    // The override on control holds for control, while its sibling other still reads the window's
    // dark.
    EXPECT_EQ(Environment::colorScheme(control), ColorScheme::light);
    EXPECT_EQ(Environment::colorScheme(other), ColorScheme::dark);
}

} // namespace
} // namespace vimble
