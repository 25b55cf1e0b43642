/*
 * Converts a preference record to and from its stored JSON text, and checks a record against fixed
 * limits. Encoding writes the version, revision and writer, plus the payload as Base64 when there
 * is one. Decoding caps the input size, parses without exceptions and reads each member by its
 * exact JSON type. It then runs the payload through decodeStrictBase64, whose lookup table is
 * built at compile time. isValid is separate from decoding, so callers decode first and check
 * afterwards.
 */
#include "OrlinPreferencesCore/PreferenceRecord.h"

#include <nlohmann/json.hpp>

#include <array>
#include <limits>

namespace vimble {
namespace {

using Json = nlohmann::json;

// Both markers are negative, so they can never be mistaken for a sextet index from 0 to 63.
constexpr int kInvalid = -1;
constexpr int kPad = -2;

// Maps every byte value: each alphabet character maps to its position, '=' to kPad and all others
// to kInvalid, so one lookup classifies a character.
constexpr std::array<int, 256> makeBase64Table() {
    std::array<int, 256> table{};
    for (int& entry : table) {
        entry = kInvalid;
    }
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    table['='] = kPad;
    return table;
}

constexpr std::array<int, 256> kBase64Table = makeBase64Table();

} // namespace

// Revision 0 is invalid. The writer is measured in UTF-8 bytes, not characters: 64 two-byte
// characters make exactly 128 and pass. A removal record has no payload and skips the size check.
bool PreferenceRecord::isValid() const {
    return version == currentVersion && revision >= 1 && !writer.isEmpty() &&
           writer.toUtf8().size() <= maxWriterBytes &&
           (!payload || payload->size() <= maxPayloadBytes);
}

std::optional<QByteArray> decodeStrictBase64(const QByteArray& text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    QByteArray out;
    // Four characters carry at most three bytes, so 8 characters reserve 6; padding only shortens
    // the result.
    out.reserve(text.size() / 4 * 3);
    for (qsizetype group = 0; group < text.size(); group += 4) {
        std::array<int, 4> sextets{};
        int padding = 0;
        for (int i = 0; i < 4; ++i) {
            // The unsigned cast keeps bytes above 127 at indices 128 to 255 instead of negative
            // ones.
            const int value = kBase64Table[static_cast<unsigned char>(text[group + i])];
            if (value == kInvalid) {
                return std::nullopt;
            }
            if (value == kPad) {
                ++padding;
                sextets[i] = 0;
            } else if (padding > 0) {
                return std::nullopt; // data after padding
            } else {
                sextets[i] = value;
            }
        }
        // Padding only at the very end, and at most two characters of it.
        if (padding > 2 || (padding > 0 && group + 4 != text.size())) {
            return std::nullopt;
        }
        // For example, "QQ==" gives sextets 16, 16, 0, 0 and bits 0x410000; with two pads only the
        // first byte, 0x41, is appended.
        const std::uint32_t bits = (std::uint32_t(sextets[0]) << 18) |
                                   (std::uint32_t(sextets[1]) << 12) |
                                   (std::uint32_t(sextets[2]) << 6) | std::uint32_t(sextets[3]);
        out.append(static_cast<char>((bits >> 16) & 0xFF));
        if (padding < 2) {
            out.append(static_cast<char>((bits >> 8) & 0xFF));
        }
        if (padding < 1) {
            out.append(static_cast<char>(bits & 0xFF));
        }
    }
    return out;
}

std::optional<QByteArray> encodePreferenceRecord(const PreferenceRecord& record) {
    Json object = Json::object();
    // Object keys come out in sorted order, which gives the member order of the stored form.
    object["version"] = record.version;
    object["revision"] = record.revision;
    object["writer"] = record.writer.toStdString();
    if (record.payload) {
        object["payload"] = record.payload->toBase64().toStdString();
    }
    try {
        // dump throws when a string member is not valid UTF-8; that case returns none instead.
        const std::string text = object.dump();
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::optional<PreferenceRecord> decodePreferenceRecord(const QByteArray& stored) {
    // The size cap runs before parsing, so an oversized value costs no parse.
    if (stored.size() > PreferenceRecord::maxStoredBytes) {
        return std::nullopt;
    }
    // With exceptions off, malformed text yields a discarded value instead of throwing.
    const Json json = Json::parse(stored.begin(), stored.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    const auto version = json.find("version");
    const auto revision = json.find("revision");
    const auto writer = json.find("writer");
    if (version == json.end() || revision == json.end() || writer == json.end()) {
        return std::nullopt;
    }
    // Integers only, read exactly: a fraction or an exponent is a float to the parser and is
    // refused, never rounded.
    PreferenceRecord record;
    // A non-negative integer is stored as unsigned and must still fit in int64. A negative one is
    // read directly. isValid later demands the current version.
    if (version->is_number_integer() && version->is_number_unsigned()) {
        const auto value = version->get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        record.version = static_cast<std::int64_t>(value);
    } else if (version->is_number_integer()) {
        record.version = version->get<std::int64_t>();
    } else {
        return std::nullopt;
    }
    // Only a non-negative integer passes, so a negative or fractional revision is refused.
    if (!revision->is_number_unsigned()) {
        return std::nullopt;
    }
    record.revision = revision->get<std::uint64_t>();
    if (!writer->is_string()) {
        return std::nullopt;
    }
    record.writer = QString::fromStdString(writer->get<std::string>());
    // A missing payload and an explicit null both leave a removal record.
    if (const auto payload = json.find("payload"); payload != json.end() && !payload->is_null()) {
        if (!payload->is_string()) {
            return std::nullopt;
        }
        const auto& text = payload->get_ref<const std::string&>();
        auto bytes =
            decodeStrictBase64(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
        if (!bytes) {
            return std::nullopt;
        }
        record.payload = std::move(*bytes);
    }
    return record;
}

} // namespace vimble
