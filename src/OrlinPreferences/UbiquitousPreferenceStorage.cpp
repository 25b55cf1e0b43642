/*
 * Adapts the shared key-value store to PreferenceCloudStorage: reads and writes go straight to the
 * store, while each external-change signal is turned into an issue and a set of keys, then
 * delivered later from the event loop through a call queued on m_observer.
 */
#include "OrlinPreferences/UbiquitousPreferenceStorage.h"

#include "Platform/Storage/KeyValueStore.h"

#include <QMetaObject>

namespace vimble {

UbiquitousPreferenceStorage::UbiquitousPreferenceStorage(KeyValueStore& store)
    : m_store(store) {
    QObject::connect(&m_store, &KeyValueStore::changedExternally, &m_observer,
                     [this](const KeyValueStoreChange& change) { handleChange(change); });
}

UbiquitousPreferenceStorage::~UbiquitousPreferenceStorage() {
    QObject::disconnect(&m_store, nullptr, &m_observer, nullptr);
}

std::optional<QByteArray> UbiquitousPreferenceStorage::data(const QString& key) const {
    return m_store.data(key);
}

void UbiquitousPreferenceStorage::set(const QString& key, const QByteArray& bytes) {
    m_store.setData(key, bytes);
}

void UbiquitousPreferenceStorage::removeObject(const QString& key) {
    m_store.removeObject(key);
}

void UbiquitousPreferenceStorage::synchronize() {
    (void)m_store.synchronize();
}

std::optional<PreferenceCloudIssue>
UbiquitousPreferenceStorage::issueForReason(std::optional<int> reason) {
    // A missing reason never equals a code, so it falls through to no issue.
    if (reason == reasonCode(KeyValueChangeReason::quotaViolation)) {
        return PreferenceCloudIssue::quotaExceeded;
    }
    if (reason == reasonCode(KeyValueChangeReason::accountChange)) {
        return PreferenceCloudIssue::accountChanged;
    }
    return std::nullopt;
}

void UbiquitousPreferenceStorage::handleChange(const KeyValueStoreChange& change) {
    // A notification without a key list gives an empty set, which reconcile treats as a change to
    // every key.
    const QStringList keys = change.changedKeys.value_or(QStringList());
    QSet<QString> changed(keys.begin(), keys.end());
    const auto issue = issueForReason(change.reason);
    // Queued on the observer, so a delivery pending when the storage goes away is dropped.
    QMetaObject::invokeMethod(
        &m_observer,
        [this, issue, changed = std::move(changed)] {
            // Each delivery replaces the issue, so an ordinary change clears an earlier quota or
            // account issue.
            m_issue = issue;
            if (m_onExternalChange) {
                // A copy: the handler may replace itself.
                const auto handler = m_onExternalChange;
                handler(changed);
            }
        },
        Qt::QueuedConnection);
}

} // namespace vimble
