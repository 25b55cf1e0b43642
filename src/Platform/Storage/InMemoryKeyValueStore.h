#pragma once

#include "Platform/Storage/KeyValueStore.h"

namespace vimble {

// A key-value store for tests: plain in-memory values, plus calls that play the other machines'
// part (change values behind the store's back, send notifications, switch the account).
class InMemoryKeyValueStore final : public KeyValueStore {
    Q_OBJECT
public:
    explicit InMemoryKeyValueStore(QObject* parent = nullptr);

    [[nodiscard]] std::optional<StoredValue> object(const QString& key) const override;
    void setObject(const QString& key, const StoredValue& value) override;
    void removeObject(const QString& key) override;
    [[nodiscard]] StoredValues dictionaryRepresentation() const override { return m_values; }
    bool synchronize() override;
    [[nodiscard]] std::optional<QByteArray> identityToken() const override { return m_token; }

    // What another machine does: changes a value without any notification.
    void setExternally(const QString& key, const std::optional<StoredValue>& value);
    // Emits changedExternally at once with exactly the given entries.
    void postExternalChange(const KeyValueStoreChange& change);
    // Changes the identity token and emits identityChanged when it differs.
    void setIdentityToken(const std::optional<QByteArray>& token);

    [[nodiscard]] int synchronizeCount() const { return m_synchronizeCount; }
    // Keys written through setObject/removeObject, in order: lets tests see what was pushed.
    [[nodiscard]] const QStringList& writtenKeys() const { return m_writtenKeys; }

private:
    StoredValues m_values;
    std::optional<QByteArray> m_token = QByteArray("test-account");
    int m_synchronizeCount = 0;
    QStringList m_writtenKeys;
};

} // namespace vimble
