#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vimble {

class XcbConnection;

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
    // The window's frame as it would look uncovered. Null when the window is gone.
    [[nodiscard]] QImage grabWindow(std::uint32_t windowId);
    [[nodiscard]] std::optional<X11CursorImage> cursor();

    [[nodiscard]] bool usesSharedMemory() const { return m_shmAvailable; }

private:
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
