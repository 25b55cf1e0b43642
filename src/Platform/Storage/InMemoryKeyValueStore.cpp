/*
 * Backs the test store with one map. setObject and removeObject change it and log the key, while
 * setExternally changes it without a log entry or signal, so a test can tell the app's own writes
 * from another machine's. Signals go out only from postExternalChange and setIdentityToken.
 */
#include "Platform/Storage/InMemoryKeyValueStore.h"

namespace vimble {

InMemoryKeyValueStore::InMemoryKeyValueStore(QObject* parent)
    : KeyValueStore(parent) {}

std::optional<StoredValue> InMemoryKeyValueStore::object(const QString& key) const {
    const auto found = m_values.find(key);
    return found == m_values.end() ? std::nullopt : std::optional(found->second);
}

void InMemoryKeyValueStore::setObject(const QString& key, const StoredValue& value) {
    m_values.insert_or_assign(key, value);
    // Appended on every call, repeats included, so writtenKeys keeps the full order of writes.
    m_writtenKeys.append(key);
}

void InMemoryKeyValueStore::removeObject(const QString& key) {
    m_values.erase(key);
    // A key that held nothing is still recorded.
    m_writtenKeys.append(key);
}

bool InMemoryKeyValueStore::synchronize() {
    ++m_synchronizeCount;
    return true;
}

void InMemoryKeyValueStore::setExternally(const QString& key,
                                          const std::optional<StoredValue>& value) {
    if (value) {
        m_values.insert_or_assign(key, *value);
    } else {
        m_values.erase(key);
    }
}

void InMemoryKeyValueStore::postExternalChange(const KeyValueStoreChange& change) {
    emit changedExternally(change);
}

void InMemoryKeyValueStore::setIdentityToken(const std::optional<QByteArray>& token) {
    // Equal tokens emit nothing; going from none to a token, or back, is a change.
    if (token != m_token) {
        m_token = token;
        emit identityChanged();
    }
}

} // namespace vimble
