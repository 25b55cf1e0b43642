#pragma once

#include "CaptureInfrastructure/ImageExporter.h"

namespace vimble {

// Rows of 4-byte pixels handed to an encoder as they lie in memory.
struct PixelRows {
    const uchar* bits = nullptr;
    int width = 0;
    int height = 0;
    PixelLayout layout;
};

} // namespace vimble
