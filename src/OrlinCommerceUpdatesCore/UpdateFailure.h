#pragma once

#include <QString>

namespace vimble {

// Why a check of the version feed gave no usable document.
enum class UpdateFailure {
    unreachable,   // no document arrived: transport error, time-out, status other than 200
    unreadable,    // over the size limit, or not a document of the feed's shape
    unknownFormat, // well formed, but a "format" other than the one understood
};

// The case name, as the log shows it.
[[nodiscard]] QString updateFailureName(UpdateFailure failure);

} // namespace vimble
