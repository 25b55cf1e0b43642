#pragma once

#include "Base/RawValue.h"

namespace vimble {

// What a recording covers: an area dragged after the options bar, or the whole screen the bar is
// shown on.
enum class RecordingCaptureMode { area, screen };

template <>
struct EnumCases<RecordingCaptureMode> {
    static constexpr std::array<std::pair<RecordingCaptureMode, std::string_view>, 2> table{{
        {RecordingCaptureMode::area, "area"},
        {RecordingCaptureMode::screen, "screen"},
    }};
};

} // namespace vimble
