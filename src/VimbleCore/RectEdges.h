#pragma once

// Edge arithmetic on rectangles with the capture model's rules: rectangles count by their edges
// (a negative width is allowed), and containment includes the minimum edges only. QRectF's own
// contains() and intersected() differ on both points, so the model uses these.

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vimble::edges {

[[nodiscard]] inline double minX(const QRectF& r) {
    return std::min(r.x(), r.x() + r.width());
}
[[nodiscard]] inline double maxX(const QRectF& r) {
    return std::max(r.x(), r.x() + r.width());
}
[[nodiscard]] inline double minY(const QRectF& r) {
    return std::min(r.y(), r.y() + r.height());
}
[[nodiscard]] inline double maxY(const QRectF& r) {
    return std::max(r.y(), r.y() + r.height());
}
[[nodiscard]] inline double width(const QRectF& r) {
    return std::abs(r.width());
}
[[nodiscard]] inline double height(const QRectF& r) {
    return std::abs(r.height());
}
[[nodiscard]] inline double midX(const QRectF& r) {
    return minX(r) + width(r) * 0.5;
}

[[nodiscard]] inline QRectF fromEdges(double x0, double y0, double x1, double y1) {
    return {x0, y0, x1 - x0, y1 - y0};
}

[[nodiscard]] inline bool isFinite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

// None when the rectangles share no point; touching edges give an empty rectangle.
[[nodiscard]] inline std::optional<QRectF> intersection(const QRectF& a, const QRectF& b) {
    const double x0 = std::max(minX(a), minX(b));
    const double y0 = std::max(minY(a), minY(b));
    const double x1 = std::min(maxX(a), maxX(b));
    const double y1 = std::min(maxY(a), maxY(b));
    if (!(x0 <= x1) || !(y0 <= y1)) {
        return std::nullopt;
    }
    return fromEdges(x0, y0, x1, y1);
}

[[nodiscard]] inline bool contains(const QRectF& r, const QPointF& p) {
    return p.x() >= minX(r) && p.x() < maxX(r) && p.y() >= minY(r) && p.y() < maxY(r);
}

// Every edge included.
[[nodiscard]] inline bool containsClosed(const QRectF& r, QPointF p) {
    return p.x() >= minX(r) && p.x() <= maxX(r) && p.y() >= minY(r) && p.y() <= maxY(r);
}

// Edges included: a rectangle contains itself.
[[nodiscard]] inline bool contains(const QRectF& outer, const QRectF& inner) {
    return minX(inner) >= minX(outer) && maxX(inner) <= maxX(outer) && minY(inner) >= minY(outer) &&
           maxY(inner) <= maxY(outer);
}

} // namespace vimble::edges
