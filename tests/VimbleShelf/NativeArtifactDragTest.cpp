/*
 * Tests the drag surface of a capture card. A press followed by a move of at least four pixels
 * starts one preparation of a drag copy, and a drag session begins only once that preparation has
 * succeeded and a later motion is far enough from the press. DragRig connects a
 * NativeArtifactDragView to a manual executor and a fake clock, and counts the view's callbacks.
 * Each preparation waits on a OneShot that the test delivers, so the test decides when it ends and
 * whether it fails. After every event or delivery the executor runs until idle, so coroutine
 * continuations finish before the next check.
 */
#include "VimbleShelf/NativeArtifactDrag.h"
#include "CaptureInfrastructure/DragRemovalScheduler.h"
#include "CaptureInfrastructure/DragTransfer.h"
#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Async/OneShot.h"

#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <chrono>

namespace vimble {
namespace {

using namespace std::chrono_literals;

// Writes a real 8 by 8 blue PNG into a temporary folder so that a successful preparation has a
// file to copy; a failed save is recorded but does not stop the test.
CaptureArtifact writeCapture(const QString& name) {
    const QString path =
        QString::fromStdString((test::makeTempDir("captures") / name.toStdString()).string());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    EXPECT_TRUE(image.save(path, "PNG"));
    return CaptureArtifact(ArtifactID::generate(), QUrl::fromLocalFile(path),
                           ArtifactContentType::image(ImageFormat::png), 0, 1);
}

// A drag surface whose preparations end when the test says, with real drag copies.
struct DragRig {
    ManualExecutor executor;
    FakeContinuousClock clock{executor};
    DragRemovalScheduler removals{clock, executor};
    NativeArtifactDragView view{nullptr, executor};
    CaptureArtifact artifact = writeCapture(QStringLiteral("Screenshot 1.png"));
    // Each preparation appends its OneShot here, and finishPreparation delivers only to the newest
    // one.
    std::vector<OneShot<bool>> preparations; // true: make the copy; false: fail
    std::vector<QString> copies;             // drag folders made
    int presses = 0;
    int opens = 0;
    int errors = 0;
    int sessions = 0;
    // Runs inside the begin-session callback, so a test can act while the drag counts as running.
    std::function<void()> duringSession;

    DragRig() {
        view.resize(168, 104);
        // Stands in for the platform drag: it counts the session and reports success at once.
        view.setBeginSession([this](NativeArtifactDragView&, const QUrl&, const QImage&) {
            ++sessions;
            if (duringSession) {
                duringSession();
            }
            return true;
        });
        apply(artifact);
        view.show();
    }
    // The fake copy ignores cancellation, so one a test left running is failed here, and the
    // copies' removals are let run: otherwise their tasks would wait for ever and outlive the rig.
    ~DragRig() {
        for (const OneShot<bool>& preparation : preparations) {
            preparation.deliver(false);
        }
        executor.runUntilIdle();
        // One hour is well past the 600 seconds for which the last test shows a released copy is
        // kept, so every scheduled removal comes due.
        clock.advance(std::chrono::hours(1));
        executor.runUntilIdle();
    }
    DragRig(const DragRig&) = delete;
    DragRig& operator=(const DragRig&) = delete;

    void apply(const CaptureArtifact& shown) {
        view.apply(NativeArtifactDrag{
            shown,
            QImage(),
            false,
            [this](CancellationToken) -> QCoro::Task<std::shared_ptr<ArtifactDragFile>> {
                OneShot<bool> outcome(executor);
                preparations.push_back(outcome);
                // Like a copy that ends just as the press is abandoned: it does not stop early.
                const bool succeeds = co_await outcome.wait();
                if (!succeeds) {
                    co_return std::shared_ptr<ArtifactDragFile>();
                }
                auto made = ArtifactTransfer::dragFile(artifact, nullptr, removals);
                EXPECT_TRUE(made.hasValue());
                copies.push_back(QFileInfo(made.value()->url().toLocalFile()).absolutePath());
                co_return made.value();
            },
            [this] { ++presses; },
            [this] { ++opens; },
            [this] { ++errors; },
        });
    }

