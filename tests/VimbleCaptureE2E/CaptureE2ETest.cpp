// Still captures of a real X session: another client's window, covered and uncovered, and our
// own windows over it, which must never show in a file.

#include "VimbleCapture/CaptureService.h"
#include "VimbleCapture/FakeScreenPermission.h"
#include "VimblePlatform/CaptureNotice.h"
#include "VimblePlatform/ScreenLookup.h"
#include "support/EventLoopWait.h"

#include "Platform/Async/BlockingWait.h"
#include "Platform/X11/X11Grabber.h"
#include "Platform/X11/X11Windows.h"
#include "Platform/X11/XcbConnection.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

// Opaque, distinct colours, so a solid region of one of them shows which window lies there; kRoot
// loses its alpha byte when it becomes the root's pixel value.
constexpr QRgb kRoot = 0xFF336699;
constexpr QRgb kWindow = 0xFFCC2020;
constexpr QRgb kCover = 0xFF20A040;
constexpr QRgb kOurs = 0xFFF0E000;

// The colour the whole area has, or none when it holds more than one.
std::optional<QRgb> solidColour(const QImage& image, const QRect& area) {
    // Each pixel of the inclusive bounds is compared with the top-left one, and the first mismatch
    // returns none; for an empty area the loops never run and the top-left pixel is returned.
    const QRgb first = image.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != first) {
                return std::nullopt;
            }
        }
    }
    return first;
}

// Another client's window of one colour.
class OtherClient {
public:
    OtherClient(QColor colour, const QRect& geometry) {
        // The helper program's path comes from the VIMBLE_COLOUR_WINDOW_CHILD definition; it
        // receives the colour name and the x, y, width and height as separate arguments.
        m_process.start(QStringLiteral(VIMBLE_COLOUR_WINDOW_CHILD),
                        {colour.name(), QString::number(geometry.x()),
                         QString::number(geometry.y()), QString::number(geometry.width()),
                         QString::number(geometry.height())});
    }
    ~OtherClient() {
        // Killing and waiting here means the client's window is gone before the next test starts,
        // even when end was never called.
        m_process.kill();
        m_process.waitForFinished();
    }

    // The window id, once it has painted.
    std::uint32_t window() {
        // The child writes its window id as one text line; the first call blocks until that line
        // arrives, and later calls return the cached id.
        if (m_window == 0) {
            waitUntil([this] { return m_process.canReadLine(); });
            m_window = m_process.readLine().trimmed().toUInt();
        }
        return m_window;
    }
    void end() {
        // Ends the client early, so the id read before it stays behind as the id of a closed
        // window.
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    std::uint32_t m_window = 0;
};

class OwnWindow : public QRasterWindow {
public:
    explicit OwnWindow(Qt::WindowFlags flags) { setFlags(flags); }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override {
        // The whole window is filled with kOurs, which is the colour showOurs polls for on screen.
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(kOurs));
        painted = true;
    }
};

class CaptureE2E : public testing::Test {
protected:
    void SetUp() override {
        m_connection = XcbConnection::fromApplication();
        ASSERT_TRUE(m_connection) << "not running on xcb";
        // The bare root in a colour of its own, as xsetroot leaves it.
        xcb_connection_t* c = m_connection->get();
        // The X background pixel is taken as a plain 24-bit value here, so the alpha byte is
        // masked off.
        const std::uint32_t pixel = kRoot & 0xFFFFFF;
        xcb_change_window_attributes(c, m_connection->root(), XCB_CW_BACK_PIXEL, &pixel);
        // A width and height of 0 clear to the window's edges, so the whole root repaints in the
        // new background.
        xcb_clear_area(c, 0, m_connection->root(), 0, 0, 0, 0);
        // Makes sure the server has applied the new background before any screen is read.
        sync();
        m_display = displayId(QGuiApplication::primaryScreen()).value_or(0);
        // displayId gives none when the screen has no id; mapping that to 0 makes this assertion
        // fail the test.
        ASSERT_NE(m_display, 0u);
    }

    void TearDown() override {
        if (QDialog* notice = CaptureNotice::window()) {
            notice->hide(); // the process's one notice outlives the test
        }
    }

