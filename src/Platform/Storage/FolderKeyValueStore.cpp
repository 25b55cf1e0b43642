/*
 * Keeps a key-value store as a folder of one-file-per-key JSON records that other machines write
 * as well. The folder's account file names a subfolder under "accounts" holding this account's
 * records; with no valid id the store is signed out and keeps values in memory only. m_entries
 * caches each value with its byte cost, and m_files remembers each record file's stamp and key.
 * Writes update both; rescan, run by the watcher after a short delay, by a periodic timer or by
 * synchronize, compares stamps to pick up other writers and emits changedExternally. The byte and
 * key quotas apply on load, on write and on rescan.
 */
#include "Platform/Storage/FolderKeyValueStore.h"

#include <QCryptographicHash>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <set>

#include <sys/stat.h>

namespace vimble {
namespace {

constexpr char kAccountFile[] = "account";
constexpr char kAccountsFolder[] = "accounts";
// The cap on reading the account file, which only needs to hold an id of at most 128 characters.
constexpr qint64 kMaxAccountFileBytes = 4096;
// A key's file holds its entry with a little JSON around it (braces, quotes, escapes in the
// key): a file longer than the entry allowed by this much more cannot hold an entry that fits.
constexpr qint64 kKeyFileOverheadBytes = 1024;
// An encoded name longer than this, counting its one-letter prefix, switches to the hashed form in
// fileNameForKey.
constexpr int kMaxEncodedNameLength = 200;
// Delay between a watcher event and the rescan; since the single-shot timer restarts on each
// event, a burst of events gives one rescan.
constexpr int kSoonMs = 30;

// The id names a folder, and it comes from a file that other machines write.
bool isValidAccountId(const QString& id) {
    // Only ASCII letters, digits, '-' and '_', up to 128 characters, so an id can hold no '/' and
    // can never be "." or "..", and thus never leaves the accounts folder.
    if (id.isEmpty() || id.size() > 128) {
        return false;
    }
    for (QChar c : id) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!plain) {
            return false;
        }
    }
    return true;
}

// The cost counted against the byte quota: the key's UTF-8 bytes plus its encoded value, without
// the JSON around them. Example: key "ab" with a value that encodes to 5 bytes costs 7.
qint64 entryBytes(const QString& key, const StoredValue& value) {
    return key.toUtf8().size() + encodeStoredValue(value).size();
}

std::optional<qint64> positiveFromEnvironment(const char* name) {
    // An unset, non-numeric, zero or negative variable gives none, so the default in Options
    // stays.
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && value > 0 ? std::optional(value) : std::nullopt;
}

} // namespace

// VIMBLE_SYNC_DIR replaces the folder; the key quota is clamped to 2^30 so the conversion to int
// cannot overflow.
FolderKeyValueStore::Options FolderKeyValueStore::Options::fromEnvironment() {
    Options options;
    options.folder = qEnvironmentVariable("VIMBLE_SYNC_DIR");
    if (options.folder.isEmpty()) {
        options.folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/" VIMBLE_APP_ID "/sync");
    }
    if (const auto bytes = positiveFromEnvironment("VIMBLE_SYNC_QUOTA_BYTES")) {
        options.quotaBytes = *bytes;
    }
    if (const auto keys = positiveFromEnvironment("VIMBLE_SYNC_QUOTA_KEYS")) {
        options.quotaKeys = static_cast<int>(std::min<qint64>(*keys, 1 << 30));
    }
    return options;
}

// The order matters: the folder (and, on first creation, an account) exists before the id is read,
// the id is known before the account is loaded, and both before watchFolders, which watches the
// account's own folder only when there is an id.
FolderKeyValueStore::FolderKeyValueStore(Options options, QObject* parent)
    : KeyValueStore(parent)
    , m_options(std::move(options)) {
    qRegisterMetaType<KeyValueStoreChange>();
    createFolderIfMissing();
    m_accountId = readAccountId();
    loadAccount();
    watchFolders();

    // Watcher events only restart the short timer, so a rescan runs from the event loop after the
    // events settle; the periodic timer rescans even when no event arrives.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { m_soonTimer.start(); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_soonTimer.start(); });
    m_soonTimer.setSingleShot(true);
    m_soonTimer.setInterval(kSoonMs);
    connect(&m_soonTimer, &QTimer::timeout, this, &FolderKeyValueStore::rescan);
    m_rescanTimer.setInterval(m_options.rescanIntervalMs);
    connect(&m_rescanTimer, &QTimer::timeout, this, &FolderKeyValueStore::rescan);
    m_rescanTimer.start();
}

