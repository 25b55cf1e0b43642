/*
 * Computes the rectangle that a recording captures. The selection is cut to the display and
 * pixel-aligned by CaptureSelection. Each side is then reduced to an even pixel count and
 * converted back to points at the same scale.
 */
#include "VimbleCore/RecordingGeometry.h"

#include "VimbleCore/CaptureSelection.h"
#include "VimbleCore/RectEdges.h"

#include <cmath>

namespace vimble::RecordingGeometry {
namespace {

// Aligned edges times a fractional scale can land a hair below a whole pixel count
// (308.8 × 1.25 = 385.99999999999994); such a product is that whole count.
constexpr double wholePixelTolerance = 1e-6;

// Example: 308.8 points at scale 1.25 gives 385.99999999999994, which is snapped to 386 and kept.
// Without the snap, the floor would give 384. An odd count such as 101 becomes 100.
double evenPixels(double points, double scale) {
    double product = points * scale;
    const double nearest = std::round(product);
    if (std::abs(product - nearest) <= wholePixelTolerance) {
        product = nearest;
    }
    return 2 * std::floor(product * 0.5);
}

} // namespace

std::optional<QRectF> recordingRect(const QRectF& selection, const QRectF& displayBounds,
                                    double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) {
        return std::nullopt;
    }
    const auto cut = edges::intersection(selection, displayBounds);
    if (!cut || cut->width() <= 0 || cut->height() <= 0) {
        return std::nullopt;
    }
    const QRectF aligned = CaptureSelection::pixelAligned(*cut, scale);
    if (!edges::isFinite(aligned) || !(aligned.width() > 0) || !(aligned.height() > 0)) {
        return std::nullopt;
    }
    const double w = evenPixels(aligned.width(), scale);
    const double h = evenPixels(aligned.height(), scale);
    // Written negated so that NaN sizes are also refused.
    if (!(w >= 2) || !(h >= 2) || !std::isfinite(w) || !std::isfinite(h)) {
        return std::nullopt;
    }
    // The origin is kept and only the width and height shrink, so any trimming happens at the
    // right and bottom; 386 pixels at 1.25 give 308.8 points.
    return QRectF(aligned.x(), aligned.y(), w / scale, h / scale);
}

} // namespace vimble::RecordingGeometry