    void sync() {
        xcb_connection_t* c = m_connection->get();
        // Waiting for the reply to a GetInputFocus round trip means the server has processed every
        // earlier request on this connection.
        XcbReply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    QPoint rootPosition(std::uint32_t window) {
        xcb_connection_t* c = m_connection->get();
        // Translating the window's origin (0,0) into root coordinates gives its position on
        // screen; a failed request, such as one for a destroyed window, yields (0,0).
        XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, m_connection->root(), 0, 0), nullptr));
        return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
    }

    // What is on screen now, ours included.
    QImage screenNow(const QRect& area) { return X11Grabber(*m_connection).grabRect(area); }

    Result<QImage, CaptureFailure> capture(const CaptureTarget& target) {
        // Blocks until the asynchronous capture finishes, so tests read its result directly.
        return waitBlocking(m_service->capture(target));
    }

    // Shows one of our windows and waits until the screen shows it.
    void showOurs(QWindow& window, const QPoint& probe) {
        window.show();
        // Polls a one-pixel grab at the probe point until it reads kOurs; a null grab just keeps
        // the loop waiting.
        ASSERT_TRUE(waitUntil([&] {
            const QImage now = screenNow(QRect(probe, QSize(1, 1)));
            return !now.isNull() && now.pixel(0, 0) == kOurs;
        })) << "our window never showed";
    }

    std::unique_ptr<XcbConnection> m_connection;
    std::uint32_t m_display = 0;
    // m_access is declared before m_service, so it is already constructed when live() receives it;
    // swapping these two lines would hand over an object that does not exist yet.
    FakeScreenPermission m_access;
    std::unique_ptr<CaptureService> m_service = CaptureService::live(m_access);
};

TEST_F(CaptureE2E, AreaOfAnotherClientsWindowIsItsColour) {
    OtherClient other(QColor(kWindow), QRect(200, 150, 400, 300));
    // Positions are read back from the server instead of being taken from the requested geometry,
    // which a window manager can change.
    const QPoint client = rootPosition(other.window());
    const auto image =
        capture(CaptureTarget::area(m_display, QRectF(client + QPoint(20, 30), QSize(100, 50))));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(100, 50));
    EXPECT_EQ(image->format(), QImage::Format_RGB32);
    EXPECT_EQ(solidColour(*image, image->rect()), kWindow);
}

TEST_F(CaptureE2E, HalfCoveredWindowGivesItsOwnPixels) {
    OtherClient other(QColor(kWindow), QRect(200, 150, 400, 300));
    const std::uint32_t window = other.window();
    OtherClient cover(QColor(kCover), QRect(400, 100, 400, 400));
    cover.window();
    const QPoint client = rootPosition(window);
    // Before the capture, confirms that a point inside the window really shows the cover.
    ASSERT_EQ(screenNow(QRect(client + QPoint(350, 150), QSize(1, 1))).pixel(0, 0), kCover);

    const auto image = capture(CaptureTarget::window(window, true));
    ASSERT_TRUE(image);
    // The frame holds the client below its title bar; the client part is all the window's.
    const QPoint frame = rootPosition(X11Windows(*m_connection).frameOf(window));
    // The image spans the frame, so the client's offset inside the frame locates it; for example,
    // a client at (201,180) in a frame at (200,150) starts at (1,30) in the image.
    const QRect inImage(client - frame, QSize(400, 300));
    // The 2-pixel inset leaves the client's outermost pixels out of the check.
    EXPECT_EQ(solidColour(*image, inImage.adjusted(2, 2, -2, -2)), kWindow);
}

TEST_F(CaptureE2E, WindowsThatAreNoneToCaptureAreUnavailable) {
    OtherClient other(QColor(kWindow), QRect(200, 150, 200, 100));
    const std::uint32_t closed = other.window();
    other.end();
    OwnWindow ours(Qt::Window);
    ours.setGeometry(500, 500, 100, 100);
    showOurs(ours, QPoint(550, 550));
    // The ids checked are none, the root, a window that has closed and one of our own windows;
    // each must fail with windowUnavailable.
    for (const std::uint32_t id :
         {0u, std::uint32_t(m_connection->root()), closed, std::uint32_t(ours.winId())}) {
        const auto image = capture(CaptureTarget::window(id, true));
        ASSERT_FALSE(image) << id;
        EXPECT_EQ(image.error(), CaptureFailure::windowUnavailable) << id;
    }
}

