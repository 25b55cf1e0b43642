/*
 * Keeps crop rectangles on whole pixels inside an image. normalized cuts a crop to the image's
 * whole-pixel interior and snaps it to at least one pixel per side. drag builds on it by
 * normalizing both the crop and the image before moving the handle's edges. Every failure, such as
 * non-finite input, an empty overlap or an image holding no whole pixel, yields no rectangle.
 */
#include "VimbleCore/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace vimble {
namespace {

// The right and bottom edges are checked too, because a finite origin plus a finite size can still
// add up to infinity.
bool finiteEdges(const QRectF& rect) {
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height()) && std::isfinite(rect.x() + rect.width()) &&
           std::isfinite(rect.y() + rect.height());
}

// Whole-pixel span [x0, x0 + size) of [low, high) inside [first, last).
std::pair<double, double> wholeSpan(double low, double high, double first, double last) {
    // The start is rounded and then held in [first, last - 1], so at least one pixel fits.
    // Example: low 2.6, high 2.7, first 0, last 10 gives start 3 and end 3, and width max(3, 4) -
    // 3 = 1.
    const double start = std::min(last - 1, std::max(first, std::round(low)));
    const double end = std::min(last, std::round(high));
    return {start, std::max(end, start + 1) - start};
}

} // namespace

std::optional<QRectF> CropGeometry::normalized(const QRectF& crop, const QRectF& bounds) {
    if (!finiteEdges(crop) || !finiteEdges(bounds)) {
        return std::nullopt;
    }
    const QRectF area = crop.normalized();
    const QRectF image = bounds.normalized();
    if (!(area.width() > 0 && area.height() > 0) || image.width() < 1 || image.height() < 1) {
        return std::nullopt;
    }
    // The image edges move inward to whole pixels, so a crop never reaches a partial pixel; an
    // image spanning 0.5 to 3.2 gives 1 to 3.
    const double left = std::ceil(image.left());
    const double right = std::floor(image.right());
    const double top = std::ceil(image.top());
    const double bottom = std::floor(image.bottom());
    // Checked after rounding, because an image at least 1 wide can still hold no whole pixel, e.g.
    // 0.2 to 1.1 gives left 1 and right 1.
    if (right - left < 1 || bottom - top < 1) {
        return std::nullopt;
    }
    const QRectF inside = area.intersected(QRectF(left, top, right - left, bottom - top));
    if (!(inside.width() > 0 && inside.height() > 0)) {
        return std::nullopt;
    }
    const auto [x, width] = wholeSpan(inside.left(), inside.right(), left, right);
    const auto [y, height] = wholeSpan(inside.top(), inside.bottom(), top, bottom);
    return QRectF(x, y, width, height);
}

std::optional<QRectF> CropGeometry::drag(CropHandle handle, const QRectF& crop,
                                         const QPointF& pointer, const QRectF& bounds) {
    if (!std::isfinite(pointer.x()) || !std::isfinite(pointer.y())) {
        return std::nullopt;
    }
    // The bounds are normalized against themselves to get the image's whole-pixel rectangle, the
    // same range that the crop was cut to.
    const std::optional<QRectF> current = normalized(crop, bounds);
    const std::optional<QRectF> image = normalized(bounds, bounds);
    if (!current || !image) {
        return std::nullopt;
    }
    // Right and bottom are included in the clamp, since a crop edge may sit exactly on the image
    // border.
    const double px = std::clamp(std::round(pointer.x()), image->left(), image->right());
    const double py = std::clamp(std::round(pointer.y()), image->top(), image->bottom());

    double left = current->left();
    double right = current->right();
    double top = current->top();
    double bottom = current->bottom();
    // Each edge is limited by the opposite edge of the crop as it was before the drag, so dragging
    // past the partner stops one pixel short instead of flipping. Example: crop 10 to 50, left
    // dragged to 70, gives left = min(70, 49) = 49 and width 1.
    const auto moveLeft = [&] { left = std::min(px, current->right() - 1); };
    const auto moveRight = [&] { right = std::max(px, current->left() + 1); };
    const auto moveTop = [&] { top = std::min(py, current->bottom() - 1); };
    const auto moveBottom = [&] { bottom = std::max(py, current->top() + 1); };
    switch (handle) {
    case CropHandle::topLeft:
        moveLeft();
        moveTop();
        break;
    case CropHandle::top:
        moveTop();
        break;
    case CropHandle::topRight:
        moveRight();
        moveTop();
        break;
    case CropHandle::right:
        moveRight();
        break;
    case CropHandle::bottomRight:
        moveRight();
        moveBottom();
        break;
    case CropHandle::bottom:
        moveBottom();
        break;
    case CropHandle::bottomLeft:
        moveLeft();
        moveBottom();
        break;
    case CropHandle::left:
        moveLeft();
        break;
    }
    return QRectF(left, top, right - left, bottom - top);
}

} // namespace vimble
