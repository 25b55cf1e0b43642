/*
 * Places the shelf panel. usableArea cuts the work area above or below a tray icon that falls in
 * the panel's right-edge column, and frame sets content of a given size inset pixels in from the
 * resulting area's bottom-right corner.
 */
#include "VimbleShelf/ShelfPlacement.h"

#include "VimbleShelf/ShelfLayout.h"

namespace vimble::ShelfPlacement {

QRect usableArea(const QRect& workArea, const std::optional<QRect>& trayIcon) {
    if (!trayIcon || trayIcon->isEmpty()) {
        return workArea;
    }
    // The column the panel takes at any height, with its gap on either side.
    const int columnWidth = ShelfLayout::width + 2 * inset;
    const QRect column(workArea.right() + 1 - columnWidth, workArea.top(), columnWidth,
                       workArea.height());
    if (!column.intersects(*trayIcon)) {
        return workArea;
    }
    QRect area = workArea;
    // A tray whose centre is level with or below the area's centre trims the bottom; one above it
    // trims the top.
    if (trayIcon->center().y() >= workArea.center().y()) {
        area.setBottom(trayIcon->top() - 1);
    } else {
        area.setTop(trayIcon->bottom() + 1);
    }
    return area;
}

QRect frame(const QRect& area, QSize size) {
    return {QPoint(area.x() + area.width() - size.width() - inset,
                   area.y() + area.height() - size.height() - inset),
            size};
}

} // namespace vimble::ShelfPlacement
