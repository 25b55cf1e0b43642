/*
 * Computes the contrast ratio of two sRGB gray levels from their linearised luminances.
 */
#include "VimbleCore/SelectionLegendInk.h"

#include <algorithm>
#include <cmath>

namespace vimble::SelectionLegendInk {
namespace {

double luminance(double level) {
    // Converts an sRGB level to linear light, using a straight segment at or below 0.04045 and a
    // power curve above it.
    return level <= 0.04045 ? level / 12.92 : std::pow((level + 0.055) / 1.055, 2.4);
}

} // namespace

double contrast(double a, double b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    const double ratio = (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    return std::max(ratio, 1.0);
}

} // namespace vimble::SelectionLegendInk
