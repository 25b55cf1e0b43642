#pragma once

#include "OrlinPreferences/DefaultsPreferenceStorage.h"
#include "OrlinPreferences/PreferenceStorage.h"
#include "OrlinPreferences/PreferenceSync.h"
#include "Platform/Storage/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace vimble::test {

// The shared service: whatever was pushed last for a key.
struct CloudServer {
    std::map<QString, QByteArray> values;
};

// One machine's copy of the shared store. Writes stay in the copy until push(); pull() takes
// the service's values and tells the handler which keys changed, as the platform does.
class CloudReplica final : public PreferenceCloudStorage {
public:
    explicit CloudReplica(CloudServer& server)
        : m_server(server) {}

    [[nodiscard]] std::optional<QByteArray> data(const QString& key) const override {
        const auto found = m_values.find(key);
        return found == m_values.end() ? std::nullopt : std::optional(found->second);
    }
    void set(const QString& key, const QByteArray& bytes) override {
        m_values[key] = bytes;
        m_pending.insert(key);
    }
    void removeObject(const QString& key) override {
        m_values.erase(key);
        m_pending.insert(key);
    }
    [[nodiscard]] const ExternalChangeHandler& onExternalChange() const override {
        return m_handler;
    }
    void setOnExternalChange(ExternalChangeHandler handler) override {
        m_handler = std::move(handler);
    }
    [[nodiscard]] std::optional<PreferenceCloudIssue> issue() const override { return m_issue; }
    void synchronize() override {}

    // Returns whether anything was pushed.
    bool push() {
        for (const QString& key : m_pending) {
            if (const auto value = data(key)) {
                m_server.values[key] = *value;
            } else {
                m_server.values.erase(key);
            }
        }
        return !std::exchange(m_pending, {}).empty();
    }
    // Returns whether anything changed here.
    bool pull() {
        QSet<QString> changed;
        for (const auto& [key, value] : m_server.values) {
            if (data(key) != value) {
                m_values[key] = value;
                changed.insert(key);
            }
        }
        if (!changed.isEmpty()) {
            notify(changed, std::nullopt);
        }
        return !changed.isEmpty();
    }
    void notify(const QSet<QString>& keys, std::optional<PreferenceCloudIssue> issue) {
        m_issue = issue;
        if (m_handler) {
            m_handler(keys);
        }
    }

private:
    CloudServer& m_server;
    std::map<QString, QByteArray> m_values;
    std::set<QString> m_pending;
    ExternalChangeHandler m_handler;
    std::optional<PreferenceCloudIssue> m_issue;
};

// One machine: its own defaults, its copy of the shared store, and a sync over both whose
// account follows `token` as the application's does.
struct SyncMachine {
    SyncMachine(CloudServer& server, const QString& writer, std::set<QString> keys)
        : local(std::make_shared<DefaultsPreferenceStorage>(defaults))
        , cloud(std::make_shared<CloudReplica>(server)) {
        sync = std::make_unique<PreferenceSync>(
            local, cloud, std::move(keys), writer, PreferenceSync::identity(token, defaults),
            [this] { return PreferenceSync::identity(token, defaults); });
    }

    [[nodiscard]] std::optional<PreferenceRecord> localRecord(const QString& key) const {
        return PreferenceSync::loadRecord(*local, key);
    }
    [[nodiscard]] std::optional<PreferenceRecord> cloudRecord(const QString& key) const {
        return PreferenceSync::loadRecord(*cloud, key);
    }
    void putLocal(const QString& key, const PreferenceRecord& record) {
        local->set(PreferenceSync::recordPrefix + key, *encodePreferenceRecord(record));
    }

    std::optional<QByteArray> token = QByteArray("account-1");
    InMemoryUserDefaults defaults;
    std::shared_ptr<DefaultsPreferenceStorage> local;
    std::shared_ptr<CloudReplica> cloud;
    std::unique_ptr<PreferenceSync> sync;
};

// Exchanges with the service until both machines are quiet.
inline void settle(SyncMachine& a, SyncMachine& b) {
    for (int round = 0; round < 10; ++round) {
        bool busy = a.cloud->push();
        busy = b.cloud->push() || busy;
        busy = a.cloud->pull() || busy;
        busy = b.cloud->pull() || busy;
        if (!busy) {
            return;
        }
    }
    ADD_FAILURE() << "the machines did not settle";
}

} // namespace vimble::test
