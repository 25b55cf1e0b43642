#pragma once

#include "Platform/Media/MediaEngine.h"

namespace vimble {

// The media engine of a program that links the media libraries itself (the media module, tools,
// tests).
[[nodiscard]] MediaEngine& libraryMediaEngine();

} // namespace vimble
