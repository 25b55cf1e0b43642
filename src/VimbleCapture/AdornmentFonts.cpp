/*
 * Returns the role's font, resized by a valid scale and given even digits on request.
 */
#include "VimbleCapture/AdornmentFonts.h"

#include <algorithm>
#include <cmath>

namespace vimble::AdornmentFonts {

QFont font(OrlinFont role, std::optional<double> scale, bool monospacedDigits) {
    QFont result = OrlinFonts::font(role);
    // A missing, non-finite, zero or negative scale keeps the role's size. Scaled sizes are
    // rounded and never fall below 1 pixel: 11 px × 1.5 = 16.5 → 17.
    if (scale && std::isfinite(*scale) && *scale > 0) {
        result.setPixelSize(
            std::max(1, static_cast<int>(std::lround(result.pixelSize() * *scale))));
    }
    return monospacedDigits ? OrlinFonts::withEvenDigits(result) : result;
}

} // namespace vimble::AdornmentFonts
