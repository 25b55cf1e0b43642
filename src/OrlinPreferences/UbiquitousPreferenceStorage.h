#pragma once

#include "OrlinPreferences/PreferenceStorage.h"

#include <QObject>

namespace vimble {

class KeyValueStore;
struct KeyValueStoreChange;

// Records in the key-value store that the user's machines share. Each external-change
// notification sets the issue from its reason (an ordinary reason clears it) and then calls the
// handler, from the event loop, never inside the notification itself.
class UbiquitousPreferenceStorage final : public PreferenceCloudStorage {
public:
    // The store must outlive the storage.
    explicit UbiquitousPreferenceStorage(KeyValueStore& store);
    ~UbiquitousPreferenceStorage() override;

    [[nodiscard]] std::optional<QByteArray> data(const QString& key) const override;
    void set(const QString& key, const QByteArray& bytes) override;
    void removeObject(const QString& key) override;

    [[nodiscard]] const ExternalChangeHandler& onExternalChange() const override {
        return m_onExternalChange;
    }
    void setOnExternalChange(ExternalChangeHandler handler) override {
        m_onExternalChange = std::move(handler);
    }
    [[nodiscard]] std::optional<PreferenceCloudIssue> issue() const override { return m_issue; }
    void synchronize() override;

    [[nodiscard]] KeyValueStore& store() const { return m_store; }

    // Unknown reasons and a missing reason give no issue.
    [[nodiscard]] static std::optional<PreferenceCloudIssue>
    issueForReason(std::optional<int> reason);

private:
    void handleChange(const KeyValueStoreChange& change);

    ExternalChangeHandler m_onExternalChange;
    std::optional<PreferenceCloudIssue> m_issue;
    KeyValueStore& m_store;
    // Context of the notification registration and of the queued deliveries: destroying it
    // first drops both.
    QObject m_observer;
};

} // namespace vimble
