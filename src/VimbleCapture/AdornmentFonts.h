#pragma once

#include "OrlinUI/OrlinFont.h"

#include <QFont>

#include <optional>

namespace vimble::AdornmentFonts {

// The role's font at a text scale (none: the normal size), with digits that share one advance
// so that numbers do not jitter while the pointer moves: a font whose digits differ is replaced
// by the desktop's fixed-width font.
[[nodiscard]] QFont font(OrlinFont role, std::optional<double> scale = std::nullopt,
                         bool monospacedDigits = false);

} // namespace vimble::AdornmentFonts
