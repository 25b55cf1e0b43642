#pragma once

// The one result type: a value, or the error that stopped it. g++ 12 has no std::expected in
// C++20, so this is the small subset the code needs. Result<void, E> carries no value.

#include <type_traits>
#include <utility>
#include <variant>

namespace vimble {

// Wraps an error so that Result<T, E> can be built from it even when T and E convert into each
// other (Result<int, int>, or an error enum that a value type accepts).
template <class E>
struct Failure {
    E error;
};

template <class E>
[[nodiscard]] Failure<std::decay_t<E>> failure(E&& error) {
    return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    using ValueType = T;
    using ErrorType = E;

    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E error) requires(!std::is_convertible_v<E, T> && !std::is_convertible_v<T, E>)
        : m_state(std::in_place_index<1>, std::move(error)) {}
    template <class F>
    requires std::is_constructible_v<E, F> Result(Failure<F> failed)
        : m_state(std::in_place_index<1>, E(std::move(failed.error))) {}
    // Any error convertible to E (an enum into a variant of error enums).
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, E> && !std::is_convertible_v<F, T> &&
             std::is_constructible_v<E, F>) Result(F error)
        : m_state(std::in_place_index<1>, E(std::move(error))) {}

    [[nodiscard]] bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    [[nodiscard]] const T& value() const& { return std::get<0>(m_state); }
    [[nodiscard]] T& value() & { return std::get<0>(m_state); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(m_state)); }
    [[nodiscard]] const E& error() const { return std::get<1>(m_state); }

    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    [[nodiscard]] T valueOr(T fallback) const& {
        return hasValue() ? value() : std::move(fallback);
    }

    bool operator==(const Result&) const = default;

private:
    std::variant<T, E> m_state;
};

// Success without a value: default-constructed is success.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    using ValueType = void;
    using ErrorType = E;

    Result() = default;
    Result(E error)
        : m_error(std::move(error))
        , m_failed(true) {}
    template <class F>
    requires std::is_constructible_v<E, F> Result(Failure<F> failed)
        : m_error(std::move(failed.error))
        , m_failed(true) {}
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, E> && std::is_constructible_v<E, F>) Result(F error)
        : m_error(std::move(error))
        , m_failed(true) {}

    [[nodiscard]] bool hasValue() const { return !m_failed; }
    explicit operator bool() const { return hasValue(); }
    [[nodiscard]] const E& error() const { return m_error; }

    bool operator==(const Result&) const = default;

private:
    E m_error{};
    bool m_failed = false;
};

} // namespace vimble