// Example: key "a" is the byte 0x61, "YQ" in base64url without padding, so its file is "kYQ". A
// key whose encoding plus the prefix passes 200 characters becomes "h" and 64 hex digits of
// SHA-256; the two prefixes keep the kinds apart, and base64url never yields '/'.
QString FolderKeyValueStore::fileNameForKey(const QString& key) {
    const QByteArray utf8 = key.toUtf8();
    const QByteArray encoded =
        utf8.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (encoded.size() + 1 <= kMaxEncodedNameLength) {
        return QLatin1Char('k') + QString::fromLatin1(encoded);
    }
    // Too long for a file name: a digest still gives one name per key; the key is in the file.
    return QLatin1Char('h') +
           QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex());
}

// Only the machine that makes the folder makes an account: a folder without one is signed out.
// The folder is made complete under a temporary name and renamed into place, so that a machine
// starting at the same moment never sees it without its account; the loser of that race joins
// the winner's folder.
void FolderKeyValueStore::createFolderIfMissing() {
    const QString folder = m_options.folder;
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    // A path with no slash, or one ending in a slash, gives no parent and name to split, and
    // nothing is made.
    if (slash < 0 || slash + 1 == folder.size()) {
        return;
    }
    const storage::UniqueFd parent =
        storage::openDirectoryPath(slash == 0 ? QStringLiteral("/") : folder.left(slash), true);
    const QString name = folder.mid(slash + 1);
    struct stat existing {};
    // Anything already at the name, or a stat failure other than ENOENT, means this machine does
    // not create the folder.
    if (!parent.isValid() ||
        ::fstatat(parent.get(), files::encodedPath(name).constData(), &existing, 0) == 0 ||
        errno != ENOENT) {
        return;
    }
    const QString temporary =
        QStringLiteral(".%1.new-%2").arg(name, QUuid::createUuid().toString(QUuid::Id128));
    // The account id is a fresh UUID; the temporary name carries another, so two starters never
    // build in the same place.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool complete = false;
    {
        const storage::UniqueFd root = storage::openDirectory(parent.get(), temporary, true);
        const storage::UniqueFd accounts =
            storage::openDirectory(root.get(), QString::fromLatin1(kAccountsFolder), true);
        const storage::UniqueFd own = storage::openDirectory(accounts.get(), id, true);
        // The folder is complete only when the account's own folder exists and the account file
        // was created exclusively in the root.
        complete = own.isValid() && storage::createFileExclusively(
                                        root.get(), QString::fromLatin1(kAccountFile), id.toUtf8());
    }
    // EIO stands for "not complete", which skips both renames and leads to the cleanup below.
    int error = !complete ? EIO
                          : files::renameExclusive(parent.get(), files::encodedPath(temporary),
                                                   parent.get(), files::encodedPath(name))
                                .value();
    // Without an exclusive rename, folders cannot take the link fallback; a plain rename still
    // never replaces a folder that holds anything.
    if (complete && error != 0 && error != EEXIST && error != ENOTEMPTY) {
        error = ::renameat(parent.get(), files::encodedPath(temporary).constData(), parent.get(),
                           files::encodedPath(name).constData()) == 0
                    ? 0
                    : errno;
    }
    if (error == 0) {
        // Syncing the parent directory makes the rename durable.
        files::syncDescriptor(parent.get());
        return;
    }
    // Lost the race (or could not finish): take away what was made.
    storage::removeTree(parent.get(), temporary);
}

