/*
 * Runs the merge between a local and a shared storage for a fixed key set. Construction adopts the
 * account, installs the shared storage's change handler, merges every key and asks for an
 * exchange. After that, reconcile runs on each outside change and, for the application's sync, on
 * each identity change, while write runs on each set or remove. Both pass checkAccount first,
 * which may clear local records, set the final accountChanged issue or note that no account is
 * available. Records are merged with resolve and written only to the side whose record differs.
 */
#include "OrlinPreferences/PreferenceSync.h"

#include "OrlinPreferences/DefaultsPreferenceStorage.h"
#include "OrlinPreferences/UbiquitousPreferenceStorage.h"
#include "Platform/Storage/KeyValueStore.h"
#include "Platform/Storage/UserDefaults.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace vimble {
namespace {

// Upper-case UUID text without braces, used both as a writer ID and as an account marker.
QString newUuidString() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Lexicographic order of unsigned bytes; a proper prefix comes first.
bool bytesLess(const QByteArray& a, const QByteArray& b) {
    // Compares the bytes as unsigned, so bytes from 0x80 up sort above ASCII whatever the
    // signedness of char; for example "a" < "ab".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

} // namespace

std::unique_ptr<PreferenceSync> PreferenceSync::create(UserDefaults& defaults, KeyValueStore& store,
                                                       std::set<QString> keys) {
    // The writer ID is written back to the defaults, so this machine writes under the same ID on
    // every launch and a new one is made only when none is stored.
    QString writer = defaults.string(writerKey).value_or(newUuidString());
    defaults.setString(writerKey, writer);
    auto local = std::make_shared<DefaultsPreferenceStorage>(defaults);
    auto cloud = std::make_shared<UbiquitousPreferenceStorage>(store);
    // The account known at start; the provider re-reads the token each time checkAccount runs, so
    // later sign-ins are noticed.
    PreferenceAccountIdentity account = identity(store.identityToken(), defaults);
    AccountProvider provider = [&defaults, &store] {
        return identity(store.identityToken(), defaults);
    };
    auto sync = std::make_unique<PreferenceSync>(std::move(local), std::move(cloud),
                                                 std::move(keys), std::move(writer),
                                                 std::move(account), std::move(provider));
    // A sign-in, sign-out or account switch re-checks the account and merges everything.
    QObject::connect(
        &store, &KeyValueStore::identityChanged, sync.get(),
        [raw = sync.get()] { raw->reconcile({}); }, Qt::QueuedConnection);
    return sync;
}

PreferenceSync::PreferenceSync(std::shared_ptr<PreferenceStorage> local,
                               std::shared_ptr<PreferenceCloudStorage> cloud,
                               std::set<QString> keys, QString writerID,
                               PreferenceAccountIdentity account, AccountProvider accountProvider)
    : m_local(std::move(local))
    , m_cloud(std::move(cloud))
    , m_keys(std::move(keys))
    , m_writerID(std::move(writerID))
    , m_account(std::move(account))
    , m_accountProvider(std::move(accountProvider)) {
    start();
}

PreferenceSync::~PreferenceSync() {
    // The cloud storage may outlive us when shared.
    m_cloud->setOnExternalChange({});
}

void PreferenceSync::start() {
    // Adoption comes before the first merge, so records left by another account are cleared before
    // they could be pushed to the shared store.
    adoptAccount();
    m_cloud->setOnExternalChange(
        [guard = QPointer<PreferenceSync>(this)](const QSet<QString>& changed) {
            if (guard) {
                guard->reconcile(changed);
            }
        });
    QSet<QString> all;
    for (const QString& key : m_keys) {
        all.insert(storageKey(key));
    }
    reconcile(all);
    m_cloud->synchronize();
}

PreferenceAccountIdentity PreferenceSync::identity(const std::optional<QByteArray>& token,
                                                   UserDefaults& defaults) {
    if (!token) {
        return PreferenceAccountIdentity::unavailable();
    }
    const auto storedToken = defaults.data(accountTokenKey);
    const auto storedMarker = defaults.data(accountMarkerKey);
    if (storedToken && storedMarker && *storedToken == *token) {
        return PreferenceAccountIdentity::account(*storedMarker);
    }
    // A different token replaces the remembered pair: with token A remembered as M, token B gets a
    // new marker and A's is forgotten, so a later return to A yields yet another marker and is
    // treated as a different account.
    const QByteArray marker = newUuidString().toUtf8();
    defaults.setData(accountTokenKey, *token);
    defaults.setData(accountMarkerKey, marker);
    return PreferenceAccountIdentity::account(marker);
}

void PreferenceSync::removeLocalRecords() {
    for (const QString& key : m_keys) {
        m_local->removeObject(storageKey(key));
    }
}

void PreferenceSync::adoptAccount() {
    if (m_account.isIsolated()) {
        return;
    }
    if (m_account.isUnavailable()) {
        // With no account, local records stay only when a stored marker ties them to some account,
        // for checkAccount to compare later; unmarked records are dropped.
        if (!m_local->data(accountKey)) {
            removeLocalRecords();
        }
        return;
    }
    // A missing marker compares unequal, so unmarked records are also cleared before this
    // account's marker is stored.
    if (m_local->data(accountKey) == m_account.marker()) {
        return;
    }
    removeLocalRecords();
    m_local->set(accountKey, m_account.marker());
}

bool PreferenceSync::checkAccount() {
    // accountChanged is final for this object: every later check fails here, and the issue resets
    // in this method and in reconcile come only after a passing check.
    if (m_issue == PreferenceCloudIssue::accountChanged) {
        return false;
    }
    const PreferenceAccountIdentity current = m_accountProvider ? m_accountProvider() : m_account;
    // Only a change to a different account identity is checked against the stored marker; the same
    // marker skips this step.
    if (current.isAccount() && !(m_account.isAccount() && m_account.marker() == current.marker())) {
        const auto stored = m_local->data(accountKey);
        if (!stored) {
            removeLocalRecords();
            m_local->set(accountKey, current.marker());
        } else if (*stored == current.marker()) {
            m_local->set(accountKey, current.marker());
        } else {
            // Records of another account are dropped, and m_account keeps the old identity.
            removeLocalRecords();
            m_issue = PreferenceCloudIssue::accountChanged;
            return false;
        }
    }
    m_account = current;
    // Returns false with m_account already updated; write still goes on with a local-only record
    // under this issue.
    if (m_account.isUnavailable()) {
        m_issue = PreferenceCloudIssue::accountUnavailable;
        return false;
    }
    if (m_issue == PreferenceCloudIssue::accountUnavailable) {
        m_issue.reset();
    }
    return true;
}

std::optional<PreferenceRecord> PreferenceSync::loadRecord(const PreferenceStorage& storage,
                                                           const QString& key) {
    const auto stored = storage.data(recordPrefix + key);
    if (!stored) {
        return std::nullopt;
    }
    auto record = decodePreferenceRecord(*stored);
    if (!record || !record->isValid()) {
        return std::nullopt;
    }
    return record;
}

PreferenceRecord PreferenceSync::resolve(const PreferenceRecord& local,
                                         const PreferenceRecord& cloud) {
    // Example: local revision 4 against cloud revision 6 gives the cloud record, whatever the
    // writers or payloads.
    if (local.revision != cloud.revision) {
        return local.revision > cloud.revision ? local : cloud;
    }
    if (local.writer != cloud.writer) {
        // Writers are ASCII UUID strings in practice; the normalised form keeps any other text
        // in one order on every machine.
        const QString l = local.writer.normalized(QString::NormalizationForm_C);
        const QString c = cloud.writer.normalized(QString::NormalizationForm_C);
        const auto lu = l.toUcs4();
        const auto cu = c.toUcs4();
        // True when the cloud writer sorts before the local one by code point, so the greater
        // writer wins.
        const bool localGreater =
            std::lexicographical_compare(cu.begin(), cu.end(), lu.begin(), lu.end());
        return localGreater ? local : cloud;
    }
    // With equal revision and writer a removal wins, and two removals give the local record.
    if (!local.payload) {
        return local;
    }
    if (!cloud.payload) {
        return cloud;
    }
    return bytesLess(*local.payload, *cloud.payload) ? cloud : local;
}

void PreferenceSync::write(const QString& key, const std::optional<QByteArray>& payload) {
    if (!m_keys.contains(key) || m_writerID.isEmpty()) {
        return;
    }
    // The counter and Finish hold back notifications from the merge below until this write is
    // done; Finish runs on every return path, refusals included.
    ++m_writeDepth;
    struct Finish {
        PreferenceSync& sync;
        ~Finish() {
            if (--sync.m_writeDepth == 0) {
                auto keys = std::exchange(sync.m_deferredNotifications, {});
                for (const QString& k : keys) {
                    sync.notifyObservers(k);
                }
            }
        }
    } finish{*this};

    // While no account is available, a full merge first lets a returning account be noticed, so
    // this write builds on the merged records.
    if (m_account.isUnavailable()) {
        reconcile({});
    }
    // A changed account refuses the write; an unavailable one lets it go on locally.
    if (!checkAccount() && m_issue != PreferenceCloudIssue::accountUnavailable) {
        return;
    }
    const QString storage = storageKey(key);
    std::optional<PreferenceRecord> cloud;
    if (m_issue != PreferenceCloudIssue::accountUnavailable) {
        cloud = loadRecord(*m_cloud, key);
        // A cloud value that cannot be read is neither overwritten nor outvoted.
        if (!cloud && m_cloud->data(storage)) {
            return;
        }
    }
    const auto local = loadRecord(*m_local, key);
    if (!local && m_local->data(storage)) {
        return;
    }
    // Example: local revision 3 and cloud revision 5 give base 5 and a new record at revision 6;
    // with neither present the first record has revision 1.
    std::uint64_t base = 0;
    if (local && cloud) {
        base = resolve(*local, *cloud).revision;
    } else if (local) {
        base = local->revision;
    } else if (cloud) {
        base = cloud->revision;
    }
    // At the top revision no higher one exists, so the write is refused rather than wrapping to 0.
    if (base == std::numeric_limits<std::uint64_t>::max()) {
        return;
    }
    const auto record = PreferenceRecord::make(base + 1, m_writerID, payload);
    if (!record.isValid()) {
        return;
    }
    const auto bytes = encodePreferenceRecord(record);
    if (!bytes) {
        return;
    }
    // The local side is written first and the shared side only when no issue is recorded; under a
    // quota or account issue the record waits locally for a later full merge.
    m_local->set(storage, *bytes);
    if (!m_issue) {
        m_cloud->set(storage, *bytes);
    }
}

void PreferenceSync::reconcile(const QSet<QString>& changed) {
    // After the account came back, and after the shared store refused data for lack of space,
    // local records may be ahead of the cloud on any key: merge them all.
    const bool mergeAll =
        m_account.isUnavailable() || m_issue == PreferenceCloudIssue::quotaExceeded;
    // mergeAll is read before this check because the check replaces m_account and clears the
    // unavailable issue.
    if (!checkAccount()) {
        return;
    }
    const auto cloudIssue = m_cloud->issue();
    // While the shared store reports no space or no account, nothing is merged, and the kept issue
    // makes writes stay local.
    if (cloudIssue == PreferenceCloudIssue::quotaExceeded ||
        cloudIssue == PreferenceCloudIssue::accountUnavailable) {
        m_issue = cloudIssue;
        return;
    }
    // An account change reported by the store is acted on here only without a provider or for an
    // isolated sync; otherwise checkAccount above already judged the identity.
    if (cloudIssue == PreferenceCloudIssue::accountChanged &&
        (!m_accountProvider || m_account.isIsolated())) {
        m_issue = PreferenceCloudIssue::accountChanged;
        removeLocalRecords();
        return;
    }
    m_issue.reset();
    for (const QString& key : m_keys) {
        const QString storage = storageKey(key);
        if (!mergeAll && !changed.isEmpty() && !changed.contains(storage)) {
            continue;
        }
        const auto local = loadRecord(*m_local, key);
        if (!local && m_local->data(storage)) {
            continue;
        }
        const auto cloud = loadRecord(*m_cloud, key);
        if (!cloud && m_cloud->data(storage)) {
            continue;
        }
        if (!local && !cloud) {
            continue;
        }
        const PreferenceRecord winner = local && cloud ? resolve(*local, *cloud)
                                        : local        ? *local
                                                       : *cloud;
        const auto bytes = encodePreferenceRecord(winner);
        if (!bytes) {
            continue;
        }
        // Each side is rewritten only when its record differs from the winner, so an already
        // merged key causes no writes and no notification.
        if (!cloud || !(*cloud == winner)) {
            m_cloud->set(storage, *bytes);
        }
        if (!local || !(*local == winner)) {
            m_local->set(storage, *bytes);
            // Inside a write the notification waits for Finish; otherwise observers run at once.
            if (m_writeDepth > 0) {
                m_deferredNotifications.push_back(key);
            } else {
                notifyObservers(key);
            }
        }
    }
}

void PreferenceSync::notifyObservers(const QString& key) {
    // Iterates over a copy, so a handler may add or remove observers without disturbing the loop.
    const auto observers = m_observers;
    for (const auto& [id, entry] : observers) {
        if (entry.first == key && entry.second) {
            entry.second();
        }
    }
}

void PreferenceSync::set(const QString& key, const nlohmann::json& value) {
    if (const auto payload = encodePreferencePayload(value)) {
        setPayload(key, *payload);
    }
}

void PreferenceSync::setPayload(const QString& key, const QByteArray& payload) {
    if (payload.size() > PreferenceRecord::maxPayloadBytes) {
        return;
    }
    write(key, payload);
}

void PreferenceSync::remove(const QString& key) {
    // A removal is a record without a payload, so it carries a revision and takes part in merges
    // like any other value.
    write(key, std::nullopt);
}

bool PreferenceSync::isRemoved(const QString& key) const {
    if (!m_keys.contains(key)) {
        return false;
    }
    const auto record = loadRecord(*m_local, key);
    return record && !record->payload;
}

std::optional<QByteArray> PreferenceSync::localPayload(const QString& key) const {
    if (!m_keys.contains(key)) {
        return std::nullopt;
    }
    const auto record = loadRecord(*m_local, key);
    return record ? record->payload : std::nullopt;
}

QUuid PreferenceSync::addObserver(const QString& key, Handler handler) {
    const QUuid id = QUuid::createUuid();
    m_observers.emplace_back(id, std::make_pair(key, std::move(handler)));
    return id;
}

void PreferenceSync::removeObserver(const QUuid& id) {
    std::erase_if(m_observers, [&](const auto& entry) { return entry.first == id; });
}

} // namespace vimble
