#include "Platform/X11/X11Grabber.h"

#include "Platform/Async/ParallelFor.h"
#include "Platform/X11/X11Windows.h"
#include "Platform/X11/XcbConnection.h"

#include <QPainter>
#include <QRegion>

#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The copy of a depth-24 row with the undefined top byte set; four pixels at a time, since this
// loop is most of a full-screen grab's cost.
void copyOpaque(const std::uint32_t* src, std::uint32_t* dst, int width) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(pixels, opaque));
    }
#endif
    for (; x < width; ++x) {
        dst[x] = src[x] | 0xFF000000u;
    }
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
    std::uint8_t* bits = image.bits();
    const auto bytesPerLine = std::size_t(image.bytesPerLine());
    // A whole screen is megabytes, and most of its copy's time goes to faulting in the new
    // image's pages: strips of rows are copied side by side on the free cores. The grab holds the
    // main thread until its picture is whole either way.
    constexpr int rowsPerStrip = 128;
    constexpr int maxStrips = 16;
    const int strips = std::clamp(height / rowsPerStrip, 1, maxStrips);
    parallelFor(strips, [&](int strip) {
        const int end = int(qint64(height) * (strip + 1) / strips);
        for (int y = int(qint64(height) * strip / strips); y < end; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(data + rowBytes * y);
            auto* dst = reinterpret_cast<std::uint32_t*>(bits + bytesPerLine * y);
            if (alpha) {
                std::memcpy(dst, src, rowBytes);
            } else {
                copyOpaque(src, dst, width);
            }
        }
    });
    return image;
}

std::optional<std::uint32_t> windowProperty(XcbConnection& connection, xcb_window_t window,
                                            const char* name, xcb_atom_t type) {
    xcb_connection_t* c = connection.get();
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, connection.atom(name), type, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

QList<xcb_window_t> clientList(XcbConnection& connection) {
    xcb_connection_t* c = connection.get();
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, connection.root(), connection.atom("_NET_CLIENT_LIST"),
                         XCB_ATOM_WINDOW, 0, 16384),
        nullptr));
    QList<xcb_window_t> list;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        for (int i = 0; i < count; ++i) {
            list << values[i];
        }
    }
    return list;
}

// Whether nothing of what lies below shows through the picture.
bool opaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255) {
                return false;
            }
        }
    }
    return true;
}

// The bounding shape of a window in root pixels; none when it is a plain rectangle.
std::optional<QRegion> boundingShape(xcb_connection_t* c, xcb_window_t window, QPoint origin) {
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (shape == nullptr || !shape->present) {
        return std::nullopt;
    }
    XcbReply<xcb_shape_query_extents_reply_t> extents(
        xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr));
    if (!extents || !extents->bounding_shaped) {
        return std::nullopt;
    }
    XcbReply<xcb_shape_get_rectangles_reply_t> rectangles(xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING), nullptr));
    if (!rectangles) {
        return std::nullopt;
    }
    QRegion region;
    const xcb_rectangle_t* list = xcb_shape_get_rectangles_rectangles(rectangles.get());
    const int count = xcb_shape_get_rectangles_rectangles_length(rectangles.get());
    for (int i = 0; i < count; ++i) {
        region += QRect(list[i].x, list[i].y, list[i].width, list[i].height);
    }
    // Shape rectangles are relative to the window's inside corner, which lies inside the border;
    // the caller's origin is the border's outer corner.
    return region.translated(origin);
}

} // namespace

// One mapped child of the root, as the rebuild paints it.
struct X11Grabber::Layer {
    xcb_window_t window = 0;
    QRect bounds; // with the border, in root pixels
    int border = 0;
    int depth = 0;
};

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
    // The shared segment is made by the first grab, not here: a screen-sized segment is
    // megabytes of resident memory on both sides, which a session that never captures should not
    // pay for.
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
    // Made once at the screen's size, so grabs of other sizes reuse it.
    const xcb_screen_t* screen = m_connection.screen();
    bytes = std::max(bytes, std::size_t(screen->width_in_pixels) * screen->height_in_pixels * 4);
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

