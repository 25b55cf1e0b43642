#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include <cstdint>
#include <optional>

#include "VimbleCapture/CaptureFailure.h"

namespace vimble {

// One monitor: its RandR output id, its bounds in root pixels and Qt's scale on it.
struct CaptureDisplay {
    std::uint32_t displayId = 0;
    QRect geometry;
    double scale = 1.0;

    bool operator==(const CaptureDisplay&) const = default;
};

// One window on screen, as the window picker offers it.
struct CaptureWindowInfo {
    std::uint32_t windowId = 0; // the client
    std::uint32_t frameId = 0;  // the window manager's frame (the client itself when unmanaged)
    QRect frame;                // in root pixels
    bool ours = false;

    bool operator==(const CaptureWindowInfo&) const = default;
};

// The desktop as one moment saw it.
struct CaptureContent {
    QList<CaptureDisplay> displays;
    QList<CaptureWindowInfo> windows; // front first
    // The whole root in root pixels with our own windows left out; null when not taken or when
    // it could not be had (then screenFailure says why).
    QImage screen;
    std::optional<CaptureFailure> screenFailure;
};

// What the capture service reads from the window system. Main thread only; a fake stands in for
// it in tests.
class CaptureSource {
public:
    virtual ~CaptureSource() = default;

    // Displays and windows now, and with `withScreen` the screen's picture, ours left out.
    [[nodiscard]] virtual CaptureContent content(bool withScreen) = 0;
    [[nodiscard]] virtual QList<CaptureDisplay> displays() = 0;
    // The present bounds of a frame; none when it is gone.
    [[nodiscard]] virtual std::optional<QRect> windowFrame(std::uint32_t frameId) = 0;
    // The window's frame as it looks uncovered; null when it is gone.
    [[nodiscard]] virtual QImage grabWindow(std::uint32_t windowId, bool shadow) = 0;
};

} // namespace vimble
