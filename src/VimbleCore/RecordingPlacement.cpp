/*
 * Places the recording controls. origin keeps a saved offset from the visible frame's minimum
 * corner only if the whole window then fits inside the frame, and otherwise centres the window
 * horizontally; offset gives back the value that origin adds.
 */
#include "VimbleCore/RecordingPlacement.h"

#include "VimbleCore/RectEdges.h"

#include <cmath>

namespace vimble::RecordingPlacement {

QPointF origin(std::optional<QPointF> savedOffset, QSizeF windowSize, const QRectF& visibleFrame) {
    if (savedOffset && std::isfinite(savedOffset->x()) && std::isfinite(savedOffset->y())) {
        const QPointF candidate{edges::minX(visibleFrame) + savedOffset->x(),
                                edges::minY(visibleFrame) + savedOffset->y()};
        if (edges::contains(visibleFrame, QRectF(candidate, windowSize))) {
            return candidate;
        }
    }
    // Example: a frame spanning x 0 to 1440 with a 200-point window gives x = round(720 − 100) =
    // 620.
    return {std::round(edges::midX(visibleFrame) - windowSize.width() * 0.5),
            edges::minY(visibleFrame) + bottomMarginPoints};
}

QPointF offset(QPointF windowOrigin, const QRectF& visibleFrame) {
    return {windowOrigin.x() - edges::minX(visibleFrame),
            windowOrigin.y() - edges::minY(visibleFrame)};
}

} // namespace vimble::RecordingPlacement
