// The capture notice on a real display: one window, replaced text, placement and keys.

#include "VimblePlatform/CaptureNotice.h"
#include "VimblePlatform/ScreenLookup.h"
#include "support/EventLoopWait.h"

#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimbleFiles/SaveLocation.h"
#include "support/TestEnvironment.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

// Reads the text of the first QLabel inside the current notice window, or an empty string when the
// window has no label.
QString shownText() {
    const auto* label = CaptureNotice::window()->findChild<QLabel*>();
    return label != nullptr ? label->text() : QString();
}

// Visibility is set as soon as show() runs; an exposed native window means the window system has
// actually mapped it.
bool isOnScreen(QDialog* dialog) {
    return dialog->isVisible() && dialog->windowHandle() != nullptr &&
           dialog->windowHandle()->isExposed();
}

TEST(CaptureNoticeE2E, OneWindowShowsTheLatestTextInPlaceAndReturnClosesIt) {
    // CaptureNotice keeps its window across calls, so this holds only while no earlier test in the
    // process has shown a notice.
    EXPECT_EQ(CaptureNotice::window(), nullptr);
    CaptureNotice::show(QStringLiteral("First <b>notice</b>"));
    QDialog* dialog = CaptureNotice::window();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return isOnScreen(dialog) && dialog->isActiveWindow(); }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Capture needs attention"));
    EXPECT_EQ(dialog->width(), 432);
    EXPECT_EQ(shownText(), QStringLiteral("First <b>notice</b>"));
    // Plain text format is why the tags in the first notice come back verbatim instead of being
    // rendered as bold.
    EXPECT_EQ(dialog->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    const QRect available = screenUnderMouse()->availableGeometry();
    // The window is centred on the available area of the screen under the pointer, allowing two
    // pixels for rounding.
    EXPECT_LE((dialog->geometry().center() - available.center()).manhattanLength(), 2);

    // Moved by the user, then a second notice: the same window, where it is now.
    dialog->move(dialog->pos() + QPoint(-120, 60));
    // The move reaches the window system asynchronously; waiting here keeps the next position read
    // from racing it.
    ASSERT_TRUE(waitUntil([&] { return dialog->geometry().center() != available.center(); }));
    const QPoint placed = dialog->pos();
    CaptureNotice::show(QStringLiteral("A second, much longer notice that needs more than one "
                                       "line at this width, so the window grows to hold it."));
    QCoreApplication::processEvents();
    EXPECT_EQ(CaptureNotice::window(), dialog);
    EXPECT_EQ(dialog->pos(), placed);
    EXPECT_GT(dialog->height(), 0);

    int finished = 0;
    QObject::connect(dialog, &QDialog::finished, [&] { ++finished; });
    // xdotool sends the key through the display server to whichever window is active, so the
    // dialog must hold focus first.
    ASSERT_TRUE(waitUntil([&] { return dialog->isActiveWindow(); }));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); })) << "Return did not close it";
    EXPECT_EQ(finished, 1);

    // Hidden, it comes back centred again.
    CaptureNotice::show(QStringLiteral("Third"));
    ASSERT_TRUE(waitUntil([&] { return isOnScreen(dialog); }));
    // Shown again after being hidden, the same dialog is recentred rather than kept where the user
    // moved it.
    EXPECT_LE((dialog->geometry().center() - available.center()).manhattanLength(), 2);
}

TEST(CaptureNoticeE2E, SaveLocationReportsItsSentenceThroughTheNotice) {
    InMemoryUserDefaults defaults;
    const auto home = makeTempDir("home");
    // The callback passes each sentence SaveLocation reports straight to the notice. Choosing a
    // folder that does not exist makes it report the keep-access failure text.
    SaveLocation location(defaults,
                          SaveLocation::defaultFolder(QString::fromStdString(home.string())),
                          [](const QString& sentence) { CaptureNotice::show(sentence); });
    location.useChosenFolder(
        QUrl::fromLocalFile(QString::fromStdString((makeTempDir() / "missing").string())));
    ASSERT_NE(CaptureNotice::window(), nullptr);
    ASSERT_TRUE(waitUntil([] { return isOnScreen(CaptureNotice::window()); }));
    EXPECT_EQ(shownText(), SaveLocation::keepAccessFailedText());
}

} // namespace
} // namespace vimble::test
