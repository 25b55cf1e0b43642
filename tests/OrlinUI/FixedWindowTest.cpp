/*
 * Tests FixedWindow, which shows content at a given width and sizes its height to what the content
 * reports. The content builder receives a size report callback; reports are collected and applied
 * once per event-loop turn, and heights are stepped and capped against the work area returned by
 * the injected FixedWindowScreens functions. Placement depends on whether the window is being
 * shown for the first time and on whether it is anchored at its top. Further tests cover showing
 * an already visible window, screen changes, content the window measures itself when it scrolls,
 * and the keys that end editing or close.
 */
#include "OrlinUI/FixedWindow.h"

#include "KitFixture.h"
#include "support/NamedCase.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <limits>

namespace vimble {
namespace {

// A work area of 1280 by 800 at the origin, the mouse's screen and the window's alike; the
// offscreen platform draws no frame, so frame and client agree.
class FixedWindowTest : public test::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Both screen queries read frame through this, so a test that assigns frame before a
        // resize or a screen change moves the work area.
        screens.visibleFrameOf = [this](const QWidget&) { return frame; };
        screens.visibleFrameUnderMouse = [this] { return frame; };
    }

    std::unique_ptr<FixedWindow> make(FixedWindow::Options options) {
        auto window = std::make_unique<FixedWindow>(options);
        window->setScreens(screens);
        return window;
    }

    // A plain content that reports nothing by itself; `report` keeps its size report.
    FixedWindowContentBuilder content(QLineEdit** field = nullptr) {
        // Stores the report callback in report so tests can drive sizes, and returns a widget
        // holding one line edit, handing the edit back through field when asked.
        return [this, field](const FixedWindowSizeReport& given) {
            report = given;
            auto* widget = new QWidget;
            auto* line = new QLineEdit(widget);
            line->setGeometry(10, 10, 200, 28);
            if (field != nullptr) {
                *field = line;
            }
            return widget;
        };
    }

    // Runs one event-loop pass, which is when deferred resizes land.
    static void settle() { QCoreApplication::processEvents(); }

    // The frame a window of this content size has, the platform's frame margins included, at
    // the given frame position.
    static QRect framed(const FixedWindow& fixed, int x, int y, int width, int height) {
        const QWidget& window = *fixed.window();
        // extra is the frame margins, zero on the offscreen platform, so the result is normally
        // just the content rectangle at x, y.
        const QSize extra = window.frameGeometry().size() - window.size();
        return {x, y, width + extra.width(), height + extra.height()};
    }

    // Where a frame of that size stands centred in the work area.
    QRect centred(const FixedWindow& fixed, int width, int height) const {
        const QRect sized = framed(fixed, 0, 0, width, height);
        // Rounded with qRound: for a 560 by 300 frame in 1280 by 800, x = 640 - 280 = 360 and y =
        // 400 - 150 = 250.
        return sized.translated(
            qRound(frame->left() + frame->width() * 0.5 - sized.width() * 0.5),
            qRound(frame->top() + frame->height() * 0.5 - sized.height() * 0.5));
    }

    std::optional<QRect> frame = QRect(0, 0, 1280, 800);
    FixedWindowScreens screens;
    FixedWindowSizeReport report;
    // Top-anchored, not scrolling and closed by Ctrl+W: the options most tests use.
    const FixedWindow::Options top{
        .closesWithCommandW = true, .anchorsTop = true, .scrollsContent = false};
};

TEST_F(FixedWindowTest, ReportsInOneTurnCollapseIntoOneResizeWithTheLastSize) {
    auto fixed = make(top);
    fixed->show(
        QStringLiteral("Window"), 560, [] {}, content());
    ASSERT_TRUE(report);
    int resizes = 0;
    // Counts Resize events on the window and returns false, so no event is consumed.
    struct Filter : QObject {
        int* count;
        explicit Filter(int* c)
            : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            *count += event->type() == QEvent::Resize;
            return false;
        }
    } filter(&resizes);
    fixed->window()->installEventFilter(&filter);
    // Two reports in one turn: neither applies at once, and after settle there is one resize, to
    // the last size.
    report(QSizeF(560, 300));
    report(QSizeF(560, 420));
    EXPECT_EQ(fixed->window()->height(), FixedWindow::initialHeight) << "nothing before the turn";
    settle();
    EXPECT_EQ(fixed->window()->size(), QSize(560, 420));
    EXPECT_EQ(resizes, 1);
    fixed->window()->removeEventFilter(&filter);
}

