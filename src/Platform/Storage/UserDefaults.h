#pragma once

#include "Platform/Storage/StoredValue.h"

#include <QStringList>

namespace vimble {

// The application's preference domain and the suite that preview mode empties and uses.
inline constexpr char kAppDefaultsDomain[] = "app.orlin.vimble";
inline constexpr char kSnapshotDefaultsDomain[] = "app.orlin.vimble.snapshot";

// A user-defaults domain: typed values under string keys. Reads of a missing value, or of a value
// of another kind than asked for, give none; writes report nothing.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    [[nodiscard]] virtual QString domain() const = 0;
    [[nodiscard]] virtual std::optional<StoredValue> object(const QString& key) const = 0;
    virtual void setObject(const QString& key, const StoredValue& value) = 0;
    virtual void removeObject(const QString& key) = 0;
    [[nodiscard]] virtual StoredValues dictionaryRepresentation() const = 0;
    // Removes everything stored for the named domain (this one or another suite).
    virtual void removePersistentDomain(const QString& domain) = 0;

    [[nodiscard]] std::optional<bool> boolValue(const QString& key) const;
    [[nodiscard]] std::optional<qint64> integer(const QString& key) const;
    [[nodiscard]] std::optional<double> doubleValue(const QString& key) const;
    [[nodiscard]] std::optional<QString> string(const QString& key) const;
    [[nodiscard]] std::optional<QByteArray> data(const QString& key) const;
    [[nodiscard]] std::optional<StoredArray> array(const QString& key) const;
    [[nodiscard]] std::optional<StoredDictionary> dictionary(const QString& key) const;

    void setBool(const QString& key, bool value) { setObject(key, StoredValue(value)); }
    void setInteger(const QString& key, qint64 value) { setObject(key, StoredValue(value)); }
    void setDouble(const QString& key, double value) { setObject(key, StoredValue(value)); }
    void setString(const QString& key, const QString& value) { setObject(key, StoredValue(value)); }
    void setData(const QString& key, const QByteArray& value) {
        setObject(key, StoredValue(value));
    }
};

// A domain name usable as a file name: letters, digits, '.', '-' and '_', not starting with '.'.
[[nodiscard]] bool isValidDefaultsDomain(const QString& domain);

} // namespace vimble
