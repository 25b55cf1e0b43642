#pragma once

#include "OrlinUI/OrlinBrand.h"

namespace vimble::VimbleLayout {

// The app's own brand, handed to every branded view of the kit. Made once; safe to call from
// several threads at first use.
[[nodiscard]] const OrlinBrand& brand();

} // namespace vimble::VimbleLayout
