#include "Platform/Tray/PopupPlacement.h"

#include <algorithm>
#include <cmath>

namespace vimble::PopupPlacement {

QPoint origin(const std::optional<QRect>& icon, QPoint pointer, QSize popup, const QRect& screen,
              const QRect& available) {
    // QRect's right() and bottom() are one short of the edge: work with edges.
    const int anchorLeft = icon ? icon->x() : pointer.x();
    const int anchorTop = icon ? icon->y() : pointer.y();
    const int anchorWidth = icon ? icon->width() : 0;
    const int anchorHeight = icon ? icon->height() : 0;
    const int centreX2 = 2 * anchorLeft + anchorWidth;
    const int centreY2 = 2 * anchorTop + anchorHeight;
    const bool below = centreY2 < 2 * screen.y() + screen.height();

    int x = static_cast<int>(std::floor((centreX2 - popup.width()) / 2.0));
    int y = below ? anchorTop + anchorHeight : anchorTop - popup.height();
    // Left and top win when the popup is larger than the available space.
    x = std::max(std::min(x, available.x() + available.width() - popup.width()), available.x());
    y = std::max(std::min(y, available.y() + available.height() - popup.height()), available.y());
    return {x, y};
}

} // namespace vimble::PopupPlacement
