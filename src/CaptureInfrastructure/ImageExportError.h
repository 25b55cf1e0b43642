/*
 * Lists the ways an image can fail to be read, decoded or encoded, and gives each case its name
 * for EnumCases. ImageExportResult carries either a value or one of these errors.
 */
#pragma once

#include "Base/RawValue.h"
#include "Base/Result.h"

#include <utility>
#include <variant>

namespace vimble {

enum class ImageExportError {
    invalidDimensions,
    allocationFailed,
    encodingFailed,
    decodingFailed,
    unreadableFile,
};

template <>
struct EnumCases<ImageExportError> {
    // The array size must equal the number of cases, and each name repeats its case's identifier.
    static constexpr std::array<std::pair<ImageExportError, std::string_view>, 5> table{{
        {ImageExportError::invalidDimensions, "invalidDimensions"},
        {ImageExportError::allocationFailed, "allocationFailed"},
        {ImageExportError::encodingFailed, "encodingFailed"},
        {ImageExportError::decodingFailed, "decodingFailed"},
        {ImageExportError::unreadableFile, "unreadableFile"},
    }};
};

// A value or the one error that stopped it.
template <class T>
using ImageExportResult = Result<T, ImageExportError>;

} // namespace vimble