std::uint8_t* X11Grabber::grabRectInPlace(const QRect& rect) {
    xcb_connection_t* c = m_connection.get();
    const xcb_screen_t* screen = m_connection.screen();
    if (rect.isEmpty() ||
        !QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels).contains(rect) ||
        bitsPerPixel(c, screen->root_depth) != 32 ||
        xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        !ensureSegment(std::size_t(rect.width()) * rect.height() * 4)) {
        return nullptr;
    }
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, m_connection.root(), static_cast<std::int16_t>(rect.x()),
                          static_cast<std::int16_t>(rect.y()),
                          static_cast<std::uint16_t>(rect.width()),
                          static_cast<std::uint16_t>(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          m_segment, 0),
        nullptr));
    return reply ? static_cast<std::uint8_t*>(m_shmAddress) : nullptr;
}

QImage X11Grabber::grabRect(const QRect& rect) {
    const xcb_screen_t* screen = m_connection.screen();
    const QRect clipped =
        rect.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    return grabDrawable(m_connection.root(), clipped, screen->root_depth);
}

Result<QImage, X11GrabFailure> X11Grabber::grabRectLeavingOut(const QRect& rect,
                                                              const QSet<std::uint32_t>& leftOut) {
    const xcb_screen_t* screen = m_connection.screen();
    const QRect area =
        rect.intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    if (area.isEmpty()) {
        return X11GrabFailure::nothing;
    }
    const QList<X11Cover> covers = coversLeavingOut(area, leftOut);
    QImage image = grabRect(area);
    if (image.isNull()) {
        return X11GrabFailure::nothing;
    }
    if (covers.isEmpty()) {
        return image;
    }
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const X11Cover& cover : covers) {
        if (cover.image.isNull()) {
            return X11GrabFailure::exclusionUnavailable;
        }
        painter.drawImage(cover.rect.topLeft() - area.topLeft(), cover.image);
    }
    painter.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

QList<X11Cover> X11Grabber::coversLeavingOut(const QRect& rect, const QSet<std::uint32_t>& leftOut,
                                             X11CoverMemory* memory) {
    const xcb_screen_t* screen = m_connection.screen();
    const QRect rootRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    const QRect area = rect.intersected(rootRect);
    if (memory != nullptr) {
        memory->frames.clear();
    }
    if (area.isEmpty() || leftOut.isEmpty()) {
        return {};
    }
    xcb_connection_t* c = m_connection.get();
    const xcb_window_t root = m_connection.root();
    // Asked together: each answer is a round trip to the server.
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(c, root);
    const xcb_get_selection_owner_cookie_t compositorCookie =
        xcb_get_selection_owner(c, m_connection.atom("_NET_WM_CM_S0"));
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    // A compositing manager draws the screen into its overlay window, which the server never
    // redirects: that one is left out, the windows it shows are painted from their pixmaps.
    XcbReply<xcb_get_selection_owner_reply_t> compositor(
        xcb_get_selection_owner_reply(c, compositorCookie, nullptr));
    const bool composited = compositor && compositor->owner != XCB_WINDOW_NONE;
    if (!tree) {
        return {X11Cover{area, {}}};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int childCount = xcb_query_tree_children_length(tree.get());
    const QSet<xcb_window_t> topLevel(children, children + childCount);

    // Our windows by their frames: a window is left out through the window manager's frame when
    // the manager lists it as a client, or as itself when it is a child of the root (pop-ups).
    // A frame found before holds while it is still a child of the root.
    QSet<xcb_window_t> leftOutFrames;
    QList<std::uint32_t> unknown;
    for (const std::uint32_t id : leftOut) {
        if (id == 0 || id == root) {
            continue;
        }
        if (memory != nullptr) {
            const auto known = memory->knownFrames.constFind(id);
            if (known != memory->knownFrames.cend() && topLevel.contains(*known)) {
                leftOutFrames.insert(*known);
                continue;
            }
        }
        unknown << id;
    }
    if (!unknown.isEmpty()) {
        const QList<xcb_window_t> clients = clientList(m_connection);
        const QHash<std::uint32_t, std::uint32_t> frames =
            X11Windows(m_connection).framesOf(unknown);
        for (const std::uint32_t id : std::as_const(unknown)) {
            const xcb_window_t frame = frames.value(id, id);
            if (frame != root && (frame == id || clients.contains(id))) {
                leftOutFrames.insert(frame);
                if (memory != nullptr) {
                    memory->knownFrames.insert(id, frame);
                }
            }
        }
    }
    if (leftOutFrames.isEmpty()) {
        return {};
    }

    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (int i = 0; i < childCount; ++i) {
        attributeCookies.push_back(xcb_get_window_attributes(c, children[i]));
        geometryCookies.push_back(xcb_get_geometry(c, children[i]));
    }
    std::vector<Layer> layers; // bottom first, as the tree lists them
    QRegion holes;
    for (int i = 0; i < childCount; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributeCookies[i], nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, geometryCookies[i], nullptr));
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            continue;
        }
        const int border = geometry->border_width;
        const QRect bounds(geometry->x, geometry->y, geometry->width + 2 * border,
                           geometry->height + 2 * border);
        if (leftOutFrames.contains(children[i])) {
            holes += bounds.intersected(area);
            if (memory != nullptr) {
                memory->frames.append({children[i], bounds});
            }
        } else {
            layers.push_back({children[i], bounds, border, geometry->depth});
        }
    }

    QList<X11Cover> covers;
    for (const QRect& hole : holes) {
        // The windows below first, on nothing; the root's background only where they leave a gap.
        QImage canvas(hole.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        bool whole = true;
        for (const Layer& layer : layers) {
            if (!layer.bounds.intersects(hole) || paintLayer(canvas, hole, layer)) {
                continue;
            }
            if (!(composited && layer.bounds.contains(rootRect))) {
                whole = false;
                break;
            }
        }
        if (whole && !opaque(canvas)) {
            std::optional<QImage> background;
            // The root's background changes seldom; a stream reads it again now and then.
            constexpr int backgroundReuses = 30;
            if (memory != nullptr && memory->backgroundRect == hole &&
                memory->backgroundUses < backgroundReuses) {
                ++memory->backgroundUses;
                background = memory->background;
            } else {
                background = rootBackground(hole, composited);
                if (memory != nullptr && background) {
                    memory->backgroundRect = hole;
                    memory->background = *background;
                    memory->backgroundUses = 0;
                }
            }
            if (background || composited) {
                // A compositor shows the bare root as it likes, and its own picture is all the
                // server has of it: blank there rather than our windows.
                QImage below =
                    background ? background->convertToFormat(QImage::Format_ARGB32_Premultiplied)
                               : QImage(hole.size(), QImage::Format_ARGB32_Premultiplied);
                if (!background) {
                    below.fill(Qt::black);
                }
                QPainter(&below).drawImage(0, 0, canvas);
                canvas = std::move(below);
            } else {
                whole = false;
            }
        }
        covers.append({hole, whole ? std::move(canvas) : QImage()});
    }
    return covers;
}

