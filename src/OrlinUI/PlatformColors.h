#pragma once

#include "OrlinUI/ColorScheme.h"

#include <QPalette>

namespace vimble {

// The desktop's named colours, one constant per scheme (listed in this module's README). Every
// other colour of the kit is built from these or stated by its view.
namespace PlatformColors {

// Text and symbols: near black on light, near white on dark.
[[nodiscard]] const AdaptiveColor& primary();
[[nodiscard]] const AdaptiveColor& orange();
[[nodiscard]] const AdaptiveColor& red();
// The desktop's selection and link colour.
[[nodiscard]] const AdaptiveColor& accent();
// The faint fill behind key caps.
[[nodiscard]] const AdaptiveColor& quaternaryFill();
// Window background, the base of translucent glass surfaces.
[[nodiscard]] const AdaptiveColor& window();
[[nodiscard]] const AdaptiveColor& purple();
// Text of second rank: the primary colour, half covering.
[[nodiscard]] const AdaptiveColor& secondaryLabel();

// `base` with these colours in the roles the toolkit's own controls draw from (lists, menus,
// fields, their pop-ups), so that they read in the scheme.
[[nodiscard]] QPalette toolkitPalette(ColorScheme scheme, QPalette base = {});

} // namespace PlatformColors
} // namespace vimble
