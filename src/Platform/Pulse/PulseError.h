#pragma once

#include "Base/RawValue.h"

#include <array>
#include <string_view>
#include <utility>

namespace vimble {

// Why the sound server could not answer or capture.
enum class PulseError {
    serverUnavailable, // no server, or the connection was refused or lost
    unknownSource,     // no microphone of that name
    streamFailed,      // the server refused the capture stream
};

template <>
struct EnumCases<PulseError> {
    static constexpr std::array<std::pair<PulseError, std::string_view>, 3> table{{
        {PulseError::serverUnavailable, "serverUnavailable"},
        {PulseError::unknownSource, "unknownSource"},
        {PulseError::streamFailed, "streamFailed"},
    }};
};

} // namespace vimble
