/*
 * Turns the feed's bytes into a manifest of the versions published per app key. It checks the
 * size, the JSON shape and the format number, and skips entries that are not version text.
 */
#include "OrlinCommerceUpdatesCore/UpdateManifest.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace vimble {
namespace {

// "format" counts as an integer when the number has an exact integer value (1, 1.0, 1e0).
std::optional<double> integerValue(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        return static_cast<double>(value.get<std::int64_t>());
    }
    if (value.is_number_unsigned()) {
        return static_cast<double>(value.get<std::uint64_t>());
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number) {
            return number;
        }
    }
    return std::nullopt;
}

} // namespace

Result<UpdateManifest, UpdateFailure> UpdateManifest::fromBytes(const QByteArray& bytes) {
    // The size is checked before any parsing, so an oversized document is never parsed.
    if (bytes.size() > byteLimit) {
        return UpdateFailure::unreadable;
    }
    // The parser rejects ill-formed UTF-8; on a duplicate member the last one wins.
    const nlohmann::json document =
        nlohmann::json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions=*/false);
    // A parse error, with exceptions off, gives a discarded value, which is not an object and so
    // ends here.
    if (!document.is_object()) {
        return UpdateFailure::unreadable;
    }
    const auto format = document.find("format");
    const auto apps = document.find("apps");
    if (format == document.end() || apps == document.end() || !apps->is_object()) {
        return UpdateFailure::unreadable;
    }
    // A "format" such as 1.5, "1" or true is unreadable. Only a well-formed integer that differs
    // from formatVersion counts as unknownFormat.
    const std::optional<double> formatNumber = integerValue(*format);
    if (!formatNumber) {
        return UpdateFailure::unreadable;
    }
    if (*formatNumber != formatVersion) {
        return UpdateFailure::unknownFormat;
    }
    UpdateManifest manifest;
    // Entries whose value is not a string, or not a valid version, are skipped without failing the
    // document.
    for (const auto& [key, value] : apps->items()) {
        if (!value.is_string()) {
            continue;
        }
        const auto& text = value.get_ref<const std::string&>();
        if (auto version = AppVersion::make(QString::fromStdString(text))) {
            manifest.versions.insert_or_assign(QString::fromStdString(key), std::move(*version));
        }
    }
    return manifest;
}

} // namespace vimble
