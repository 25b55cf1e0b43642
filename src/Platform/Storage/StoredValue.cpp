/*
 * Converts StoredValue trees to and from a tagged JSON text, in which every value is a one-member
 * object whose key names its kind. toJson and fromJson recurse over the variant. encodeStoredValue
 * and decodeStoredValue wrap them for a single value, and the map pair handles a top-level object
 * of keyed members. Parsing never throws: bad text comes back as a discarded value. A member that
 * fails to decode is either dropped or, when the caller asks, kept as raw JSON text so that
 * encodeStoredValues can write it back unchanged.
 */
#include "Platform/Storage/StoredValue.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vimble {
namespace {

using Json = nlohmann::json;

// Deeper nesting than this reads as damage; it also keeps the recursion below bounded.
constexpr int kMaxDepth = 64;

// The length is passed explicitly, so a NUL character inside the text survives the copy.
std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Writing has no depth check; only reading enforces kMaxDepth, so a deeply built value can write
// text that will not read back.
Json toJson(const StoredValue& value) {
    struct Visitor {
        Json operator()(bool v) const { return Json{{"bool", v}}; }
        Json operator()(qint64 v) const { return Json{{"int", static_cast<std::int64_t>(v)}}; }
        Json operator()(double v) const {
            // JSON has no NaN or infinity; spell them out instead of losing them to null.
            if (std::isnan(v)) {
                return Json{{"double", "nan"}};
            }
            if (std::isinf(v)) {
                return Json{{"double", v > 0 ? "inf" : "-inf"}};
            }
            return Json{{"double", v}};
        }
        Json operator()(const QString& v) const { return Json{{"string", utf8(v)}}; }
        Json operator()(const QByteArray& v) const {
            // Data goes out as standard base64, which fromJson decodes strictly.
            const QByteArray base64 = v.toBase64();
            return Json{{"data", std::string(base64.constData(), base64.size())}};
        }
        Json operator()(const StoredArray& v) const {
            Json items = Json::array();
            for (const StoredValue& item : v) {
                items.push_back(toJson(item));
            }
            return Json{{"array", std::move(items)}};
        }
        Json operator()(const StoredDictionary& v) const {
            Json members = Json::object();
            for (const auto& [key, item] : v) {
                members[utf8(key)] = toJson(item);
            }
            return Json{{"dict", std::move(members)}};
        }
    };
    return std::visit(Visitor{}, value.variant());
}

// Accepts only an object with exactly one member. An unknown kind, or a body of the wrong JSON
// type for its kind, gives none rather than a guess. depth is the caller's count, and anything
// nested past kMaxDepth fails.
std::optional<StoredValue> fromJson(const Json& json, int depth) {
    if (depth > kMaxDepth || !json.is_object() || json.size() != 1) {
        return std::nullopt;
    }
    const auto member = json.begin();
    const std::string& kind = member.key();
    const Json& body = member.value();
    if (kind == "bool" && body.is_boolean()) {
        return StoredValue(body.get<bool>());
    }
    if (kind == "int") {
        // The parser keeps non-negative literals as unsigned, so both forms are read. An unsigned
        // value above qint64's maximum, such as 9223372036854775808, fails instead of wrapping.
        if (body.is_number_integer() && !body.is_number_unsigned()) {
            return StoredValue(static_cast<qint64>(body.get<std::int64_t>()));
        }
        if (body.is_number_unsigned() &&
            body.get<std::uint64_t>() <=
                static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return StoredValue(static_cast<qint64>(body.get<std::uint64_t>()));
        }
        return std::nullopt;
    }
    if (kind == "double") {
        // An integer body such as {"double": 2} is accepted and reads as 2.0.
        if (body.is_number()) {
            return StoredValue(body.get<double>());
        }
        if (body.is_string()) {
            const auto& text = body.get_ref<const std::string&>();
            if (text == "nan") {
                return StoredValue(std::numeric_limits<double>::quiet_NaN());
            }
            if (text == "inf" || text == "-inf") {
                const double inf = std::numeric_limits<double>::infinity();
                return StoredValue(text == "inf" ? inf : -inf);
            }
        }
        return std::nullopt;
    }
    if (kind == "string" && body.is_string()) {
        return StoredValue(fromUtf8(body.get_ref<const std::string&>()));
    }
    if (kind == "data" && body.is_string()) {
        const auto& text = body.get_ref<const std::string&>();
        // With AbortOnBase64DecodingErrors, any character outside the base64 alphabet fails the
        // whole value instead of being skipped.
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray(text.data(), static_cast<qsizetype>(text.size())),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return std::nullopt;
        }
        return StoredValue(*decoded);
    }
    if (kind == "array" && body.is_array()) {
        StoredArray items;
        items.reserve(body.size());
        for (const Json& item : body) {
            auto value = fromJson(item, depth + 1);
            // One bad item fails the whole array, so a partly readable array never comes back
            // shortened. Dictionaries below follow the same rule.
            if (!value) {
                return std::nullopt;
            }
            items.push_back(std::move(*value));
        }
        return StoredValue(std::move(items));
    }
    if (kind == "dict" && body.is_object()) {
        StoredDictionary members;
        for (const auto& [key, item] : body.items()) {
            auto value = fromJson(item, depth + 1);
            if (!value) {
                return std::nullopt;
            }
            members.emplace(fromUtf8(key), std::move(*value));
        }
        return StoredValue(std::move(members));
    }
    return std::nullopt;
}

