// Following a process's windows on screen as they map, under a window manager and a tray host.

#include "Platform/X11/X11ProcessWindows.h"
#include "Platform/X11/X11Windows.h"

#include "X11Support.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <unistd.h>

namespace vimble::test {
namespace {

class X11ProcessWindowsTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = XcbConnection::fromApplication();
        ASSERT_TRUE(m_app) << "not running on xcb";
        m_private = XcbConnection::open();
        ASSERT_TRUE(m_private);
        m_windows.emplace(*m_private, QSet<std::int64_t>{::getpid()});
    }

    // Reads the windows once the window is mapped and its map has reached the follower.
    [[nodiscard]] bool followed(std::uint32_t topLevel) {
        return waitUntil([&] {
            m_private->dispatchPending();
            return m_windows->windows().contains(topLevel);
        });
    }
    [[nodiscard]] std::uint32_t frameOf(std::uint32_t window) const {
        return X11Windows(*m_app).frameOf(window);
    }
    // The tray host's own window: another process's client.
    [[nodiscard]] static std::uint32_t trayHost() {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--class"), QStringLiteral("trayer")});
        search.waitForFinished();
        return search.readAllStandardOutput().split('\n').first().toUInt();
    }

    std::unique_ptr<XcbConnection> m_app;
    std::unique_ptr<XcbConnection> m_private;
    std::optional<X11ProcessWindows> m_windows;
};

TEST_F(X11ProcessWindowsTest, WindowsMappedLaterAreFollowedByTheirFramesAndPopUpsByThemselves) {
    ASSERT_TRUE(m_windows->windows().isEmpty()) << "nothing of ours on screen yet";

    SolidWindow managed(Qt::red, QRect(100, 100, 200, 150));
    managed.show();
    ASSERT_TRUE(waitUntil([&] { return frameOf(managed.winId()) != managed.winId(); }))
        << "never framed";
    const std::uint32_t frame = frameOf(managed.winId());
    EXPECT_TRUE(followed(frame)) << "the frame of a window that mapped later";

    SolidWindow popup(Qt::blue, QRect(400, 300, 120, 80), Qt::ToolTip);
    popup.show();
    EXPECT_TRUE(followed(popup.winId())) << "an override-redirect pop-up is its own top level";
}

TEST_F(X11ProcessWindowsTest, OthersWindowsStayInAlsoWithOneOfOursEmbedded) {
    const std::uint32_t host = trayHost();
    ASSERT_NE(host, 0u) << "no tray host";
    // One of ours inside the host's window, as a tray icon is.
    xcb_connection_t* c = m_app->get();
    const xcb_window_t icon = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, icon, host, 0, 0, 16, 16, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, icon, m_app->atom("_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c, icon);
    // A window of ours that maps after it: once it is followed, the icon's map has been read too.
    SolidWindow later(Qt::green, QRect(300, 200, 100, 100), Qt::ToolTip);
    later.show();
    EXPECT_TRUE(followed(later.winId()));
    EXPECT_FALSE(m_windows->windows().contains(frameOf(host))) << "the tray host is not ours";
    EXPECT_FALSE(m_windows->windows().contains(host));
    xcb_destroy_window(c, icon);
    xcb_flush(c);
}

} // namespace
} // namespace vimble::test
