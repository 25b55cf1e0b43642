#include "Platform/X11/X11Grabber.h"

#include "Platform/X11/X11Windows.h"
#include "Platform/X11/XcbConnection.h"

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <cstring>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace vimble {
namespace {

bool hasExtension(xcb_connection_t* c, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
    return data != nullptr && data->present;
}

// The bits per pixel the server uses in Z format for a depth.
int bitsPerPixel(xcb_connection_t* c, int depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth) {
            return it.data->bits_per_pixel;
        }
    }
    return 0;
}

// Z-format pixels of depth 24 or 32 at 32 bits each, in the server's LSB-first order, are
// QImage's RGB32 layout; depth 24 leaves the top byte undefined.
QImage toImage(const std::uint8_t* data, int width, int height, int depth) {
    const bool alpha = depth == 32;
    QImage image(width, height, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(data + rowBytes * y);
        auto* dst = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        if (alpha) {
            std::memcpy(dst, src, rowBytes);
        } else {
            for (int x = 0; x < width; ++x) {
                dst[x] = src[x] | 0xFF000000u;
            }
        }
    }
    return image;
}

} // namespace

X11Grabber::X11Grabber(XcbConnection& connection)
    : m_connection(connection) {
    xcb_connection_t* c = connection.get();
    if (hasExtension(c, &xcb_shm_id)) {
        XcbReply<xcb_shm_query_version_reply_t> version(
            xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        m_shmAvailable = version != nullptr;
    }
    if (hasExtension(c, &xcb_composite_id)) {
        XcbReply<xcb_composite_query_version_reply_t> version(
            xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
        if (version && (version->major_version > 0 || version->minor_version >= 2)) {
            // Automatic redirection leaves the screen as it is but keeps each top-level window
            // in a pixmap of its own. It lasts as long as this grabber.
            XcbReply<xcb_generic_error_t> error(
                xcb_request_check(c, xcb_composite_redirect_subwindows_checked(
                                         c, connection.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
            m_compositeAvailable = !error;
        }
    }
    if (hasExtension(c, &xcb_xfixes_id)) {
        XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        m_xfixesAvailable = version != nullptr;
    }
    if (m_shmAvailable) {
        const xcb_screen_t* screen = connection.screen();
        ensureSegment(std::size_t(screen->width_in_pixels) * screen->height_in_pixels * 4);
    }
}

X11Grabber::~X11Grabber() {
    releaseSegment();
    if (m_compositeAvailable) {
        xcb_composite_unredirect_subwindows(m_connection.get(), m_connection.root(),
                                            XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    }
    xcb_flush(m_connection.get());
}

bool X11Grabber::ensureSegment(std::size_t bytes) {
    if (!m_shmAvailable) {
        return false;
    }
    if (m_shmAddress != nullptr && m_shmSize >= bytes) {
        return true;
    }
    releaseSegment();
    xcb_connection_t* c = m_connection.get();
    m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmId < 0) {
        m_shmAvailable = false;
        return false;
    }
    m_shmAddress = shmat(m_shmId, nullptr, 0);
    if (m_shmAddress == reinterpret_cast<void*>(-1)) {
        m_shmAddress = nullptr;
        shmctl(m_shmId, IPC_RMID, nullptr);
        m_shmId = -1;
        m_shmAvailable = false;
        return false;
    }
    m_segment = xcb_generate_id(c);
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_shm_attach_checked(c, m_segment, m_shmId, 0)));
    // Marked for removal at once: the segment goes away with the last detach, even after a crash.
    shmctl(m_shmId, IPC_RMID, nullptr);
    if (error) {
        // A remote server cannot share our memory; plain requests still work.
        shmdt(m_shmAddress);
        m_shmAddress = nullptr;
        m_shmId = -1;
        m_segment = 0;
        m_shmAvailable = false;
        return false;
    }
    m_shmSize = bytes;
    return true;
}

void X11Grabber::releaseSegment() {
    if (m_shmAddress == nullptr) {
        return;
    }
    xcb_shm_detach(m_connection.get(), m_segment);
    xcb_flush(m_connection.get());
    shmdt(m_shmAddress);
    m_shmAddress = nullptr;
    m_shmId = -1;
    m_segment = 0;
    m_shmSize = 0;
}

QImage X11Grabber::grabDrawable(std::uint32_t drawable, const QRect& rect, int depth) {
    if (rect.isEmpty() || (depth != 24 && depth != 32)) {
        return {};
    }
    xcb_connection_t* c = m_connection.get();
    if (bitsPerPixel(c, depth) != 32 ||
        xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return {};
    }
    const std::size_t bytes = std::size_t(rect.width()) * rect.height() * 4;
    if (ensureSegment(bytes)) {
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            c,
            xcb_shm_get_image(c, drawable, static_cast<std::int16_t>(rect.x()),
                              static_cast<std::int16_t>(rect.y()),
                              static_cast<std::uint16_t>(rect.width()),
                              static_cast<std::uint16_t>(rect.height()), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0),
            nullptr));
        if (reply) {
            return toImage(static_cast<const std::uint8_t*>(m_shmAddress), rect.width(),
                           rect.height(), depth);
        }
    }
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(rect.x()),
                      static_cast<std::int16_t>(rect.y()), static_cast<std::uint16_t>(rect.width()),
                      static_cast<std::uint16_t>(rect.height()), ~0u),
        nullptr));
    if (!reply || std::size_t(xcb_get_image_data_length(reply.get())) < bytes) {
        return {};
    }
    return toImage(xcb_get_image_data(reply.get()), rect.width(), rect.height(), depth);
}

QImage X11Grabber::grabRect(const QRect& rect) {
    const xcb_screen_t* screen = m_connection.screen();
    const QRect clipped =
        rect.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    return grabDrawable(m_connection.root(), clipped, screen->root_depth);
}

QImage X11Grabber::grabWindow(std::uint32_t windowId) {
    if (!m_compositeAvailable) {
        return {};
    }
    xcb_connection_t* c = m_connection.get();
    const xcb_window_t frame = X11Windows(m_connection).frameOf(windowId);
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
    if (!geometry) {
        return {};
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, frame, pixmap)));
    if (error) {
        return {}; // unmapped, or not redirected
    }
    // The pixmap covers the border too.
    const int border = geometry->border_width;
    QImage image = grabDrawable(
        pixmap, QRect(0, 0, geometry->width + 2 * border, geometry->height + 2 * border),
        geometry->depth);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return image;
}

std::optional<X11CursorImage> X11Grabber::cursor() {
    if (!m_xfixesAvailable) {
        return std::nullopt;
    }
    xcb_connection_t* c = m_connection.get();
    XcbReply<xcb_xfixes_get_cursor_image_reply_t> reply(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!reply || reply->width == 0 || reply->height == 0) {
        return std::nullopt;
    }
    const int width = reply->width;
    const int height = reply->height;
    if (xcb_xfixes_get_cursor_image_cursor_image_length(reply.get()) < width * height) {
        return std::nullopt;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), pixels + std::size_t(y) * width, std::size_t(width) * 4);
    }
    return X11CursorImage{image, QPoint(reply->xhot, reply->yhot), QPoint(reply->x, reply->y)};
}

} // namespace vimble
