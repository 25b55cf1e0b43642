#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace vimble {

class StoredValue;
using StoredArray = std::vector<StoredValue>;
using StoredDictionary = std::map<QString, StoredValue>;

// One value of the user defaults or the key-value store. The kind is kept across processes: an
// integer written by one process reads back as an integer, never as a string or a double.
class StoredValue {
public:
    using Variant =
        std::variant<bool, qint64, double, QString, QByteArray, StoredArray, StoredDictionary>;

    StoredValue(bool value)
        : m_value(value) {}
    StoredValue(qint64 value)
        : m_value(value) {}
    StoredValue(int value)
        : m_value(qint64{value}) {}
    StoredValue(double value)
        : m_value(value) {}
    StoredValue(QString value)
        : m_value(std::move(value)) {}
    StoredValue(const char* value)
        : m_value(QString::fromUtf8(value)) {}
    StoredValue(QByteArray value)
        : m_value(std::move(value)) {}
    StoredValue(StoredArray value)
        : m_value(std::move(value)) {}
    StoredValue(StoredDictionary value)
        : m_value(std::move(value)) {}

    [[nodiscard]] const Variant& variant() const { return m_value; }

    // Each answers none when the value holds another kind.
    [[nodiscard]] std::optional<bool> toBool() const { return get<bool>(); }
    [[nodiscard]] std::optional<qint64> toInteger() const { return get<qint64>(); }
    [[nodiscard]] std::optional<double> toDouble() const { return get<double>(); }
    [[nodiscard]] std::optional<QString> toString() const { return get<QString>(); }
    [[nodiscard]] std::optional<QByteArray> toData() const { return get<QByteArray>(); }
    [[nodiscard]] std::optional<StoredArray> toArray() const { return get<StoredArray>(); }
    [[nodiscard]] std::optional<StoredDictionary> toDictionary() const {
        return get<StoredDictionary>();
    }

    friend bool operator==(const StoredValue&, const StoredValue&) = default;

private:
    template <class T>
    [[nodiscard]] std::optional<T> get() const {
        if (const T* value = std::get_if<T>(&m_value)) {
            return *value;
        }
        return std::nullopt;
    }

    Variant m_value;
};

using StoredValues = std::map<QString, StoredValue>;

// The stored JSON form. Every value is a one-member object naming its kind ({"int": 5},
// {"data": "<base64>"}), so that kinds survive where bare JSON would blur them.
[[nodiscard]] QByteArray encodeStoredValue(const StoredValue& value);
[[nodiscard]] std::optional<StoredValue> decodeStoredValue(const QByteArray& json);
// The JSON text of members that did not decode, by key: kept so that a writer that changes other
// keys does not lose them.
using UndecodedMembers = std::map<QString, QByteArray>;

// With kept, the members of kept whose keys values does not hold are written as they were.
[[nodiscard]] QByteArray encodeStoredValues(const StoredValues& values,
                                            const UndecodedMembers& kept = {});
// None when the text is not a JSON object. A member that does not decode (a kind this version
// does not know, an integer beyond 64 bits) is left out, and put into undecoded when given.
[[nodiscard]] std::optional<StoredValues> decodeStoredValues(const QByteArray& json,
                                                             UndecodedMembers* undecoded = nullptr);

} // namespace vimble
