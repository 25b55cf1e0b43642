// The selection surface in a real X session, driven through the X server as a user would: a drag
// with Alt pressed and released midway, Space held to move, and the area reported on release.

#include "VimbleCapture/FakeSelectionPicking.h"
#include "VimbleCapture/SelectionSurface.h"
#include "VimblePlatform/ScreenLookup.h"
#include "support/EventLoopWait.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

// Splits on single spaces, one argument per word, so one xdotool run can chain several commands.
QStringList words(const char* text) {
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

TEST(SelectionSurfaceE2E, AltSpaceAndReleaseThroughTheXServer) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const std::optional<std::uint32_t> display = displayId(screen);
    ASSERT_TRUE(display.has_value());
    FakeSelectionPicking picker;
    SelectionSurface surface(screen, display, &picker);
    picker.panels = {&surface};
    surface.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Covering the whole screen makes surface coordinates equal to the root coordinates that
    // xdotool uses.
    surface.setGeometry(screen->geometry());
    surface.show();
    surface.activateWindow();
    // The surface must be active before any keys are sent, so the Alt and Space presses from
    // xdotool reach it.
    ASSERT_TRUE(waitUntil([&] { return surface.isActiveWindow(); }));
    const auto selectionIs = [&](const QRectF& expected) {
        // Polls until the selection matches; on timeout the message gives the last rectangle seen.
        const bool reached = waitUntil([&] { return surface.selection() == expected; });
        EXPECT_TRUE(reached) << "selection " << surface.selection().value_or(QRectF()).x() << ','
                             << surface.selection().value_or(QRectF()).y() << ','
                             << surface.selection().value_or(QRectF()).width() << ','
                             << surface.selection().value_or(QRectF()).height();
        return reached;
    };

    // A press at (100,100) and a drag to (200,150) give 100 by 50 from the anchor.
    xdotool(words("mousemove 100 100 mousedown 1 mousemove 150 130 mousemove 200 150"));
    ASSERT_TRUE(selectionIs(QRectF(100, 100, 100, 50)));
    xdotool(words("keydown alt"));
    // Alt centres the rectangle on the anchor: the size doubles to 200 by 100, and the origin
    // becomes (100-100, 100-50) = (0,50).
    ASSERT_TRUE(selectionIs(QRectF(0, 50, 200, 100))) << "Alt centres without motion";
    xdotool(words("keyup alt"));
    ASSERT_TRUE(selectionIs(QRectF(100, 100, 100, 50)));
    xdotool(words("keydown space"));
    ASSERT_TRUE(waitUntil([&] { return surface.isMoving(); }));
    xdotool(words("mousemove 250 170"));
    // With Space held, the pointer moves by (50,20), so the rectangle shifts to (150,120) and
    // keeps its 100 by 50 size.
    ASSERT_TRUE(selectionIs(QRectF(150, 120, 100, 50))) << "moved, same size";
    xdotool(words("keyup space"));
    ASSERT_TRUE(waitUntil([&] { return !surface.isMoving(); }));
    xdotool(words("mousemove 300 200 mouseup 1"));
    ASSERT_TRUE(waitUntil([&] { return !picker.finished.empty(); }));
    ASSERT_TRUE(picker.finished[0].has_value());
    const CaptureTarget::Area* area = picker.finished[0]->asArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->displayId, *display);
    // After Space is released, the drag resizes from the moved anchor (150,120) to (300,200),
    // which gives 150 by 80.
    EXPECT_EQ(area->rect, QRectF(150, 120, 150, 80)) << "resized from the moved anchor";
}

} // namespace
} // namespace vimble::test
