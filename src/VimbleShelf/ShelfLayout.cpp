/*
 * Rounds height − 32 down to a multiple of 4: 1080 gives 1048; 40 gives 8, raised to 32.
 */
#include "VimbleShelf/ShelfLayout.h"

#include <algorithm>
#include <cmath>

namespace vimble::ShelfLayout {

int maximumHeight(int workAreaHeight) {
    const int quarters = int(std::floor((workAreaHeight - 32) * 0.25));
    return std::max(4 * quarters, minimumHeight);
}

} // namespace vimble::ShelfLayout