// Without recursion: the text may nest far deeper than the stack allows.
bool withinDepth(const Json& json) {
    std::vector<std::pair<const Json*, int>> pending{{&json, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        // A node is tested when it is popped, so any node deeper than kMaxDepth fails, even an
        // empty array or a plain number.
        if (depth > kMaxDepth) {
            return false;
        }
        if (node->is_structured()) {
            for (const Json& child : *node) {
                pending.emplace_back(&child, depth + 1);
            }
        }
    }
    return true;
}

QByteArray dump(const Json& json) {
    // Strings come from QString, so they are valid UTF-8; replace keeps dump from throwing anyway.
    const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

Json parse(const QByteArray& text) {
    // allow_exceptions is false, so malformed or empty text gives a discarded value. fromJson
    // rejects that value because it is not an object.
    return Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

} // namespace

QByteArray encodeStoredValue(const StoredValue& value) {
    return dump(toJson(value));
}

std::optional<StoredValue> decodeStoredValue(const QByteArray& json) {
    return fromJson(parse(json), 0);
}

// Kept texts go in only for keys that values lacks, and values are written after them. Example:
// values {a} with kept {a, b} writes a from values and b as kept. A kept text that no longer
// parses is dropped.
QByteArray encodeStoredValues(const StoredValues& values, const UndecodedMembers& kept) {
    Json members = Json::object();
    for (const auto& [key, text] : kept) {
        if (!values.contains(key)) {
            Json member = parse(text);
            if (!member.is_discarded()) {
                members[utf8(key)] = std::move(member);
            }
        }
    }
    for (const auto& [key, value] : values) {
        members[utf8(key)] = toJson(value);
    }
    return dump(members);
}

std::optional<StoredValues> decodeStoredValues(const QByteArray& json,
                                               UndecodedMembers* undecoded) {
    const Json parsed = parse(json);
    // An empty object gives an empty map, not none.
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    StoredValues values;
    for (const auto& [key, item] : parsed.items()) {
        // Members start at depth 1, one level inside the top-level object.
        if (auto value = fromJson(item, 1)) {
            values.emplace(fromUtf8(key), std::move(*value));
        } else if (undecoded != nullptr && withinDepth(item)) {
            // The map is not cleared. An entry left from an earlier call survives when its key is
            // absent here, and is replaced when the key fails again.
            undecoded->insert_or_assign(fromUtf8(key), dump(item));
        }
    }
    return values;
}

} // namespace vimble
