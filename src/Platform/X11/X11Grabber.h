#pragma once

#include "Base/RawValue.h"
#include "Base/Result.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace vimble {

class XcbConnection;

// Why a grab gave no picture.
enum class X11GrabFailure {
    nothing,              // nothing left after clipping, or the window is gone
    exclusionUnavailable, // a picture without the left-out windows cannot be had
};

template <>
struct EnumCases<X11GrabFailure> {
    static constexpr std::array<std::pair<X11GrabFailure, std::string_view>, 2> table{{
        {X11GrabFailure::nothing, "nothing"},
        {X11GrabFailure::exclusionUnavailable, "exclusionUnavailable"},
    }};
};

// What lies under one of our windows, to be laid over a grab in its place.
struct X11Cover {
    QRect rect;   // root pixels
    QImage image; // premultiplied ARGB of rect's size; null when it could not be had
};

// What coversLeavingOut keeps from one grab to the next of a stream.
struct X11CoverMemory {
    QList<std::pair<std::uint32_t, QRect>> frames;   // the left-out frames of the last covers
    QHash<std::uint32_t, std::uint32_t> knownFrames; // our window -> its frame
    QRect backgroundRect;
    QImage background;
    int backgroundUses = 0;
};

struct X11CursorImage {
    QImage image; // premultiplied ARGB
    QPoint hotSpot;
    QPoint position; // of the hot spot, in root pixels
};

// Screen, window and cursor images. Keeps one shared-memory segment for its whole life so
// repeated grabs cost no set-up, and keeps the top-level windows redirected so a window's own
// contents stay readable while it is covered.
class X11Grabber {
public:
    explicit X11Grabber(XcbConnection& connection);
    ~X11Grabber();
    X11Grabber(const X11Grabber&) = delete;
    X11Grabber& operator=(const X11Grabber&) = delete;

    // The root's pixels in the rectangle (root pixels), clipped to the root, as RGB32 with the
    // padding byte set to 0xFF. Null when nothing is left after clipping.
    [[nodiscard]] QImage grabRect(const QRect& rect);
    // grabRect with the given top-level windows (ours) left out: where one of them lies, the
    // picture is rebuilt from the other mapped windows' own pixmaps, bottom to top, over the
    // root's background (black where a compositor shows the bare root: its own picture is all
    // the server has there), so nothing has to be unmapped and nothing flickers. A window counts
    // through its frame; one embedded into another client's window (a tray icon) stays in.
    // exclusionUnavailable when a pixmap that is needed cannot be had: never a picture with
    // those windows in it.
    [[nodiscard]] Result<QImage, X11GrabFailure>
    grabRectLeavingOut(const QRect& rect, const QSet<std::uint32_t>& leftOut);
    // The pieces of grabRectLeavingOut alone: for each part of `rect` that one of the windows
    // covers, what the screen would show there without it. Empty when none of them is over the
    // rectangle. A stream of grabs passes the same `memory` each time: what it keeps saves
    // round trips to the server.
    [[nodiscard]] QList<X11Cover> coversLeavingOut(const QRect& rect,
                                                   const QSet<std::uint32_t>& leftOut,
                                                   X11CoverMemory* memory = nullptr);
    // Whether the frames of the last covers still have their bounds (one round trip): a grab
    // made after the covers fits them only while nothing moved.
    [[nodiscard]] bool framesUnmoved(const X11CoverMemory& memory);
    // The window's frame as it would look uncovered. Null when the window is gone. Without
    // `shadow` a client-side decorated window loses the margin its _GTK_FRAME_EXTENTS name.
    [[nodiscard]] QImage grabWindow(std::uint32_t windowId, bool shadow = true);
    [[nodiscard]] std::optional<X11CursorImage> cursor();

    // The root's pixels in the rectangle (inside the root), left in the shared segment: BGRX
    // rows, 4 bytes a pixel, width * 4 bytes apart. Valid, and writable, until the next grab.
    // Null without shared memory or when the grab failed.
    [[nodiscard]] std::uint8_t* grabRectInPlace(const QRect& rect);

    [[nodiscard]] bool usesSharedMemory() const { return m_shmAvailable; }

private:
    struct Layer;
    [[nodiscard]] std::optional<QImage> rootBackground(const QRect& area, bool composited);
    [[nodiscard]] std::optional<QImage> backgroundThroughWindow(const QRect& area);
    [[nodiscard]] QRect withoutFrameExtents(std::uint32_t windowId, std::uint32_t frame,
                                            int border);
    [[nodiscard]] bool paintLayer(QImage& canvas, const QRect& area, const Layer& layer);
    [[nodiscard]] QImage grabDrawable(std::uint32_t drawable, const QRect& rect, int depth);
    bool ensureSegment(std::size_t bytes);
    void releaseSegment();

    XcbConnection& m_connection;
    bool m_shmAvailable = false;
    bool m_compositeAvailable = false;
    bool m_xfixesAvailable = false;
    std::uint32_t m_segment = 0;
    int m_shmId = -1;
    void* m_shmAddress = nullptr;
    std::size_t m_shmSize = 0;
};

} // namespace vimble