// Read from disk on each call; a missing folder, a file that cannot be read or is over the cap,
// and an invalid id all mean signed out. Trimming lets a trailing newline through.
std::optional<QString> FolderKeyValueStore::readAccountId() const {
    const storage::UniqueFd root = storage::openDirectoryPath(m_options.folder, false);
    if (!root.isValid()) {
        return std::nullopt;
    }
    const auto read =
        storage::readFile(root.get(), QString::fromLatin1(kAccountFile), kMaxAccountFileBytes);
    if (!read) {
        return std::nullopt;
    }
    const QString id = QString::fromUtf8(read.value()).trimmed();
    return isValidAccountId(id) ? std::optional(id) : std::nullopt;
}

// With create, the accounts folder and the account's folder are made if missing; the root folder
// never is.
storage::UniqueFd FolderKeyValueStore::openAccountDirectory(bool create) const {
    if (!m_accountId) {
        return {};
    }
    const storage::UniqueFd root = storage::openDirectoryPath(m_options.folder, false);
    const storage::UniqueFd accounts =
        storage::openDirectory(root.get(), QString::fromLatin1(kAccountsFolder), create);
    return storage::openDirectory(accounts.get(), *m_accountId, create);
}

void FolderKeyValueStore::loadAccount() {
    // Both maps are rebuilt from scratch, since rescan calls this after an account switch.
    m_entries.clear();
    m_files.clear();
    const storage::UniqueFd dir = openAccountDirectory(false);
    if (!dir.isValid()) {
        return;
    }
    // In name order, so that what fits is the same on every start.
    QStringList names = storage::listDirectory(dir.get());
    names.sort();
    qint64 used = 0;
    for (const QString& name : names) {
        const auto stamp = storage::stampOf(dir.get(), name);
        if (!stamp) {
            continue;
        }
        // Every file with a stamp is recorded, even one skipped for quota or damage, so rescan
        // does not read it again until its stamp changes.
        KnownFile& file = m_files[name];
        file.stamp = *stamp;
        // The quota applies while reading: a record that cannot fit is not read at all.
        if (static_cast<qint64>(m_entries.size()) >= m_options.quotaKeys ||
            used >= m_options.quotaBytes) {
            continue;
        }
        // Example: with a quota of 1000 bytes and 900 used, the read is capped at 100 + 1024 =
        // 1124 bytes.
        const auto read =
            storage::readFile(dir.get(), name, m_options.quotaBytes - used + kKeyFileOverheadBytes);
        if (!read) {
            continue;
        }
        const auto decoded = decodeStoredValues(read.value());
        // A record must hold exactly one key whose own file name is this one; a record under any
        // other name is ignored.
        if (!decoded || decoded->size() != 1 || fileNameForKey(decoded->begin()->first) != name) {
            continue;
        }
        const auto& [key, value] = *decoded->begin();
        // The key is noted before the quota test, so a later removal of the file maps back to it.
        file.key = key;
        const qint64 bytes = entryBytes(key, value);
        if (used + bytes > m_options.quotaBytes) {
            continue;
        }
        m_entries.insert_or_assign(key, Entry{value, bytes});
        used += bytes;
    }
}

void FolderKeyValueStore::watchFolders() {
    // Watches the root, the account file, the accounts folder and, when signed in, the account's
    // own folder; each rescan calls this again, so paths that appeared are added and paths that
    // vanished or became links are dropped.
    QStringList wanted{m_options.folder,
                       m_options.folder + QLatin1Char('/') + QLatin1String(kAccountFile),
                       m_options.folder + QLatin1Char('/') + QLatin1String(kAccountsFolder)};
    if (m_accountId) {
        wanted.append(wanted.last() + QLatin1Char('/') + *m_accountId);
    }
    QStringList existing;
    for (const QString& path : wanted) {
        // The folder itself may be a link (into a file-sync tool's folder); nothing in it may.
        struct stat info {};
        const bool found = path == m_options.folder
                               ? ::stat(files::encodedPath(path).constData(), &info) == 0
                               : ::lstat(files::encodedPath(path).constData(), &info) == 0;
        if (found && !S_ISLNK(info.st_mode)) {
            existing.append(path);
        }
    }
    // Comparing with what is already watched limits addPath and removePath to the paths that
    // changed.
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    for (const QString& path : watched) {
        if (!existing.contains(path)) {
            m_watcher.removePath(path);
        }
    }
    for (const QString& path : existing) {
        if (!watched.contains(path)) {
            m_watcher.addPath(path);
        }
    }
}

