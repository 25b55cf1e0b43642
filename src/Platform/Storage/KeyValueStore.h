#pragma once

#include "Platform/Storage/StoredValue.h"

#include <QObject>
#include <QStringList>

namespace vimble {

// Why the store's contents changed from outside, numbered as the platform numbers them.
enum class KeyValueChangeReason : int {
    serverChange = 0,
    initialSync = 1,
    quotaViolation = 2,
    accountChange = 3,
};

[[nodiscard]] constexpr int reasonCode(KeyValueChangeReason reason) {
    return static_cast<int>(reason);
}

// One external-change notification. Both entries are optional, as in the platform's
// notification: a store always fills them, a fake may leave them out.
struct KeyValueStoreChange {
    std::optional<int> reason;
    std::optional<QStringList> changedKeys;
    friend bool operator==(const KeyValueStoreChange&, const KeyValueStoreChange&) = default;
};

// A key-value store shared by the user's machines. Values are held in memory and exchanged with
// the other machines in the background; what other machines change arrives as changedExternally
// on the main thread. Writes report nothing: a refused one is reported later, as a change with
// the quota reason.
class KeyValueStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual std::optional<StoredValue> object(const QString& key) const = 0;
    virtual void setObject(const QString& key, const StoredValue& value) = 0;
    virtual void removeObject(const QString& key) = 0;
    [[nodiscard]] virtual StoredValues dictionaryRepresentation() const = 0;
    // Asks for an exchange with the other machines soon; false when the store cannot.
    virtual bool synchronize() = 0;

    // The signed-in account's opaque identity, none when signed out. Equal tokens mean the same
    // account.
    [[nodiscard]] virtual std::optional<QByteArray> identityToken() const = 0;

    // None when the key holds nothing or something other than bytes.
    [[nodiscard]] std::optional<QByteArray> data(const QString& key) const {
        const auto value = object(key);
        return value ? value->toData() : std::nullopt;
    }
    void setData(const QString& key, const QByteArray& bytes) {
        setObject(key, StoredValue(bytes));
    }

signals:
    void changedExternally(const vimble::KeyValueStoreChange& change);
    void identityChanged();
};

} // namespace vimble

Q_DECLARE_METATYPE(vimble::KeyValueStoreChange)
