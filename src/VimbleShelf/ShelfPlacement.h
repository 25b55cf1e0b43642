#pragma once

#include <QRect>
#include <QSize>

#include <optional>

namespace vimble::ShelfPlacement {

// The gap between the panel and the edges of its area.
inline constexpr int inset = 8;

// The part of a screen's work area the shelf may take: all of it, less the edge strip that the
// tray icon shares with the shelf's column when the tray sits inside the work area (a tray that
// reserves no strut), so that the icon stays uncovered and answers clicks.
[[nodiscard]] QRect usableArea(const QRect& workArea, const std::optional<QRect>& trayIcon);

// The panel's frame for content of this size: `inset` in from the area's bottom-right corner.
[[nodiscard]] QRect frame(const QRect& area, QSize size);

} // namespace vimble::ShelfPlacement
