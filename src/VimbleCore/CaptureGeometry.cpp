/*
 * Turns two dragged points into a selection cut to the bounds, and turns a rectangle in points
 * into a pixel size that always fits an int.
 */
#include "VimbleCore/CaptureGeometry.h"

#include "VimbleCore/RectEdges.h"

#include <algorithm>
#include <cmath>

namespace vimble::CaptureGeometry {
namespace {

constexpr double minimumCutSidePoints = 2;

int pixels(double points, double scale) {
    // Converting an infinite or out-of-range double to int is undefined, so such a side is
    // settled before the conversion.
    if (!std::isfinite(points) || points > maximumSidePoints) {
        return 1;
    }
    const double rounded = std::round(scale * points);
    // Rounding happens before the cast: a 100.3-point side at scale 2 gives round(200.6) = 201
    // pixels, and a zero or negative result becomes 1. The largest value is 1024 × 2^20 = 2^30,
    // which fits an int.
    return std::max(1, static_cast<int>(rounded));
}

} // namespace

std::optional<QRectF> selectionRect(QPointF a, QPointF b, const QRectF& bounds) {
    const QRectF spanned = edges::fromEdges(std::min(a.x(), b.x()), std::min(a.y(), b.y()),
                                            std::max(a.x(), b.x()), std::max(a.y(), b.y()));
    const auto cut = edges::intersection(spanned, bounds);
    // The negated comparisons also reject a NaN width or height, since NaN fails every comparison.
    if (!cut || !(cut->width() >= minimumCutSidePoints) ||
        !(cut->height() >= minimumCutSidePoints)) {
        return std::nullopt;
    }
    return cut;
}

QSize pixelSize(const QRectF& rect, double scale) {
    const double effective =
        std::isfinite(scale) && scale <= maximumScale ? std::max(scale, 1.0) : 1.0;
    return {pixels(edges::width(rect), effective), pixels(edges::height(rect), effective)};
}

} // namespace vimble::CaptureGeometry
