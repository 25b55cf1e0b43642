/*
 * Maps a colour scheme to and from its stored name, and scales an adaptive colour's alpha in both
 * its light and dark values.
 */
#include "OrlinUI/ColorScheme.h"

namespace vimble {
namespace {

QColor faded(QColor color, double opacity) {
    // The alpha is multiplied, not replaced: alpha 0.5 at opacity 0.4 gives 0.2.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

} // namespace

QString rawValue(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Matching is exact and case-sensitive, so "Dark" or an empty string yields nullopt.
std::optional<ColorScheme> colorSchemeFromRawValue(const QString& raw) {
    if (raw == QLatin1String("light")) {
        return ColorScheme::light;
    }
    if (raw == QLatin1String("dark")) {
        return ColorScheme::dark;
    }
    return std::nullopt;
}

AdaptiveColor AdaptiveColor::withOpacity(double opacity) const {
    return {faded(m_light, opacity), faded(m_dark, opacity)};
}

} // namespace vimble
