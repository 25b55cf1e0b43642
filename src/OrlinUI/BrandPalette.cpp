/*
 * Defines the kit's colour tokens. Four tints of the primary colour at fixed opacities are built
 * on first use and then shared by reference. A scheme-dependent warning orange, a privacy green
 * and a contrast-based black-or-white label choice complete the set.
 */
#include "OrlinUI/BrandPalette.h"

#include "OrlinUI/PlatformColors.h"

#include <cmath>

namespace vimble {
namespace {

double linearComponent(double encoded) {
    // Undoes the sRGB encoding of one component, giving linear light: 0.5 becomes about 0.214.
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

} // namespace

namespace BrandPalette {

const AdaptiveColor& secondary() {
    // The function-local static is built on the first call only; later calls return the same
    // object.
    static const AdaptiveColor color = PlatformColors::primary().withOpacity(0.7);
    return color;
}

const AdaptiveColor& ring() {
    static const AdaptiveColor color = PlatformColors::primary().withOpacity(0.55);
    return color;
}

const AdaptiveColor& fill() {
    static const AdaptiveColor color = PlatformColors::primary().withOpacity(0.06);
    return color;
}

const AdaptiveColor& hover() {
    static const AdaptiveColor color = PlatformColors::primary().withOpacity(0.16);
    return color;
}

QColor warning(ColorScheme scheme) {
    if (scheme == ColorScheme::dark) {
        return PlatformColors::orange().in(scheme);
    }
    return QColor::fromRgbF(184.0f / 255.0f, 80.0f / 255.0f, 0.0f);
}

bool labelIsWhite(float luminance) {
    // With luminance 0.5, x is 0.55, so black contrasts 11 to 1 and white 1.91 to 1, and black
    // wins. The <= makes a tie pick white.
    const double x = static_cast<double>(luminance) + 0.05;
    // Contrast with black is x / 0.05, with white 1.05 / x.
    return x / 0.05 <= 1.05 / x;
}

QColor label(const QColor& fill) {
    const QColor rgb = fill.toRgb();
    // Relative luminance weights the linear components, green most and blue least.
    const float luminance = 0.2126f * static_cast<float>(linearComponent(rgb.redF())) +
                            0.7152f * static_cast<float>(linearComponent(rgb.greenF())) +
                            0.0722f * static_cast<float>(linearComponent(rgb.blueF()));
    return labelIsWhite(luminance) ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace BrandPalette

QColor PrivacyGreen::color(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor::fromRgbF(0.19f, 0.82f, 0.35f)
                                       : QColor::fromRgbF(0.09f, 0.44f, 0.18f);
}

} // namespace vimble
