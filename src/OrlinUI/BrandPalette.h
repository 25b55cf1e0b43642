#pragma once

#include "OrlinUI/ColorScheme.h"

#include <QColor>

namespace vimble {

// The kit's colour tokens, made once and shared.
namespace BrandPalette {

// Secondary texts and symbols: the primary colour at 0.7.
[[nodiscard]] const AdaptiveColor& secondary();
// The focus-ring stroke: primary at 0.55.
[[nodiscard]] const AdaptiveColor& ring();
// Cards, notices and idle footer buttons: primary at 0.06.
[[nodiscard]] const AdaptiveColor& fill();
// A hovered footer button: primary at 0.16.
[[nodiscard]] const AdaptiveColor& hover();
// The desktop's orange when dark, else a deeper orange that reads on white.
[[nodiscard]] QColor warning(ColorScheme scheme);

// White or black text on a fill, whichever contrasts more; white on a tie.
[[nodiscard]] QColor label(const QColor& fill);
// The same rule over the fill's relative luminance (from linear components).
[[nodiscard]] bool labelIsWhite(float luminance);

} // namespace BrandPalette

// The colour of privacy statements and of the working status.
namespace PrivacyGreen {
[[nodiscard]] QColor color(ColorScheme scheme);
} // namespace PrivacyGreen

} // namespace vimble
