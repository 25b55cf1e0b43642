#pragma once

#include "OrlinPreferences/PreferenceAccountIdentity.h"
#include "OrlinPreferences/PreferenceStorage.h"
#include "OrlinPreferencesCore/PreferencePayload.h"
#include "OrlinPreferencesCore/PreferenceRecord.h"
#include "Platform/Storage/StoredKeys.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vimble {

class KeyValueStore;
class UserDefaults;

// Keeps a fixed set of preference keys in step between this machine's defaults and the store the
// user's machines share. Each key has one record on each side; reads come from the local record,
// a write makes a record one revision above every one known, and outside changes are merged key
// by key with one rule (higher revision, then greater writer, then a removal, then the greater
// payload, then the local record), so every machine ends on the same record whatever the order.
// Refusals are silent and leave both sides as they were. Main thread only.
class PreferenceSync final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using AccountProvider = std::function<PreferenceAccountIdentity()>;

    static inline const QString recordPrefix = storedKeys::syncRecordPrefix.key();
    static inline const QString writerKey = storedKeys::syncWriter.key();
    static inline const QString accountKey = storedKeys::syncAccount.key();
    static inline const QString accountTokenKey = storedKeys::syncAccountToken.key();
    static inline const QString accountMarkerKey = storedKeys::syncAccountMarker.key();

    // The application's sync: records in `defaults` and in `store`, the account taken from the
    // store's identity token. Both must outlive the sync.
    [[nodiscard]] static std::unique_ptr<PreferenceSync>
    create(UserDefaults& defaults, KeyValueStore& store, std::set<QString> keys);

    // Any two storages; no notifications are registered.
    PreferenceSync(std::shared_ptr<PreferenceStorage> local,
                   std::shared_ptr<PreferenceCloudStorage> cloud, std::set<QString> keys,
                   QString writerID, PreferenceAccountIdentity account,
                   AccountProvider accountProvider = {});
    ~PreferenceSync() override;

    // The local record's value, when it holds one of type T (bool, qint64, QString or JSON).
    template <class T>
    [[nodiscard]] std::optional<T> value(const QString& key) const {
        const auto payload = localPayload(key);
        return payload ? decodePreferencePayload<T>(*payload) : std::nullopt;
    }
    void set(const QString& key, bool value) { setPayload(key, encodePreferencePayload(value)); }
    void set(const QString& key, qint64 value) { setPayload(key, encodePreferencePayload(value)); }
    void set(const QString& key, const QString& value) {
        setPayload(key, encodePreferencePayload(value));
    }
    void set(const QString& key, const nlohmann::json& value);
    void remove(const QString& key);
    // Whether the local record is a removal made on some machine.
    [[nodiscard]] bool isRemoved(const QString& key) const;

    // Handlers run when a merge changed the key's local record; never for this machine's writes.
    QUuid addObserver(const QString& key, Handler handler);
    void removeObserver(const QUuid& id);

    [[nodiscard]] std::optional<PreferenceCloudIssue> issue() const { return m_issue; }
    [[nodiscard]] const QString& writerID() const { return m_writerID; }
    [[nodiscard]] const PreferenceAccountIdentity& account() const { return m_account; }
    [[nodiscard]] const std::set<QString>& keys() const { return m_keys; }

    // The identity of `token` as remembered in `defaults`: the same token keeps its marker, a new
    // token gets a new one. Tokens are compared as bytes and never interpreted.
    [[nodiscard]] static PreferenceAccountIdentity identity(const std::optional<QByteArray>& token,
                                                            UserDefaults& defaults);

    // The merge rule; pure.
    [[nodiscard]] static PreferenceRecord resolve(const PreferenceRecord& local,
                                                  const PreferenceRecord& cloud);
    [[nodiscard]] static std::optional<PreferenceRecord>
    loadRecord(const PreferenceStorage& storage, const QString& key);

    // Merges the keys whose storage keys are in `changed`; the empty set merges every key.
    void reconcile(const QSet<QString>& changed);

private:
    void start();
    void adoptAccount();
    bool checkAccount();
    void write(const QString& key, const std::optional<QByteArray>& payload);
    void setPayload(const QString& key, const QByteArray& payload);
    void removeLocalRecords();
    void notifyObservers(const QString& key);
    [[nodiscard]] std::optional<QByteArray> localPayload(const QString& key) const;
    [[nodiscard]] QString storageKey(const QString& key) const { return recordPrefix + key; }

    std::shared_ptr<PreferenceStorage> m_local;
    std::shared_ptr<PreferenceCloudStorage> m_cloud;
    std::set<QString> m_keys;
    QString m_writerID;
    PreferenceAccountIdentity m_account;
    AccountProvider m_accountProvider;
    std::vector<std::pair<QUuid, std::pair<QString, Handler>>> m_observers;
    std::optional<PreferenceCloudIssue> m_issue;
    // While a write runs, handlers of the merges it starts wait for its end, so that a store
    // reacting to them sees the value being written rather than the one it replaces.
    int m_writeDepth = 0;
    std::vector<QString> m_deferredNotifications;
};

} // namespace vimble
