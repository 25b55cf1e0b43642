#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace vimble {

// Why a check of the version feed gave no usable document.
enum class UpdateFailure {
    unreachable,   // no document arrived: transport error, time-out, status other than 200
    unreadable,    // over the size limit, or not a document of the feed's shape
    unknownFormat, // well formed, but a "format" other than the one understood
};

// The case name, as the log shows it.
[[nodiscard]] QString updateFailureName(UpdateFailure failure);

// A value, or the failure that stopped it. This module stays on QtCore alone, so it keeps this
// small form of the shared result type with the same members (hasValue, value, error).
template <class T>
class [[nodiscard]] UpdateResult {
public:
    UpdateResult(T value)
        : m_state(std::in_place_index<0>, std::move(value)) {}
    UpdateResult(UpdateFailure failure)
        : m_state(std::in_place_index<1>, failure) {}

    [[nodiscard]] bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }
    [[nodiscard]] const T& value() const& { return std::get<0>(m_state); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(m_state)); }
    [[nodiscard]] UpdateFailure error() const { return std::get<1>(m_state); }

    bool operator==(const UpdateResult&) const = default;

private:
    std::variant<T, UpdateFailure> m_state;
};

} // namespace vimble
