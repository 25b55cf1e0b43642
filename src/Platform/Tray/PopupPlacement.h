#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace vimble::PopupPlacement {

// Where a popup of the given size opens for a tray icon: below the icon when the icon's centre
// lies in the upper half of its screen, else above it; centred on it horizontally; then moved
// into the screen's available geometry. Without an icon geometry the pointer stands for it.
// All rectangles in global, y-down coordinates.
[[nodiscard]] QPoint origin(const std::optional<QRect>& icon, QPoint pointer, QSize popup,
                            const QRect& screen, const QRect& available);

} // namespace vimble::PopupPlacement