bool X11Grabber::framesUnmoved(const X11CoverMemory& memory) {
    const auto& frames = memory.frames;
    xcb_connection_t* c = m_connection.get();
    std::vector<xcb_get_geometry_cookie_t> cookies;
    for (const auto& frame : frames) {
        cookies.push_back(xcb_get_geometry(c, frame.first));
    }
    bool unmoved = true;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, cookies[std::size_t(i)], nullptr));
        const int border = geometry ? geometry->border_width : 0;
        unmoved = unmoved && geometry &&
                  QRect(geometry->x, geometry->y, geometry->width + 2 * border,
                        geometry->height + 2 * border) == frames[i].second;
    }
    return unmoved;
}

bool X11Grabber::paintLayer(QImage& canvas, const QRect& area, const Layer& layer) {
    if (!m_compositeAvailable) {
        return false;
    }
    xcb_connection_t* c = m_connection.get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, layer.window, pixmap)));
    if (error) {
        return false;
    }
    const QRect part = layer.bounds.intersected(area);
    const QImage pixels =
        grabDrawable(pixmap, part.translated(-layer.bounds.topLeft()), layer.depth);
    xcb_free_pixmap(c, pixmap);
    if (pixels.isNull()) {
        return false;
    }
    QPainter painter(&canvas);
    painter.translate(-area.topLeft());
    if (const auto shape = boundingShape(
            c, layer.window, layer.bounds.topLeft() + QPoint(layer.border, layer.border))) {
        painter.setClipRegion(*shape);
    }
    // Translucent windows (depth 32) blend over what lies below, as a compositor shows them.
    painter.setCompositionMode(layer.depth == 32 ? QPainter::CompositionMode_SourceOver
                                                 : QPainter::CompositionMode_Source);
    painter.drawImage(part.topLeft(), pixels);
    return true;
}