// Our window over the other client's window and the bare root: the picture is what lies beneath.
class OursLeftOut : public CaptureE2E,
                    public testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(OursLeftOut, CaptureShowsWhatLiesBeneath) {
    OtherClient other(QColor(kWindow), QRect(200, 150, 400, 300));
    const QPoint client = rootPosition(other.window());
    // Half over the window's right edge, half over the root.
    const QRect oursAt(client.x() + 300, client.y() + 50, 200, 150);
    // Pixel (50,50) of the area is client offset (250,70), inside the window; pixel (350,200) is
    // offset (550,220), past the window's right edge, on the root.
    const QRect area(client.x() + 200, client.y() + 20, 400, 250);
    const QImage before = screenNow(area);
    ASSERT_EQ(before.pixel(50, 50), kWindow);
    ASSERT_EQ(before.pixel(350, 200), kRoot);

    std::unique_ptr<OwnWindow> window;
    // 0 is the capture notice, 1 the frameless on-top tool window and 2 a popup, matching the
    // names given at instantiation.
    const int kind = GetParam().second;
    if (kind == 0) {
        CaptureNotice::show(QStringLiteral("<b>Not bold</b>"));
        QDialog* notice = CaptureNotice::window();
        notice->move(oursAt.topLeft());
        ASSERT_TRUE(waitUntil([&] {
            // Waits until the notice is exposed and the area differs from before, which shows it
            // has been drawn there.
            return notice->windowHandle()->isExposed() &&
                   screenNow(area) != before; // it has drawn itself there
        }));
        QCoreApplication::processEvents();
    } else {
        window = std::make_unique<OwnWindow>(
            kind == 1 ? Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint : Qt::Popup);
        window->setGeometry(oursAt);
        showOurs(*window, oursAt.center());
    }
    ASSERT_NE(screenNow(area), before);

    // The same area is captured first without prepare and then after it; both results must equal
    // the screen as it was before our window appeared.
    for (const bool prepared : {false, true}) {
        if (prepared) {
            m_service->prepare();
        }
        const auto image = capture(CaptureTarget::area(m_display, QRectF(area)));
        ASSERT_TRUE(image) << rawValue(image.error()).toStdString();
        EXPECT_EQ(*image, before) << (prepared ? "prepared" : "direct");
    }
    // The full-display capture, cropped to the area, must also leave our window out.
    const auto screen = capture(CaptureTarget::display(m_display));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->copy(area), before);
}

TEST_F(CaptureE2E, UnderACompositorOurWindowIsLeftOut) {
    OtherClient other(QColor(kWindow), QRect(200, 150, 400, 300));
    const QPoint client = rootPosition(other.window());
    QProcess compositor;
    // The xrender backend runs with an empty configuration read from /dev/null.
    compositor.start(QStringLiteral("picom"),
                     {QStringLiteral("--backend"), QStringLiteral("xrender"),
                      QStringLiteral("--config"), QStringLiteral("/dev/null")});
    ASSERT_TRUE(compositor.waitForStarted());
    xcb_connection_t* c = m_connection->get();
    // Under the EWMH convention a compositing manager owns _NET_WM_CM_S0 for screen 0, so an owner
    // other than none means picom has taken over.
    const xcb_atom_t selection = m_connection->atom("_NET_WM_CM_S0");
    ASSERT_TRUE(waitUntil([&] {
        XcbReply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
        return owner && owner->owner != XCB_WINDOW_NONE;
    })) << "the compositor never started";
    const QRect area(client + QPoint(20, 20), QSize(360, 260));
    // A solid area means the compositor has drawn the window again.
    ASSERT_TRUE(waitUntil([&] {
        return solidColour(screenNow(area), QRect(0, 0, 360, 260)).has_value();
    })) << "the compositor never showed the window";
    const QImage before = screenNow(area);

    CaptureNotice::show(QStringLiteral("Wholly over the window"));
    QDialog* notice = CaptureNotice::window();
    notice->move(client + QPoint(50, 50));
    // Only a visible change in the area shows that the notice now lies over the window.
    ASSERT_TRUE(waitUntil([&] { return screenNow(area) != before; })) << "the notice never showed";

    const auto image = capture(CaptureTarget::area(m_display, QRectF(area)));
    // The compositor is stopped right after the capture, before any assertion can return from the
    // test.
    compositor.terminate();
    compositor.waitForFinished();
    ASSERT_TRUE(image) << rawValue(image.error()).toStdString();
    EXPECT_EQ(solidColour(*image, image->rect()), kWindow);
}

// Each instance is named from the string half of its pair.
INSTANTIATE_TEST_SUITE_P(Windows, OursLeftOut,
                         testing::Values(std::pair{"Notice", 0}, std::pair{"ToolPanel", 1},
                                         std::pair{"Popup", 2}),
                         [](const auto& info) { return std::string(info.param.first); });

} // namespace
} // namespace vimble::test
