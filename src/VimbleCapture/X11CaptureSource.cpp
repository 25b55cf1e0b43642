/*
 * Reads displays, windows and screen pictures from an X display over one xcb connection, which the
 * grabber and the screen list are built on. Without a connection neither helper exists: displays
 * is empty, content reports the screen as unavailable, window frames are none, and grabs return a
 * null image. content collects displays and windows first, and grabs the screen only when asked.
 */
#include "VimbleCapture/X11CaptureSource.h"

#include "Platform/X11/X11Grabber.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/X11Windows.h"
#include "Platform/X11/XcbConnection.h"

namespace vimble {

std::unique_ptr<X11CaptureSource> X11CaptureSource::fromApplication() {
    return std::make_unique<X11CaptureSource>(XcbConnection::fromApplication());
}

X11CaptureSource::X11CaptureSource(std::unique_ptr<XcbConnection> connection)
    : m_connection(std::move(connection)) {
    if (m_connection) {
        m_grabber = std::make_unique<X11Grabber>(*m_connection);
        m_screens = std::make_unique<X11Screens>(*m_connection);
    }
}

X11CaptureSource::~X11CaptureSource() = default;

QList<CaptureDisplay> X11CaptureSource::displays() {
    QList<CaptureDisplay> displays;
    if (!m_screens) {
        return displays;
    }
    for (const X11Screen& screen : m_screens->screens()) {
        // Screens whose display id is 0 are skipped, so they never appear as capture displays.
        if (screen.displayId != 0) {
            displays << CaptureDisplay{screen.displayId, screen.geometry, screen.scale};
        }
    }
    return displays;
}

CaptureContent X11CaptureSource::content(bool withScreen) {
    CaptureContent content;
    if (!m_connection) {
        content.screenFailure = CaptureFailure::displayUnavailable;
        return content;
    }
    // The own-window ids are read once, so the window list marks as ours the same windows that the
    // grab leaves out.
    const QSet<std::uint32_t> ours = X11Windows::ownVisibleWindowIds();
    content.displays = displays();
    for (const X11Window& window : X11Windows(*m_connection).windows(ours)) {
        content.windows << CaptureWindowInfo{window.id, window.frameId, window.frame, window.ours};
    }
    if (withScreen) {
        const xcb_screen_t* screen = m_connection->screen();
        // One grab covers the root screen's full pixel size from its origin.
        auto grabbed = m_grabber->grabRectLeavingOut(
            QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels), ours);
        if (grabbed) {
            content.screen = std::move(grabbed).value();
        } else {
            // Only exclusionUnavailable keeps its own failure; any other grab error is reported as
            // an empty image.
            content.screenFailure = grabbed.error() == X11GrabFailure::exclusionUnavailable
                                        ? CaptureFailure::exclusionUnavailable
                                        : CaptureFailure::emptyImage;
        }
    }
    return content;
}

std::optional<QRect> X11CaptureSource::windowFrame(std::uint32_t frameId) {
    // A frame id of 0 returns none without a server request.
    if (!m_connection || frameId == 0) {
        return std::nullopt;
    }
    xcb_connection_t* c = m_connection->get();
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, frameId), nullptr));
    if (!geometry) {
        return std::nullopt;
    }
    // X reports the size without the border, so the border is added on both sides: a 100x50 window
    // with border 2 gives 104x54 at the same x and y.
    const int border = geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

QImage X11CaptureSource::grabWindow(std::uint32_t windowId, bool shadow) {
    return m_grabber ? m_grabber->grabWindow(windowId, shadow) : QImage();
}

} // namespace vimble
