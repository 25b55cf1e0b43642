/*
 * Turns preference values into JSON text bytes and back: encoding writes literals, digits or
 * nlohmann dumps, and each typed decoder parses the bytes as JSON without exceptions and accepts
 * only the matching JSON type.
 */
#include "OrlinPreferencesCore/PreferencePayload.h"

#include <limits>

namespace vimble {
namespace {

using Json = nlohmann::json;

QByteArray toBytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QByteArray encodePreferencePayload(bool value) {
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

QByteArray encodePreferencePayload(qint64 value) {
    return QByteArray::number(value);
}

// Stored as a quoted JSON string with escapes, so it decodes only as a string.
QByteArray encodePreferencePayload(const QString& value) {
    // QString's UTF-8 is always well formed, so dumping cannot fail.
    return toBytes(Json(value.toStdString()).dump());
}

// nlohmann's dump throws on invalid UTF-8 in strings, and that case yields none.
std::optional<QByteArray> encodePreferencePayload(const Json& value) {
    try {
        return toBytes(value.dump());
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

template <>
std::optional<Json> decodePreferencePayload<Json>(const QByteArray& payload) {
    // Any JSON value is accepted, scalars included; malformed text yields none instead of an
    // exception.
    Json json = Json::parse(payload.begin(), payload.end(), nullptr, false);
    if (json.is_discarded()) {
        return std::nullopt;
    }
    return json;
}

template <>
std::optional<bool> decodePreferencePayload<bool>(const QByteArray& payload) {
    const auto json = decodePreferencePayload<Json>(payload);
    if (!json || !json->is_boolean()) {
        return std::nullopt;
    }
    return json->get<bool>();
}

template <>
std::optional<qint64> decodePreferencePayload<qint64>(const QByteArray& payload) {
    const auto json = decodePreferencePayload<Json>(payload);
    // Numbers written with a fraction or exponent, such as 1.0, are rejected.
    if (!json || !json->is_number_integer()) {
        return std::nullopt;
    }
    // nlohmann stores non-negative integers as unsigned, so they come through here;
    // 9223372036854775808, one above the qint64 maximum, gives none.
    if (json->is_number_unsigned()) {
        const auto value = json->get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(value);
    }
    return json->get<std::int64_t>();
}

template <>
std::optional<QString> decodePreferencePayload<QString>(const QByteArray& payload) {
    const auto json = decodePreferencePayload<Json>(payload);
    if (!json || !json->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(json->get<std::string>());
}

} // namespace vimble
