#pragma once

// The outcome of joining a recording's segments: plain values, so that callers need not link the
// media libraries to look at it.

#include "Base/RawValue.h"
#include "Base/Result.h"

#include <QString>

#include <variant>

namespace vimble {

enum class RecordingAssemblyError { noFrames, outputFailure };

template <>
struct EnumCases<RecordingAssemblyError> {
    static constexpr std::array<std::pair<RecordingAssemblyError, std::string_view>, 2> table{{
        {RecordingAssemblyError::noFrames, "noFrames"},
        {RecordingAssemblyError::outputFailure, "outputFailure"},
    }};
};

// A failure of the media library or the file system, passed on as it came: `code` is the
// library's negative error code (AVERROR(errno) for system errors).
struct MediaError {
    int code = 0;
    QString text;
    bool operator==(const MediaError&) const = default;
};

using AssemblyFailure = std::variant<RecordingAssemblyError, MediaError>;

// Success: the joined movie is at the output path.
using AssemblyResult = Result<void, AssemblyFailure>;

} // namespace vimble
