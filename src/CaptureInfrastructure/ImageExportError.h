#pragma once

#include "VimbleCore/RawValue.h"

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
class ImageExportResult {
public:
    ImageExportResult(T value)
        : m_state(std::move(value)) {}
    ImageExportResult(ImageExportError error)
        : m_state(error) {}

    [[nodiscard]] bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    [[nodiscard]] const T& value() const& { return std::get<0>(m_state); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(m_state)); }
    [[nodiscard]] ImageExportError error() const { return std::get<1>(m_state); }

private:
    std::variant<T, ImageExportError> m_state;
};

} // namespace vimble