std::optional<StoredValue> FolderKeyValueStore::object(const QString& key) const {
    // Served from memory only; changes on disk arrive through rescan.
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? std::nullopt : std::optional(found->second.value);
}

StoredValues FolderKeyValueStore::dictionaryRepresentation() const {
    StoredValues values;
    for (const auto& [key, entry] : m_entries) {
        values.emplace(key, entry.value);
    }
    return values;
}

qint64 FolderKeyValueStore::usedBytes() const {
    // Summed on each call from the costs stored in the entries.
    qint64 total = 0;
    for (const auto& [key, entry] : m_entries) {
        total += entry.bytes;
    }
    return total;
}

void FolderKeyValueStore::setObject(const QString& key, const StoredValue& value) {
    // Empty keys are ignored. The new cost replaces the old one in the total. Example: quota 100
    // with 90 used: replacing a 10-byte entry with a 15-byte one gives 95 and is stored, while a
    // new 15-byte key gives 105 and is refused with a quotaViolation change.
    if (key.isEmpty()) {
        return;
    }
    const qint64 bytes = entryBytes(key, value);
    const auto existing = m_entries.find(key);
    const bool added = existing == m_entries.end();
    const qint64 total = usedBytes() - (added ? 0 : existing->second.bytes) + bytes;
    const auto keys = static_cast<qint64>(m_entries.size()) + (added ? 1 : 0);
    if (total > m_options.quotaBytes || keys > m_options.quotaKeys) {
        postChange(KeyValueChangeReason::quotaViolation, {key});
        return;
    }
    m_entries.insert_or_assign(key, Entry{value, bytes});
    const storage::UniqueFd dir = openAccountDirectory(true);
    if (!dir.isValid()) {
        return; // signed out: the value lives in memory only
    }
    const QString name = fileNameForKey(key);
    StoredValues single;
    single.emplace(key, value);
    if (const auto stamp =
            storage::writeFileAtomically(dir.get(), name, encodeStoredValues(single))) {
        // Recording the stamp of this write lets rescan skip the file instead of taking it for
        // another machine's change.
        m_files.insert_or_assign(name, KnownFile{*stamp, key});
    }
}

void FolderKeyValueStore::removeObject(const QString& key) {
    // A key that memory does not hold returns without touching the disk.
    if (m_entries.erase(key) == 0) {
        return;
    }
    const storage::UniqueFd dir = openAccountDirectory(false);
    if (dir.isValid()) {
        const QString name = fileNameForKey(key);
        storage::removeFile(dir.get(), name);
        m_files.erase(name);
    }
}

bool FolderKeyValueStore::synchronize() {
    // Only schedules a rescan soon; it always reports true.
    m_soonTimer.start();
    return true;
}

std::optional<QByteArray> FolderKeyValueStore::identityToken() const {
    // The account id's UTF-8 bytes, none when signed out; rescan emits identityChanged when the id
    // changes.
    return m_accountId ? std::optional(m_accountId->toUtf8()) : std::nullopt;
}

void FolderKeyValueStore::postChange(KeyValueChangeReason reason, QStringList keys) {
    // Delivered from the event loop, as the platform's store does, never inside the caller.
    QMetaObject::invokeMethod(
        this,
        [this, reason, keys = std::move(keys)] {
            emit changedExternally(KeyValueStoreChange{reasonCode(reason), keys});
        },
        Qt::QueuedConnection);
}

