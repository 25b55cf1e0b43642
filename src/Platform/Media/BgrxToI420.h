#pragma once

#include <cstdint>

namespace vimble {

// BGRX pixels to YUV 4:2:0 of the same size, within one step of what the general scaler makes in
// its point mode (BT.601, limited range): the recorder converts every tick, and this costs a
// fraction of the scaler's time.
void bgrxToI420(const std::uint8_t* bgrx, int strideBytes, int width, int height,
                std::uint8_t* const planes[3], const int linesizes[3]);

} // namespace vimble
