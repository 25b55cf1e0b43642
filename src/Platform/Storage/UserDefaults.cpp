/*
 * Gives UserDefaults its typed readers, each built on the virtual object lookup, and checks
 * whether a domain name can serve as a file name.
 */
#include "Platform/Storage/UserDefaults.h"

namespace vimble {

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    const auto value = object(key);
    // A missing key and a value of another kind both give none, so callers cannot tell the two
    // apart. For example, an integer stored under the key reads as none from boolValue.
    return value ? value->toBool() : std::nullopt;
}

std::optional<qint64> UserDefaults::integer(const QString& key) const {
    const auto value = object(key);
    return value ? value->toInteger() : std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const {
    const auto value = object(key);
    return value ? value->toDouble() : std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const auto value = object(key);
    return value ? value->toString() : std::nullopt;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const auto value = object(key);
    return value ? value->toData() : std::nullopt;
}

std::optional<StoredArray> UserDefaults::array(const QString& key) const {
    const auto value = object(key);
    return value ? value->toArray() : std::nullopt;
}

std::optional<StoredDictionary> UserDefaults::dictionary(const QString& key) const {
    const auto value = object(key);
    return value ? value->toDictionary() : std::nullopt;
}

bool isValidDefaultsDomain(const QString& domain) {
    // Rejects an empty name, a name over 200 characters, and a leading dot. A name such as
    // "app.orlin.vimble" passes.
    if (domain.isEmpty() || domain.size() > 200 || domain.startsWith(QLatin1Char('.'))) {
        return false;
    }
    // Every character must be an ASCII letter or digit, '.', '-' or '_'. A name such as "a/b" or
    // one containing a space fails.
    for (QChar c : domain) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!plain) {
            return false;
        }
    }
    return true;
}

} // namespace vimble
