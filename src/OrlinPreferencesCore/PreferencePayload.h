#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vimble {

// The JSON form of a synced value, a bare scalar allowed at the top level: true/false, decimal
// digits, a string literal, or an object for structured settings.
[[nodiscard]] QByteArray encodePreferencePayload(bool value);
[[nodiscard]] QByteArray encodePreferencePayload(qint64 value);
[[nodiscard]] QByteArray encodePreferencePayload(const QString& value);
// None when the value cannot be written as JSON (text that is not UTF-8).
[[nodiscard]] std::optional<QByteArray> encodePreferencePayload(const nlohmann::json& value);

// None unless the whole payload is one JSON value of the asked type; integers must be whole
// numbers within the signed 64-bit range.
template <class T>
[[nodiscard]] std::optional<T> decodePreferencePayload(const QByteArray& payload);

template <>
[[nodiscard]] std::optional<bool> decodePreferencePayload<bool>(const QByteArray& payload);
template <>
[[nodiscard]] std::optional<qint64> decodePreferencePayload<qint64>(const QByteArray& payload);
template <>
[[nodiscard]] std::optional<QString> decodePreferencePayload<QString>(const QByteArray& payload);
template <>
[[nodiscard]] std::optional<nlohmann::json>
decodePreferencePayload<nlohmann::json>(const QByteArray& payload);

} // namespace vimble