std::optional<QImage> X11Grabber::rootBackground(const QRect& area, bool composited) {
    xcb_connection_t* c = m_connection.get();
    // A wallpaper setter leaves its pixmap on the root under one of these names.
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        const auto pixmap =
            windowProperty(m_connection, m_connection.root(), name, XCB_ATOM_PIXMAP);
        if (!pixmap || *pixmap == XCB_NONE) {
            continue;
        }
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, *pixmap), nullptr));
        if (!geometry || geometry->width == 0 || geometry->height == 0) {
            continue; // a stale id: the setter has gone with its pixmap
        }
        const QRect bounds(0, 0, geometry->width, geometry->height);
        if (bounds.contains(area)) {
            QImage part = grabDrawable(*pixmap, area, geometry->depth);
            if (!part.isNull()) {
                return part;
            }
            continue;
        }
        // Smaller than the root: the pixmap is tiled from the root's corner.
        const QImage tile = grabDrawable(*pixmap, bounds, geometry->depth);
        if (tile.isNull()) {
            continue;
        }
        QImage filled(area.size(), QImage::Format_RGB32);
        QPainter painter(&filled);
        painter.setBrushOrigin(-area.topLeft());
        painter.fillRect(filled.rect(), QBrush(tile));
        return filled;
    }
    // Under a compositor the root's own pixels are the compositor's picture, our windows in it.
    if (composited) {
        return std::nullopt;
    }
    return backgroundThroughWindow(area);
}

// The root's own background (a colour or pattern) cannot be read directly; a window whose
// background is its parent's shows it. Mapped below every other window it changes nothing on
// screen, and the redirection keeps its picture in a pixmap of its own.
std::optional<QImage> X11Grabber::backgroundThroughWindow(const QRect& area) {
    if (!m_compositeAvailable) {
        return std::nullopt;
    }
    xcb_connection_t* c = m_connection.get();
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
    XcbReply<xcb_generic_error_t> created(xcb_request_check(
        c, xcb_create_window_checked(
               c, XCB_COPY_FROM_PARENT, window, m_connection.root(),
               static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
               static_cast<std::uint16_t>(area.width()), static_cast<std::uint16_t>(area.height()),
               0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
               XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values)));
    if (created) {
        return std::nullopt;
    }
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_map_window(c, window);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    XcbReply<xcb_generic_error_t> named(
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)));
    std::optional<QImage> result;
    if (!named) {
        QImage image =
            grabDrawable(pixmap, QRect(QPoint(), area.size()), m_connection.screen()->root_depth);
        xcb_free_pixmap(c, pixmap);
        if (!image.isNull()) {
            result = std::move(image);
        }
    }
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return result;
}

QImage X11Grabber::grabWindow(std::uint32_t windowId, bool shadow) {
    xcb_connection_t* c = m_connection.get();
    if (!m_compositeAvailable || windowId == XCB_WINDOW_NONE || windowId == m_connection.root()) {
        return {};
    }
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
    QRect part(0, 0, geometry->width + 2 * border, geometry->height + 2 * border);
    if (!shadow) {
        part = part.intersected(withoutFrameExtents(windowId, frame, border));
    }
    QImage image = grabDrawable(pixmap, part, geometry->depth);
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return image;
}

QRect X11Grabber::withoutFrameExtents(std::uint32_t windowId, std::uint32_t frame, int border) {
    xcb_connection_t* c = m_connection.get();
    XcbReply<xcb_get_property_reply_t> extents(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, windowId, m_connection.atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL,
                         0, 4),
        nullptr));
    XcbReply<xcb_get_geometry_reply_t> client(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, windowId), nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, windowId, frame, 0, 0), nullptr));
    if (!extents || extents->format != 32 || xcb_get_property_value_length(extents.get()) < 16 ||
        !client || !position) {
        return QRect(0, 0, 1 << 16, 1 << 16); // nothing drawn outside the window's own frame
    }
    // left, right, top, bottom: the margin a client-side decorated window draws its shadow in
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
    const QRect inFrame(position->dst_x + border, position->dst_y + border, client->width,
                        client->height);
    return inFrame.adjusted(int(v[0]), int(v[2]), -int(v[1]), -int(v[3]));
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
