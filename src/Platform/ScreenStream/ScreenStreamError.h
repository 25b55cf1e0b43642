#pragma once

#include "Base/RawValue.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace vimble {

enum class ScreenStreamErrorCode {
    invalidConfiguration, // odd or empty size, rate outside 1..60, rectangle off the display
    unknownDisplay,
    unknownMicrophone,
    connectionFailed, // the X server cannot be reached, or the connection was lost
    grabFailed,
    outputExists, // a segment's file already exists (or is a link); it is left alone
    mediaFailed,  // encoding or writing a segment failed
    notRunning,
};

template <>
struct EnumCases<ScreenStreamErrorCode> {
    static constexpr std::array<std::pair<ScreenStreamErrorCode, std::string_view>, 8> table{{
        {ScreenStreamErrorCode::invalidConfiguration, "invalidConfiguration"},
        {ScreenStreamErrorCode::unknownDisplay, "unknownDisplay"},
        {ScreenStreamErrorCode::unknownMicrophone, "unknownMicrophone"},
        {ScreenStreamErrorCode::connectionFailed, "connectionFailed"},
        {ScreenStreamErrorCode::grabFailed, "grabFailed"},
        {ScreenStreamErrorCode::outputExists, "outputExists"},
        {ScreenStreamErrorCode::mediaFailed, "mediaFailed"},
        {ScreenStreamErrorCode::notRunning, "notRunning"},
    }};
};

// An error of the screen stream or a segment writer, passed on unchanged by the recording.
struct ScreenStreamError {
    ScreenStreamErrorCode code = ScreenStreamErrorCode::mediaFailed;
    QString detail; // for the log; never shown to users

    bool operator==(const ScreenStreamError&) const = default;
};

} // namespace vimble
