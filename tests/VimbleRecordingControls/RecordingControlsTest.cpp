/*
 * Tests the floating recording controls. RecordingControlsView's status text, buttons, size
 * reports and painted capsule are driven through a FakeRecordingController. The static
 * RecordingControls helpers that round sizes, read a stored offset, and place or resize the frame
 * on a screen are checked with fixed rectangles. controllerFor walks the fake into each state
 * through real events, so the view sees the same transitions it would in use.
 */
#include "VimbleRecording/RecordingControls.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimbleRecording/FakeRecordingController.h"
#include "VimbleRecording/RecordingControlsView.h"

#include "support/NamedCase.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vimble::test {
namespace {

using namespace std::chrono_literals;
using Kind = RecordingState::Kind;

struct TextCase {
    const char* name;
    RecordingState state;
    ContinuousDuration elapsed;
    const char* expected;
};

class StatusTextCases : public testing::TestWithParam<TextCase> {};

TEST_P(StatusTextCases, ShowsTheStateOrTheTime) {
    EXPECT_EQ(RecordingControlsView::statusText(GetParam().state, GetParam().elapsed).toStdString(),
              GetParam().expected);
}

// Elapsed time reads minutes:seconds with seconds cut off, not rounded: 59999ms gives "0:59", and
// 75 minutes gives "75:00" rather than an hour form. The countdown, idle, finished and failed
// states show text instead of the time.
const TextCase textCases[] = {
    {"countdown", RecordingState::countingDown(3), 0s, "3"},
    {"idle", Kind::idle, 0s, "Ready to record"},
    {"preparing reads as the clock will", Kind::preparing, 0s, "0:00"},
    {"five seconds", Kind::recording, 5s, "0:05"},
    {"a second short of a minute", Kind::paused, 59999ms, "0:59"},
    {"minutes are not folded into hours", Kind::finalizing, 75min, "75:00"},
    {"saved", Kind::finished, 12s, "Recording saved"},
    {"failed", Kind::failed, 12s, "Recording failed"},
};
INSTANTIATE_TEST_SUITE_P(Cases, StatusTextCases, testing::ValuesIn(textCases), caseName);

// The controller in the given state, through the events that lead there.
void controllerFor(FakeRecordingController& controller, Kind kind) {
    if (kind == Kind::idle) {
        return;
    }
    (void)controller.start(1, std::nullopt, false, kind == Kind::countingDown ? 3 : 0, QUrl());
    // Each path is the event sequence from the state start() leaves. For example, paused needs
    // pause and then segmentClosed, and resuming adds resume after those. States with no case
    // here, such as recording and countingDown, need no events.
    const std::vector<RecordingEvent> path = [kind]() -> std::vector<RecordingEvent> {
        using E = RecordingEvent::Kind;
        switch (kind) {
        case Kind::pausing:
            return {E::pause};
        case Kind::paused:
            return {E::pause, E::segmentClosed};
        case Kind::resuming:
            return {E::pause, E::segmentClosed, E::resume};
        case Kind::finalizing:
            return {E::stop};
        case Kind::finished:
            return {E::stop, E::completed};
        case Kind::failed:
            return {E::failure};
        default:
            return {};
        }
    }();
    for (const RecordingEvent& event : path) {
        ASSERT_TRUE(controller.apply(event));
    }
    // A failed ASSERT in this void helper returns only from the helper. The calling test goes on,
    // already marked failed.
    ASSERT_EQ(controller.machine().state().kind(), kind);
}

class RecordingControlsViewTest : public testing::Test {
protected:
    void reach(Kind kind) { controllerFor(controller, kind); }
    // Draws the view and its children into a transparent image of its size hint, so pixels it does
    // not paint keep alpha 0.
    QImage render() {
        view.resize(view.sizeHint());
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    FakeRecordingController controller;
    RecordingControlsView view{controller};
};

struct StateCase {
    const char* name;
    Kind kind;
    const char* place; // what stands left of stop: "pause", "resume" or "spinner"
    // Whether the stop button is enabled in this state.
    bool stopEnabled;
    // Whether the dot sample is red: red above 200 and green below 100.
    bool redDot;
};

class ControlsForState : public RecordingControlsViewTest,
                         public testing::WithParamInterface<StateCase> {};

TEST_P(ControlsForState, ShowTheRightButtonsAndDot) {
    const StateCase& c = GetParam();
    reach(c.kind);
    view.show();
    EXPECT_EQ(view.pauseButton()->isVisible(), std::string(c.place) == "pause");
    EXPECT_EQ(view.resumeButton()->isVisible(), std::string(c.place) == "resume");
    EXPECT_EQ(view.spinner()->isVisible(), std::string(c.place) == "spinner");
    EXPECT_TRUE(view.stopButton()->isVisible());
    EXPECT_EQ(view.stopButton()->isEnabled(), c.stopEnabled);
    const QImage image = render();
    const QColor dot =
        image.pixelColor(RecordingControlsView::outerInset + 12 + 4, image.height() / 2);
    EXPECT_EQ(dot.red() > 200 && dot.green() < 100, c.redDot) << dot.name().toStdString();
}

// Stop is enabled in every state but finalizing. Pause shows only while recording and resume only
// while paused. Every other state, including idle, finished and failed, shows the spinner.
const StateCase stateCases[] = {
    {"countdown", Kind::countingDown, "spinner", true, false},
    {"idle", Kind::idle, "spinner", true, false},
    {"recording", Kind::recording, "pause", true, true},
    {"pausing", Kind::pausing, "spinner", true, false},
    {"paused", Kind::paused, "resume", true, false},
    {"resuming", Kind::resuming, "spinner", true, false},
    {"finalizing", Kind::finalizing, "spinner", false, false},
    {"finished", Kind::finished, "spinner", true, false},
    {"failed", Kind::failed, "spinner", true, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, ControlsForState, testing::ValuesIn(stateCases), caseName);

// The buttons never take focus, and each tooltip matches its accessible name. Clicks reach the
// fake controller and change what is shown: after pause the resume button is visible, and after
// stop the text reads "Recording saved".
TEST_F(RecordingControlsViewTest, ButtonsActOnTheControllerWithoutTakingTheFocus) {
    reach(Kind::recording);
    view.show();
    for (QAbstractButton* button : {view.pauseButton(), view.resumeButton(), view.stopButton()}) {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(button->toolTip(), button->accessibleName());
    }
    EXPECT_EQ(view.pauseButton()->accessibleName(), QStringLiteral("Pause recording"));
    EXPECT_EQ(view.resumeButton()->accessibleName(), QStringLiteral("Resume recording"));
    EXPECT_EQ(view.stopButton()->accessibleName(), QStringLiteral("Stop recording"));
    QTest::mouseClick(view.pauseButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.pauses, 1);
    EXPECT_TRUE(view.resumeButton()->isVisible());
    QTest::mouseClick(view.resumeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.resumes, 1);
    QTest::mouseClick(view.stopButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.stops, 1);
    EXPECT_EQ(view.text(), QStringLiteral("Recording saved"));
}

// Every size report goes to onSizeChange. "75:00" is narrower than "Recording saved", so the last
// report after stop must be wider and equal the size hint. The height never changes, so only the
// width follows the text.
TEST_F(RecordingControlsViewTest, SizeReportsFollowTheText) {
    std::vector<QSize> sizes;
    view.onSizeChange = [&](QSize size) { sizes.push_back(size); };
    reach(Kind::countingDown);
    controller.finishCountdown();
    controller.setElapsed(75min);
    ASSERT_FALSE(sizes.empty());
    const QSize timeSize = sizes.back();
    (void)controller.stop();
    EXPECT_GT(sizes.back().width(), timeSize.width()); // "Recording saved" is wider
    EXPECT_EQ(sizes.back(), view.sizeHint());
    for (const QSize& size : sizes) {
        EXPECT_EQ(size.height(), sizes.front().height());
    }
}

// The capsule in each state, at twice the size so a reviewer can judge it
// (VIMBLE_RENDER_DIR keeps the pictures): clear outside the capsule, dark within it, the light
// border at its edge.
TEST_F(RecordingControlsViewTest, PaintsTheCapsuleInEveryState) {
    // Each state uses its own fresh controller and view. The elapsed time is set to 65s, which
    // states that show the time display.
    const std::pair<const char*, Kind> states[] = {
        {"countdown", Kind::countingDown}, {"recording", Kind::recording}, {"paused", Kind::paused},
        {"finalizing", Kind::finalizing},  {"saved", Kind::finished},      {"failed", Kind::failed},
    };
    const QByteArray dir = qgetenv("VIMBLE_RENDER_DIR");
    for (const auto& [name, kind] : states) {
        SCOPED_TRACE(name);
        FakeRecordingController fresh;
        RecordingControlsView shown(fresh);
        controllerFor(fresh, kind);
        fresh.setElapsed(65s);
        shown.resize(shown.sizeHint());
        shown.show();
        // The image is rendered at device pixel ratio 2, so the logical insets are doubled when
        // sampling: the border at 2 × outerInset, and the inside 8 pixels past it.
        QImage image(shown.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        shown.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int middle = image.height() / 2;
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
        EXPECT_EQ(image.pixelColor(1, middle).alpha(), 0); // left of the capsule
        const QColor border = image.pixelColor(2 * RecordingControlsView::outerInset, middle);
        const QColor inside = image.pixelColor(2 * RecordingControlsView::outerInset + 8, middle);
        EXPECT_GT(border.lightness(), inside.lightness());
        EXPECT_LT(inside.lightness(), 40);
        // The inside of the capsule must be dark (lightness under 40) and partly transparent, with
        // alpha within 2 of 184.
        EXPECT_NEAR(inside.alpha(), 184, 2);
        // Pictures are saved only when VIMBLE_RENDER_DIR is set, as controls-<name>.png.
        if (!dir.isEmpty()) {
            image.save(QDir(QString::fromLocal8Bit(dir))
                           .filePath(QStringLiteral("controls-%1.png").arg(QLatin1String(name))));
        }
    }
}

TEST(RecordingControlsPlacement, DefaultIsCentredTwelveAboveTheBottomOfTheVisibleArea) {
    const QRect primary(0, 0, 1920, 1080);
    const QRect available(0, 0, 1920, 1050); // a panel at the bottom
    const QSize size = RecordingControls::roundedUp(QSizeF(201.5, 47));
    // Both dimensions grow, even the whole-number height 47.
    EXPECT_EQ(size, QSize(204, 48));
    const QRect frame = RecordingControls::placedFrame(std::nullopt, size, available, primary);
    // Centred: x = (1920 − 204) / 2 = 858. The bottom sits 12 above the available area's bottom:
    // 1050 − 12 − 48 = 990.
    EXPECT_EQ(frame, QRect(858, 1050 - 12 - 48, 204, 48));
    // A second screen to the right, not as tall.
    const QRect second(1920, 0, 1280, 800);
    // x = 1920 + (1280 − 204) / 2 = 2458 and y = 800 − 12 − 48 = 740, relative to the second
    // screen.
    EXPECT_EQ(RecordingControls::placedFrame(std::nullopt, size, second, primary),
              QRect(1920 + 538, 800 - 12 - 48, 204, 48));
    // Unknown display: the design frame's origin, the primary screen's bottom left.
    EXPECT_EQ(RecordingControls::placedFrame(std::nullopt, size, QRect(), primary),
              QRect(0, 1080 - 48, 204, 48));
}

TEST(RecordingControlsPlacement, StoredOffsetIsUsedOnlyWhenWholeAndInside) {
    const QRect primary(0, 0, 1920, 1080);
    const QSize size(204, 48);
    const QRect fallback = RecordingControls::placedFrame(std::nullopt, size, primary, primary);
    // y up: 100 points above the bottom edge, 300 from the left.
    EXPECT_EQ(RecordingControls::placedFrame(QPointF(300, 100), size, primary, primary),
              QRect(300, 1080 - 100 - 48, 204, 48));
    // 1800 + 204 = 2004 runs past the 1920-wide screen, so the default frame is used.
    EXPECT_EQ(RecordingControls::placedFrame(QPointF(1800, 100), size, primary, primary), fallback);
    // A negative y would put the frame below the bottom edge, so it falls back too.
    EXPECT_EQ(RecordingControls::placedFrame(QPointF(300, -1), size, primary, primary), fallback);

    const auto stored = [](StoredArray values) { return std::optional(StoredValue(values)); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Only a two-element array of finite numbers is read, double or integer alike. A missing
    // value, a plain string, a string element, one or three elements, NaN and infinity all give no
    // offset.
    EXPECT_EQ(RecordingControls::offsetFrom(stored({StoredValue(3.5), StoredValue(qint64(7))})),
              QPointF(3.5, 7));
    EXPECT_EQ(RecordingControls::offsetFrom(std::nullopt), std::nullopt);
    EXPECT_EQ(RecordingControls::offsetFrom(StoredValue(QStringLiteral("1,2"))), std::nullopt);
    EXPECT_EQ(
        RecordingControls::offsetFrom(stored({StoredValue(QStringLiteral("a")), StoredValue(1.0)})),
        std::nullopt);
    EXPECT_EQ(RecordingControls::offsetFrom(stored({StoredValue(1.0)})), std::nullopt);
    EXPECT_EQ(RecordingControls::offsetFrom(
                  stored({StoredValue(1.0), StoredValue(2.0), StoredValue(3.0)})),
              std::nullopt);
    EXPECT_EQ(RecordingControls::offsetFrom(stored({StoredValue(nan), StoredValue(1.0)})),
              std::nullopt);
    EXPECT_EQ(RecordingControls::offsetFrom(stored({StoredValue(1.0), StoredValue(infinity)})),
              std::nullopt);
}

struct ResizeCase {
    const char* name;
    QRect frame;
    QSize size;
    std::optional<QRect> available;
    QRect expected;
};

class ResizeCases : public testing::TestWithParam<ResizeCase> {};

// A width change splits evenly about the centre and a height change keeps the bottom. The frame is
// then pushed inside the area horizontally, unless no area is given.
TEST_P(ResizeCases, KeepTheCentreAndTheBottomInsideTheArea) {
    EXPECT_EQ(
        RecordingControls::resizedFrame(GetParam().frame, GetParam().size, GetParam().available),
        GetParam().expected);
}

// Area used by all cases below: 1000 wide, 800 tall.
const QRect area(0, 0, 1000, 800);
// Worked cases: a width of 200 → 240 moves x from 400 to 380. A height of 48 → 60 keeps the bottom
// at 748, so y = 688. At x 790 the grown frame would start at 760 and end at 1020, so it is pushed
// to 740. A frame 900 tall is placed with its bottom at 800, so y = −100.
const ResizeCase resizeCases[] = {
    {"grows about its centre", QRect(400, 700, 200, 48), QSize(240, 48), area,
     QRect(380, 700, 240, 48)},
    {"shrinks about its centre", QRect(400, 700, 200, 48), QSize(160, 48), area,
     QRect(420, 700, 160, 48)},
    {"taller keeps its bottom", QRect(400, 700, 200, 48), QSize(200, 60), area,
     QRect(400, 688, 200, 60)},
    {"stays inside at the right edge", QRect(790, 700, 200, 48), QSize(260, 48), area,
     QRect(740, 700, 260, 48)},
    {"stays inside at the left edge", QRect(0, 700, 200, 48), QSize(260, 48), area,
     QRect(0, 700, 260, 48)},
    {"taller than the area sits on its bottom", QRect(0, 10, 200, 48), QSize(200, 900), area,
     QRect(0, -100, 200, 900)},
    {"off every screen is not clamped", QRect(400, 700, 200, 48), QSize(240, 48), std::nullopt,
     QRect(380, 700, 240, 48)},
};
INSTANTIATE_TEST_SUITE_P(Cases, ResizeCases, testing::ValuesIn(resizeCases), caseName);

} // namespace
} // namespace vimble::test