    void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::LeftButton) {
        // Moves report no changing button but still carry the held left button in the buttons
        // mask; press, release and double click report the left button.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        executor.runUntilIdle();
    }
    void press(QPointF at = {20, 60}) { send(QEvent::MouseButtonPress, at); }
    void move(QPointF at) { send(QEvent::MouseMove, at); }
    void release(QPointF at = {20, 60}) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    void finishPreparation(bool succeeds) {
        ASSERT_FALSE(preparations.empty());
        preparations.back().deliver(succeeds);
        executor.runUntilIdle();
    }
    // Looks only at the folder of the newest copy.
    [[nodiscard]] bool copyExists() const {
        return !copies.empty() && QFileInfo::exists(copies.back());
    }
};

struct ThresholdCase {
    const char* name;
    QPointF offset;
    bool prepares;
};

class DragThresholdTest : public testing::TestWithParam<ThresholdCase> {};

// The threshold is the straight-line distance from the press point, and a move at exactly four
// pixels counts.
TEST_P(DragThresholdTest, OnlyAMoveOfFourPixelsOrMoreStartsAPreparation) {
    DragRig rig;
    const QPointF start(20, 60);
    rig.press(start);
    rig.move(start + GetParam().offset);
    EXPECT_EQ(rig.preparations.size(), GetParam().prepares ? 1u : 0u);
    // Moving on within the same press never starts a second one.
    rig.move(start + QPointF(30, 0));
    // Where the first move started nothing, this 30-pixel move starts the preparation instead, so
    // the count is one in every case.
    EXPECT_EQ(rig.preparations.size(), 1u);
}

// On the diagonal, 2.4 squared plus 3.2 squared is 16, a distance of exactly 4; with 3.19 the sum
// is 15.94, a distance just under 4.
const ThresholdCase kThresholdCases[] = {
    {"three point nine across", {3.9, 0}, false},
    {"four across", {4.0, 0}, true},
    {"four on the diagonal", {2.4, 3.2}, true},
    {"just under four on the diagonal", {2.4, 3.19}, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, DragThresholdTest, testing::ValuesIn(kThresholdCases),
                         test::caseName);

TEST(NativeArtifactDragTest, ADoubleClickOpensOnceAndCopiesNothing) {
    DragRig rig;
    rig.press();
    rig.release();
    rig.send(QEvent::MouseButtonDblClick, {20, 60});
    rig.release();
    EXPECT_EQ(rig.opens, 1);
    // The double click is handled as a press as well, so presses counts 2 while opens counts 1; no
    // move came, so nothing was prepared.
    EXPECT_EQ(rig.presses, 2);
    EXPECT_TRUE(rig.preparations.empty());
}

TEST(NativeArtifactDragTest, AReleaseBeforeThePreparationEndsLeavesNoDragAlertOrCopy) {
    DragRig rig;
    rig.press();
    rig.move({30, 60});
    rig.release({30, 60});
    rig.finishPreparation(true);
    EXPECT_EQ(rig.sessions, 0);
    EXPECT_EQ(rig.errors, 0);
    // The copy made after the release is discarded: gone at once, not 600 seconds later.
    EXPECT_FALSE(rig.copyExists());
    EXPECT_FALSE(rig.view.isPreparing());
}

TEST(NativeArtifactDragTest, AFailureWhileHeldCallsOnErrorOnceAndAfterTheReleaseNever) {
    DragRig rig;
    rig.press();
    rig.move({30, 60});
    rig.finishPreparation(false);
    EXPECT_EQ(rig.errors, 1);
    // After the failure the press is dropped, so the following move starts no second preparation.
    EXPECT_FALSE(rig.view.isPressTracked());
    rig.move({40, 60});
    EXPECT_EQ(rig.preparations.size(), 1u);

    rig.press();
    rig.move({30, 60});
    rig.release({30, 60});
    rig.finishPreparation(false);
    // A failure that arrives after the release does not call onError.
    EXPECT_EQ(rig.errors, 1);
}

TEST(NativeArtifactDragTest, AChangedCaptureDiscardsTheLateResult) {
    DragRig rig;
    rig.press();
    rig.move({30, 60});
    // Applying a new capture while the preparation is running makes its result stale.
    rig.apply(writeCapture(QStringLiteral("Screenshot 2.png")));
    rig.finishPreparation(true);
    rig.move({40, 60});
    EXPECT_EQ(rig.sessions, 0);
    EXPECT_FALSE(rig.view.hasPreparedFile());
    EXPECT_FALSE(rig.copyExists());
}

// The move to 26 is 6 pixels away and starts the preparation; the move back to 22 is only 2 away,
// so the finished file waits; the move to 25 is 5 away and begins the session.
TEST(NativeArtifactDragTest, TheDragBeginsOnlyWithAMotionFarEnoughFromThePress) {
    DragRig rig;
    rig.press({20, 60});
    rig.move({26, 60});
    rig.move({22, 60});
    rig.finishPreparation(true);
    EXPECT_EQ(rig.sessions, 0);
    EXPECT_TRUE(rig.view.hasPreparedFile());
    rig.move({25, 60});
    EXPECT_EQ(rig.sessions, 1);
}

TEST(NativeArtifactDragTest, TheRunningDragIgnoresPressesAndResetsAndItsCopyOutlivesItsEnd) {
    DragRig rig;
    bool draggingInside = false;
    rig.duringSession = [&] {
        // What the nested loop may deliver: a press, a reset, the card's capture replaced.
        rig.press();
        rig.view.reset();
        rig.apply(writeCapture(QStringLiteral("Screenshot 2.png")));
        draggingInside = rig.view.isDragging();
    };
    rig.press();
    rig.move({30, 60});
    rig.finishPreparation(true);
    EXPECT_EQ(rig.sessions, 1);
    EXPECT_TRUE(draggingInside);
    // The press delivered during the session is ignored, so presses stays at one.
    EXPECT_EQ(rig.presses, 1);
    EXPECT_FALSE(rig.view.isDragging());

    // Released, not discarded: the receiver has 600 seconds to read the copy.
    EXPECT_TRUE(rig.copyExists());
    // The removal is scheduled on the fake clock and fires at exactly 600 seconds, not before.
    rig.clock.advance(599s);
    EXPECT_TRUE(rig.copyExists());
    rig.clock.advance(1s);
    EXPECT_FALSE(rig.copyExists());

    // Idle again: the next press is handled as usual.
    rig.press();
    EXPECT_EQ(rig.presses, 2);
    EXPECT_TRUE(rig.view.isPressTracked());
}

} // namespace
} // namespace vimble
