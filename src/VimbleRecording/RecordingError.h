#pragma once

#include "Base/RawValue.h"
#include "Platform/ScreenStream/ScreenStreamError.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>
#include <variant>

namespace vimble {

// Why a recording failed. The position in this list is the error's code in the failure log.
enum class RecordingError {
    unavailableDisplay,
    unavailableMicrophone,
    microphoneDenied,
    noFrames,
    callbackDeadline,
    cancelled,
    outputFailure,
};

template <>
struct EnumCases<RecordingError> {
    static constexpr std::array<std::pair<RecordingError, std::string_view>, 7> table{{
        {RecordingError::unavailableDisplay, "unavailableDisplay"},
        {RecordingError::unavailableMicrophone, "unavailableMicrophone"},
        {RecordingError::microphoneDenied, "microphoneDenied"},
        {RecordingError::noFrames, "noFrames"},
        {RecordingError::callbackDeadline, "callbackDeadline"},
        {RecordingError::cancelled, "cancelled"},
        {RecordingError::outputFailure, "outputFailure"},
    }};
};

// The user's sentence for the error, translated.
[[nodiscard]] QString errorText(RecordingError error);
[[nodiscard]] int errorCode(RecordingError error);

// Everything the stream session and a segment fail with: our own errors, and the stream's passed
// on unchanged. Cancellation is not among them: it arrives as the kit's CancellationError.
using RecordingFailure = std::variant<RecordingError, ScreenStreamError>;

} // namespace vimble
