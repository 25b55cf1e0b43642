#pragma once

#include "Base/RawValue.h"

namespace vimble {

// Why a still capture failed. No text: the capture session chooses the sentence. Cancellation is
// never one of these; it arrives as CancellationError.
enum class CaptureFailure {
    displayUnavailable,   // the target's display is not connected
    windowUnavailable,    // the window is gone, is not a window, or is one of ours
    exclusionUnavailable, // our own windows cannot be left out of the picture
    emptyImage,           // nothing is left of the area once clipped and aligned to pixels
    permission,           // the screen cannot be read
};

template <>
struct EnumCases<CaptureFailure> {
    static constexpr std::array<std::pair<CaptureFailure, std::string_view>, 5> table{{
        {CaptureFailure::displayUnavailable, "displayUnavailable"},
        {CaptureFailure::windowUnavailable, "windowUnavailable"},
        {CaptureFailure::exclusionUnavailable, "exclusionUnavailable"},
        {CaptureFailure::emptyImage, "emptyImage"},
        {CaptureFailure::permission, "permission"},
    }};
};

} // namespace vimble
