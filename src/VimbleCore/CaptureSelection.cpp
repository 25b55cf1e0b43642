/*
 * Pure rules for a drag: the dragged rectangle, a clamped move, the Shift axis lock, pixel-grid
 * alignment, and the conversion of a window frame into screen-local coordinates.
 */
#include "VimbleCore/CaptureSelection.h"

#include "VimbleCore/RectEdges.h"

#include <algorithm>
#include <cmath>

namespace vimble::CaptureSelection {
namespace {

constexpr double axisDecisionPoints = 3;

double clamped(double value, double low, double high) {
    return std::min(std::max(value, low), high);
}

} // namespace

QRectF dragRect(bool centred, QPointF anchor, QPointF pointer, const QRectF& bounds) {
    const double x = clamped(pointer.x(), edges::minX(bounds), edges::maxX(bounds));
    const double y = clamped(pointer.y(), edges::minY(bounds), edges::maxY(bounds));
    const double w = std::abs(x - anchor.x());
    const double h = std::abs(y - anchor.y());
    if (!centred) {
        return {std::min(x, anchor.x()), std::min(y, anchor.y()), w, h};
    }
    // Each half side is limited by the drag and by the anchor's distance to both bounds. With
    // bounds 0 to 100, anchor x 90 and pointer x 50, w is 40 but the half width is min(40, 90, 10)
    // = 10, giving x 80 to 100.
    const double halfWidth =
        std::min({w, anchor.x() - edges::minX(bounds), edges::maxX(bounds) - anchor.x()});
    const double halfHeight =
        std::min({h, anchor.y() - edges::minY(bounds), edges::maxY(bounds) - anchor.y()});
    return {anchor.x() - halfWidth, anchor.y() - halfHeight, 2 * halfWidth, 2 * halfHeight};
}

QPointF moveDelta(QPointF previous, QPointF current, const QRectF& selection,
                  const QRectF& bounds) {
    // The upper limit goes last, so a selection larger than the bounds pins to their far edge.
    double dx = current.x() - previous.x();
    // For example, a selection spanning x 10 to 60 in bounds 0 to 100, dragged by -20, is held to
    // -10, which puts its left edge on the bound.
    dx = std::max(dx, edges::minX(bounds) - edges::minX(selection));
    dx = std::min(dx, edges::maxX(bounds) - edges::maxX(selection));
    double dy = current.y() - previous.y();
    dy = std::max(dy, edges::minY(bounds) - edges::minY(selection));
    dy = std::min(dy, edges::maxY(bounds) - edges::maxY(selection));
    return {dx, dy};
}

AxisLock axisLocked(std::optional<Axis> axis, QPointF pointer, QPointF start) {
    const QPointF alongX{pointer.x(), start.y()};
    const QPointF alongY{start.x(), pointer.y()};
    if (axis == Axis::horizontal) {
        return {Axis::horizontal, alongX};
    }
    if (axis == Axis::vertical) {
        return {Axis::vertical, alongY};
    }
    const double dx = std::abs(pointer.x() - start.x());
    const double dy = std::abs(pointer.y() - start.y());
    // NaN is tested directly because it fails every comparison; a move of (2, 1) stays undecided
    // because neither side reaches 3 points.
    if (std::isnan(dx) || std::isnan(dy) || std::max(dx, dy) < axisDecisionPoints) {
        return {std::nullopt, start};
    }
    if (dy <= dx) {
        return {Axis::horizontal, alongX};
    }
    return {Axis::vertical, alongY};
}

QRectF pixelAligned(const QRectF& rect, double scale) {
    if (!(scale > 0) || !std::isfinite(scale) || !edges::isFinite(rect)) {
        return {};
    }
    // At scale 2, an edge of 10.3 becomes round(20.6) / 2 = 10.5.
    const auto align = [scale](double edge) { return std::round(edge * scale) / scale; };
    const QRectF aligned = edges::fromEdges(align(edges::minX(rect)), align(edges::minY(rect)),
                                            align(edges::maxX(rect)), align(edges::maxY(rect)));
    // Edges near the limits of double can overflow when scaled.
    return edges::isFinite(aligned) ? aligned : QRectF();
}

QRectF localRect(const QRectF& windowFrame, const QRectF& screenFrame, double primaryHeight) {
    // With a primary height of 1000, a screen whose y-up frame spans 1000 to 1800 has its top at
    // -800 in y-down terms, so a window at y -700 lands at local y 100.
    return {edges::minX(windowFrame) - edges::minX(screenFrame),
            edges::minY(windowFrame) - (primaryHeight - edges::maxY(screenFrame)),
            edges::width(windowFrame), edges::height(windowFrame)};
}

} // namespace vimble::CaptureSelection
