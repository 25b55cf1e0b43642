/*
 * Decides which windows the picker may offer and finds the window under a point, doing all frame
 * arithmetic through the edge helpers. isSelectable filters a list that topmost then searches
 * front to back, and equality compares every field, with frames compared by their four edges.
 */
#include "VimbleCore/CaptureWindow.h"

#include "VimbleCore/RectEdges.h"

namespace vimble {
namespace {

constexpr double minimumWindowSidePoints = 20;
constexpr double minimumOverlayHeightPoints = 60;
constexpr int statusWindowLayer = 25;
constexpr int popUpMenuLayer = 101;

} // namespace

bool CaptureWindow::isSelectable(std::int32_t ownProcess) const {
    if (owner == ownProcess) {
        return false;
    }
    // Written negated so that a NaN alpha is also refused, since every comparison with NaN is
    // false.
    if (!(alpha > 0)) {
        return false;
    }
    const double w = edges::width(frame);
    const double h = edges::height(frame);
    // Negated for the same NaN reason; a 20 x 19 frame fails on its height.
    if (!(w >= minimumWindowSidePoints) || !(h >= minimumWindowSidePoints)) {
        return false;
    }
    if (layer >= 0 && layer <= 19) {
        return true;
    }
    // For example, a status window 30 points tall is refused and one 60 tall is accepted.
    if (layer == statusWindowLayer || layer == popUpMenuLayer) {
        return h >= minimumOverlayHeightPoints;
    }
    return false;
}

std::optional<CaptureWindow> CaptureWindow::topmost(const QList<CaptureWindow>& windows,
                                                    QPointF point) {
    // The first match wins, so for a shared point a window further back in the list is never
    // returned.
    for (const CaptureWindow& window : windows) {
        if (edges::contains(window.frame, point)) {
            return window;
        }
    }
    return std::nullopt;
}

bool CaptureWindow::operator==(const CaptureWindow& other) const {
    return id == other.id && owner == other.owner && layer == other.layer && alpha == other.alpha &&
           edges::minX(frame) == edges::minX(other.frame) &&
           edges::minY(frame) == edges::minY(other.frame) &&
           edges::maxX(frame) == edges::maxX(other.frame) &&
           edges::maxY(frame) == edges::maxY(other.frame);
}

} // namespace vimble
