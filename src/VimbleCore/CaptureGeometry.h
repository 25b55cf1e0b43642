#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>

namespace vimble::CaptureGeometry {

// Sides above these count as nonsense, like NaN, so that a pixel size always fits an int.
inline constexpr double maximumScale = 1024;
inline constexpr double maximumSidePoints = 1 << 20;

// The rectangle spanned by two points, cut to the bounds; none when less than 2 wide or high.
[[nodiscard]] std::optional<QRectF> selectionRect(QPointF a, QPointF b, const QRectF& bounds);

// Pixels of a rectangle at a scale of at least 1; each side at least 1 pixel. A scale that is
// not finite or absurdly large counts as 1, and such a side gives 1 pixel.
[[nodiscard]] QSize pixelSize(const QRectF& rect, double scale);

} // namespace vimble::CaptureGeometry
