#pragma once

#include "Platform/Media/AssemblyResult.h"
#include "VimbleRecording/RecordingError.h"

#include <QString>

#include <system_error>
#include <variant>

namespace vimble {

// The task was cancelled (a stop during the countdown or the preparation).
struct RecordingCancellation {
    bool operator==(const RecordingCancellation&) const = default;
};

// Everything a recording can end with: our own errors, the stream's, the join's, the media
// library's and the file system's, and cancellation.
using RecordingFault = std::variant<RecordingError, ScreenStreamError, RecordingAssemblyError,
                                    MediaError, std::error_code, RecordingCancellation>;

[[nodiscard]] RecordingFault toFault(const RecordingFailure& failure);
[[nodiscard]] RecordingFault toFault(const AssemblyFailure& failure);

// The failure log's domain and code ("RecordingError", 6).
[[nodiscard]] QString faultDomain(const RecordingFault& fault);
[[nodiscard]] int faultCode(const RecordingFault& fault);

// What the user is told: a RecordingError's own sentence, else the generic one.
[[nodiscard]] QString faultMessage(const RecordingFault& fault);
[[nodiscard]] QString genericFailureMessage();

} // namespace vimble
