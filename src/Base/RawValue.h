#pragma once

// Stored raw values of enumerations. Each enumeration that is stored or shown by its case name
// specialises EnumCases with its cases in declaration order; the free functions below then give
// rawValue(e), fromRawValue<E>(text) and allCases<E>() uniformly.

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace vimble {

template <class E>
struct EnumCases; // static constexpr std::array<std::pair<E, std::string_view>, N> table

template <class E>
[[nodiscard]] constexpr auto allCases() {
    constexpr auto& table = EnumCases<E>::table;
    std::array<E, table.size()> cases{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        cases[i] = table[i].first;
    }
    return cases;
}

template <class E>
[[nodiscard]] constexpr std::string_view rawName(E value) {
    for (const auto& [candidate, name] : EnumCases<E>::table) {
        if (candidate == value) {
            return name;
        }
    }
    return {};
}

template <class E>
[[nodiscard]] QString rawValue(E value) {
    const std::string_view name = rawName(value);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Case-sensitive; anything but an exact raw value gives none.
template <class E>
[[nodiscard]] std::optional<E> fromRawValue(QStringView raw) {
    for (const auto& [candidate, name] : EnumCases<E>::table) {
        if (raw == QLatin1String(name.data(), static_cast<qsizetype>(name.size()))) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace vimble
