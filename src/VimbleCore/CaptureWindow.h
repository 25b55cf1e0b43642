#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <optional>

namespace vimble {

// One on-screen window that the window picker may offer. The X11 layer decides how a window's
// stacking, opacity and owner map to layer, alpha and owner.
struct CaptureWindow {
    std::uint32_t id = 0;
    QRectF frame;           // global points, origin at the primary display's top-left, y down
    std::int32_t owner = 0; // process id
    int layer = 0;          // 0 for ordinary application windows
    double alpha = 1;

    // Our own windows are never offered; nor are invisible or tiny ones, nor most layers above
    // the normal band (status windows and pop-up menus only when tall enough).
    [[nodiscard]] bool isSelectable(std::int32_t ownProcess) const;

    // The first window of a front-to-back list whose frame contains the point (maximum edges
    // excluded).
    [[nodiscard]] static std::optional<CaptureWindow> topmost(const QList<CaptureWindow>& windows,
                                                              QPointF point);

    // Frames compare by their edges, exactly.
    [[nodiscard]] bool operator==(const CaptureWindow& other) const;
};

} // namespace vimble