struct BadReport {
    const char* name;
    QSizeF size;
};

class FixedWindowBadReport : public FixedWindowTest,
                             public testing::WithParamInterface<BadReport> {};

TEST_P(FixedWindowBadReport, LeavesWindowAndSizeAsTheyWere) {
    auto fixed = make(top);
    fixed->show(
        QStringLiteral("Window"), 560, [] {}, content());
    report(QSizeF(560, 300));
    settle();
    const QRect before = fixed->window()->frameGeometry();
    // A zero, negative, NaN or infinite size is dropped at once: nothing is pending, and
    // contentSize and the frame stay unchanged.
    report(GetParam().size);
    EXPECT_FALSE(fixed->resizePending());
    settle();
    EXPECT_EQ(fixed->contentSize(), QSizeF(560, 300));
    EXPECT_EQ(fixed->window()->frameGeometry(), before);
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const BadReport kBadReports[] = {
    {"zero height", QSizeF(560, 0)},
    {"negative width", QSizeF(-1, 300)},
    {"nan height", QSizeF(560, nan)},
    {"infinite width", QSizeF(inf, 300)},
};

INSTANTIATE_TEST_SUITE_P(Cases, FixedWindowBadReport, testing::ValuesIn(kBadReports),
                         test::caseName);

struct HeightCase {
    const char* name;
    double reported;
    int screenHeight;
    int applied;
};

class FixedWindowHeight : public FixedWindowTest, public testing::WithParamInterface<HeightCase> {};

TEST_P(FixedWindowHeight, StepsToFourAndCapsAgainstTheWorkArea) {
    frame = QRect(0, 0, 1280, GetParam().screenHeight);
    auto fixed = make(top);
    fixed->show(
        QStringLiteral("Window"), 560, [] {}, content());
    // resize applies synchronously, without settle.
    fixed->resize(QSizeF(560, GetParam().reported));
    EXPECT_EQ(fixed->window()->height(), GetParam().applied);
    EXPECT_EQ(fixed->window()->width(), 560);
}

// Height is rounded up to a multiple of four, then capped at the work area's height minus 64, with
// 1 as the floor: 401 gives 404, 2000 on 800 gives 736, and 300 on 60 would cap at -4 and becomes
// 1.
const HeightCase kHeights[] = {
    {"multiple of four stays", 400, 800, 400},
    {"one over goes to the next step", 401, 800, 404},
    {"fraction rounds up", 399.2, 800, 400},
    {"taller than the work area is capped 64 short", 2000, 800, 736},
    {"tiny work area keeps one point", 300, 60, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, FixedWindowHeight, testing::ValuesIn(kHeights), test::caseName);

TEST_F(FixedWindowTest, ClampsIntoTheWorkArea) {
    frame = QRect(0, 0, 1280, 800);
    auto fixed = make({.closesWithCommandW = true, .anchorsTop = true, .scrollsContent = false});
    fixed->show(
        QStringLiteral("Window"), 560, [] {}, content());
    fixed->resize(QSizeF(560, 400));
    // Its top edge low on the screen: growing pushes it up until its bottom meets the work area's.
    fixed->window()->move(100, 600);
    // At top 600, a 500-high frame would end at row 1099; it is moved up to top 300, so its bottom
    // is row 799, the work area's last, while left stays 100.
    fixed->resize(QSizeF(560, 500));
    EXPECT_EQ(fixed->window()->height(), 500);
    EXPECT_EQ(fixed->window()->frameGeometry().bottom(), 799);
    EXPECT_EQ(fixed->window()->frameGeometry().left(), 100);

    // Wider than the work area: cut to it and put at its left edge.
    frame = QRect(0, 0, 500, 800);
    // The 560 width exceeds the 500-wide area, so the frame is cut to 500 and placed at x 0.
    fixed->resize(QSizeF(560, 400));
    EXPECT_EQ(fixed->window()->frameGeometry().left(), 0);
    EXPECT_EQ(fixed->window()->frameGeometry().width(), 500);
}

TEST_F(FixedWindowTest, FirstShowCentresThenTheFirstReportCentresAgain) {
    auto fixed = make(top);
    fixed->show(
        QStringLiteral("Window"), 560, [] {}, content());
    // Centred at its first size (the frame is the window manager's only once it is shown).
    EXPECT_EQ(fixed->window()->size(), QSize(560, 480));
    // The first show uses 560 by 480, centred vertically on the 800-high area to within a few
    // pixels.
    EXPECT_NEAR(fixed->window()->geometry().center().y(), 400, 3);

    // The first report centres the window again at the reported size.
    report(QSizeF(560, 300));
    settle();
    const QRect first = centred(*fixed, 560, 300);
    EXPECT_EQ(fixed->window()->frameGeometry(), first);

    // Later reports keep the top edge.
    report(QSizeF(560, 400));
    settle();
    EXPECT_EQ(fixed->window()->frameGeometry(), framed(*fixed, first.x(), first.y(), 560, 400));

    // Shown again: the remembered size first, then centred, and no centring after later reports.
    fixed->close();
    fixed->window()->move(0, 0);
    fixed->show(
        QStringLiteral("Window"), 560, [] {}, content());
    // The second show starts from the remembered 560 by 400 and centres it; the report after that
    // keeps the top edge.
    const QRect again = centred(*fixed, 560, 400);
    EXPECT_EQ(fixed->window()->frameGeometry(), again);
    report(QSizeF(560, 200));
    settle();
    EXPECT_EQ(fixed->window()->frameGeometry(), framed(*fixed, again.x(), again.y(), 560, 200));
}

TEST_F(FixedWindowTest, CentredWindowKeepsItsMiddleWhenNotAnchoredAtTheTop) {
    auto fixed = make({.closesWithCommandW = true, .anchorsTop = false, .scrollsContent = false});
    fixed->show(
        QStringLiteral("Window"), 560, [] {}, content());
    const QPoint middle = fixed->window()->frameGeometry().center();
    report(QSizeF(560, 300));
    settle();
    // Not anchored at the top, a report keeps the vertical middle to within one pixel.
    EXPECT_NEAR(fixed->window()->frameGeometry().center().y(), middle.y(), 1);
    EXPECT_EQ(fixed->window()->height(), 300);
}

TEST_F(FixedWindowTest, ShowingAVisibleWindowOnlyReplacesTheCloseCallback) {
    auto fixed = make(top);
    int firstClosed = 0;
    int secondClosed = 0;
    fixed->show(
        QStringLiteral("First"), 560, [&] { ++firstClosed; }, content());
    QWidget* window = fixed->window();
    window->move(40, 50);
    bool built = false;
    // Of the second show's title, width, close callback and builder, only the callback replaces
    // the first show's.
    fixed->show(
        QStringLiteral("Second"), 700, [&] { ++secondClosed; },
        [&](const FixedWindowSizeReport&) {
            built = true;
            return new QWidget;
        });
    EXPECT_EQ(fixed->window(), window);
    EXPECT_FALSE(built);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("First"));
    EXPECT_EQ(window->pos(), QPoint(40, 50));
    EXPECT_EQ(window->width(), 560);
    // close runs only the latest callback and hides the window.
    fixed->close();
    EXPECT_EQ(firstClosed, 0);
    EXPECT_EQ(secondClosed, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(fixed->window(), window) << "closing only hides it";
}

TEST_F(FixedWindowTest, ScreenChangeAppliesTheLastSizeAgainstTheNewScreen) {
    auto fixed = make(top);
    fixed->show(
        QStringLiteral("Window"), 560, [] {}, content());
    QWindow* handle = fixed->window()->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QRect before = fixed->window()->frameGeometry();
    // Emits screenChanged directly; with no report yet, nothing moves.
    emit handle->screenChanged(handle->screen());
    EXPECT_EQ(fixed->window()->frameGeometry(), before) << "nothing before any report";

    report(QSizeF(560, 700));
    settle();
    frame = QRect(0, 0, 1280, 600);
    emit handle->screenChanged(handle->screen());
    // After a 700 report, a 600-high work area caps the height at 600 - 64 = 536.
    EXPECT_EQ(fixed->window()->height(), 536);
}

TEST_F(FixedWindowTest, ScrollingContentIsMeasuredAndShowsTheBarOnceScrolled) {
    auto fixed = make({.closesWithCommandW = true, .anchorsTop = true, .scrollsContent = true});
    fixed->show(
        QStringLiteral("Window"), 560, [] {},
        [&](const FixedWindowSizeReport& given) {
            EXPECT_FALSE(given) << "the window measures scrolling content itself";
            auto* tall = new QWidget;
            tall->setMinimumSize(560, 2000);
            return tall;
        });
    settle();
    // The window measures the content's 2000-high minimum itself and caps the window at 800 - 64 =
    // 736.
    EXPECT_EQ(fixed->contentSize(), QSizeF(560, 2000));
    EXPECT_EQ(fixed->window()->size(), QSize(560, 736));
    FixedWindowContent* root = fixed->root();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->scrollBar()->isVisible());
    EXPECT_EQ(root->scrollBar()->geometry().right(), 559) << "the bar lies over the content";
    EXPECT_EQ(root->content()->width(), 560);
    EXPECT_FALSE(root->topBar()->isVisible());
    // Scroll value 1 still counts as unscrolled; from 2 on the content is scrolled and the top bar
    // shows.
    root->scrollArea()->verticalScrollBar()->setValue(1);
    EXPECT_FALSE(root->isScrolled());
    root->scrollArea()->verticalScrollBar()->setValue(2);
    EXPECT_TRUE(root->isScrolled());
    EXPECT_TRUE(root->topBar()->isVisible());
}

class FixedWindowKeys : public FixedWindowTest {
protected:
    void showActive(bool closesWithCommandW = true) {
        fixed = make({.closesWithCommandW = closesWithCommandW,
                      .anchorsTop = true,
                      .scrollsContent = false});
        fixed->show(
            QStringLiteral("Window"), 560, [this] { ++closed; }, content(&field));
        // Waits for activation so that key events reach the focused field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(fixed->window()));
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
    }

    std::unique_ptr<FixedWindow> fixed;
    QLineEdit* field = nullptr;
    int closed = 0;
};

TEST_F(FixedWindowKeys, EscapeFirstEndsEditingThenCloses) {
    showActive();
    QSignalSpy committed(field, &QLineEdit::editingFinished);
    QTest::keyClicks(field, QStringLiteral("abc"));
    // The first Escape ends editing, emitting editingFinished once and dropping focus, but leaves
    // the window open; the second Escape, sent to the window, closes it and runs the close
    // callback once.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(committed.count(), 1);
    EXPECT_TRUE(fixed->window()->isVisible());
    EXPECT_EQ(closed, 0);
    QTest::keyClick(fixed->window(), Qt::Key_Escape);
    EXPECT_FALSE(fixed->window()->isVisible());
    EXPECT_EQ(closed, 1);
}

TEST_F(FixedWindowKeys, CtrlWCommitsTheTypedValueAndCloses) {
    showActive();
    QString committedText;
    QObject::connect(field, &QLineEdit::editingFinished, [&] { committedText = field->text(); });
    QTest::keyClicks(field, QStringLiteral("42"));
    // Ctrl+W first commits the typed 42 through editingFinished, then closes.
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(committedText, QStringLiteral("42"));
    EXPECT_FALSE(fixed->window()->isVisible());
    EXPECT_EQ(closed, 1);
}

// The modifiers sent with W, and whether the window was set to close on Ctrl+W.
struct KeyCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool closesWithCommandW;
};

class FixedWindowKeptOpen : public FixedWindowKeys, public testing::WithParamInterface<KeyCase> {};

TEST_P(FixedWindowKeptOpen, OtherWKeysDoNothing) {
    showActive(GetParam().closesWithCommandW);
    QTest::keyClick(field, Qt::Key_W, GetParam().modifiers);
    EXPECT_TRUE(fixed->window()->isVisible());
    EXPECT_EQ(closed, 0);
}

// Ctrl+W with extra Shift or Alt, or plain Ctrl+W with the option off, leaves the window open.
const KeyCase kKeptOpen[] = {
    {"ctrl shift w", Qt::ControlModifier | Qt::ShiftModifier, true},
    {"ctrl alt w", Qt::ControlModifier | Qt::AltModifier, true},
    {"ctrl w where it does not close", Qt::ControlModifier, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, FixedWindowKeptOpen, testing::ValuesIn(kKeptOpen), test::caseName);

} // namespace
} // namespace vimble