void FolderKeyValueStore::rescan() {
    // On an account change everything is reloaded and each key that differs, appeared or went is
    // reported, followed by identityChanged; otherwise only files whose stamp differs from m_files
    // are read, in name order.
    const auto accountId = readAccountId();
    if (accountId != m_accountId) {
        const StoredValues before = dictionaryRepresentation();
        m_accountId = accountId;
        loadAccount();
        watchFolders();
        const StoredValues after = dictionaryRepresentation();
        std::set<QString> keys;
        for (const auto& [key, value] : before) {
            const auto found = after.find(key);
            // A key present in both with an equal value is left out of the report.
            if (found == after.end() || !(found->second == value)) {
                keys.insert(key);
            }
        }
        for (const auto& [key, value] : after) {
            if (!before.contains(key)) {
                keys.insert(key);
            }
        }
        emit changedExternally(KeyValueStoreChange{reasonCode(KeyValueChangeReason::accountChange),
                                                   QStringList(keys.begin(), keys.end())});
        emit identityChanged();
        return;
    }
    watchFolders();
    const storage::UniqueFd dir = openAccountDirectory(false);
    if (!dir.isValid()) {
        return;
    }
    std::set<QString> changed;
    std::set<QString> present;
    QStringList names = storage::listDirectory(dir.get());
    names.sort();
    // used starts at the current total and follows each change, so later files in this pass see
    // the room that is left.
    qint64 used = usedBytes();
    for (const QString& name : names) {
        const auto stamp = storage::stampOf(dir.get(), name);
        if (!stamp) {
            continue;
        }
        present.insert(name);
        const auto known = m_files.find(name);
        // A file whose stamp matches the one recorded is not read again.
        if (known != m_files.end() && known->second.stamp == *stamp) {
            continue;
        }
        // A damaged replacement still stands for the key it held, so that its removal later
        // removes the key.
        KnownFile file{*stamp, known != m_files.end() ? known->second.key : std::nullopt};
        // What the key holds now is given back if it is replaced, so that a new value of the
        // same key may use its share; the quota applies while reading.
        const auto held = file.key ? m_entries.find(*file.key) : m_entries.end();
        // Example: with a quota of 1000, 950 used and the file's old key holding 100, room is 150
        // and the read is capped at 1174 bytes.
        const qint64 room =
            m_options.quotaBytes - used + (held != m_entries.end() ? held->second.bytes : 0);
        const bool keyRoom =
            held != m_entries.end() || static_cast<qint64>(m_entries.size()) < m_options.quotaKeys;
        // When there is no key slot for a new key, the file is not read and counts as too large.
        const auto read = keyRoom ? storage::readFile(dir.get(), name, room + kKeyFileOverheadBytes)
                                  : storage::ReadResult(storage::ReadError::tooLarge);
        const auto decoded = read ? decodeStoredValues(read.value()) : std::nullopt;
        if (decoded && decoded->size() == 1 && fileNameForKey(decoded->begin()->first) == name) {
            const auto& [key, value] = *decoded->begin();
            file.key = key;
            const auto current = m_entries.find(key);
            const qint64 bytes = entryBytes(key, value);
            const qint64 freed = current != m_entries.end() ? current->second.bytes : 0;
            const bool fits = used - freed + bytes <= m_options.quotaBytes &&
                              (current != m_entries.end() ||
                               static_cast<qint64>(m_entries.size()) < m_options.quotaKeys);
            // A value equal to the one in memory is neither stored again nor reported.
            if (fits && (current == m_entries.end() || !(current->second.value == value))) {
                m_entries.insert_or_assign(key, Entry{value, bytes});
                used += bytes - freed;
                changed.insert(key);
            }
        }
        // A damaged file keeps what memory holds until a valid one replaces it or it goes.
        m_files.insert_or_assign(name, std::move(file));
    }
    // A known file that is no longer listed was removed by another writer; its key leaves memory
    // and is reported.
    for (auto it = m_files.begin(); it != m_files.end();) {
        if (present.contains(it->first)) {
            ++it;
            continue;
        }
        if (it->second.key && m_entries.erase(*it->second.key) > 0) {
            changed.insert(*it->second.key);
        }
        it = m_files.erase(it);
    }
    // Nothing is emitted when no value changed.
    if (!changed.empty()) {
        emit changedExternally(KeyValueStoreChange{reasonCode(KeyValueChangeReason::serverChange),
                                                   QStringList(changed.begin(), changed.end())});
    }
}

} // namespace vimble
