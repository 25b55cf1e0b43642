/*
 * Keeps one defaults domain as a JSON file in a folder. Reads go through refresh, which re-decodes
 * only when the file's stamp differs from the one last decoded. Writes go through change, which
 * takes a per-domain flock, reloads the file with loadLocked, edits one key and replaces the file
 * atomically. Members that did not decode are carried through every write untouched, and values,
 * undecoded members and stamp are always set or cleared together (decode, forget).
 */
#include "Platform/Storage/FileUserDefaults.h"

#include <QStandardPaths>

#include <sys/file.h>

namespace vimble {
namespace {

// Preferences are small; anything this large is not ours.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// Holds the domain's lock file (flock) for a read-modify-write across processes.
class DomainLock {
public:
    // The lock is a hidden sibling file, ".<domain>.lock", so the domain file itself can be
    // replaced atomically without touching the lock; O_NOFOLLOW refuses a link in its place. flock
    // is retried only after EINTR.
    DomainLock(int dirFd, const QString& domain)
        : m_fd(::openat(dirFd,
                        files::encodedPath(QStringLiteral(".") + domain + QStringLiteral(".lock")),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
        if (m_fd.isValid()) {
            while (::flock(m_fd.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }

private:
    storage::UniqueFd m_fd; // closing releases the lock
};

} // namespace

std::unique_ptr<FileUserDefaults> FileUserDefaults::open(const QString& domain) {
    return open(domain, defaultFolder());
}

std::unique_ptr<FileUserDefaults> FileUserDefaults::open(const QString& domain,
                                                         const QString& folder) {
    // A domain that fails isValidDefaultsDomain yields no object, so every file name built later
    // comes from a checked domain.
    if (!isValidDefaultsDomain(domain)) {
        return nullptr;
    }
    return std::unique_ptr<FileUserDefaults>(new FileUserDefaults(domain, folder));
}

QString FileUserDefaults::defaultFolder() {
    // GenericConfigLocation is $XDG_CONFIG_HOME, ~/.config when that is unset.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/orlin");
}

FileUserDefaults::FileUserDefaults(QString domain, QString folder)
    : m_domain(std::move(domain))
    , m_folder(std::move(folder)) {}

QString FileUserDefaults::filePath() const {
    return m_folder + QLatin1Char('/') + fileName();
}

std::optional<StoredValue> FileUserDefaults::object(const QString& key) const {
    // Each lookup refreshes first, so another process's write shows up on the next read.
    refresh();
    const auto found = m_values.find(key);
    return found == m_values.end() ? std::nullopt : std::optional(found->second);
}

StoredValues FileUserDefaults::dictionaryRepresentation() const {
    refresh();
    return m_values;
}

void FileUserDefaults::setObject(const QString& key, const StoredValue& value) {
    change(key, value);
}

void FileUserDefaults::removeObject(const QString& key) {
    change(key, std::nullopt);
}

// Any domain may be removed, not only this one; removing under that domain's lock keeps it from
// landing inside another process's read-modify-write.
void FileUserDefaults::removePersistentDomain(const QString& domain) {
    if (!isValidDefaultsDomain(domain)) {
        return;
    }
    const storage::UniqueFd dir = storage::openDirectoryPath(m_folder, false);
    if (dir.isValid()) {
        DomainLock lock(dir.get(), domain);
        // A linked domain file keeps its link; what it points to goes.
        if (const auto file = storage::followLinks(dir.get(), domain + QStringLiteral(".json"))) {
            storage::removeFile(file->dir.get(), file->name);
        }
    }
    // Only this object's own cache is cleared; the reset stamp makes the next read look at the
    // disk again.
    if (domain == m_domain) {
        m_values.clear();
        m_undecoded.clear();
        m_stamp.reset();
    }
}

void FileUserDefaults::forget() const {
    m_values.clear();
    m_undecoded.clear();
    m_stamp.reset();
}

bool FileUserDefaults::decode(const QByteArray& bytes,
                              const std::optional<storage::FileStamp>& stamp) const {
    UndecodedMembers undecoded;
    auto values = decodeStoredValues(bytes, &undecoded);
    // A failed decode changes nothing, so the last good values stay in memory.
    if (!values) {
        return false;
    }
    m_values = std::move(*values);
    m_undecoded = std::move(undecoded);
    m_stamp = stamp;
    return true;
}

// Re-reads only when the file was replaced since the last read.
void FileUserDefaults::refresh() const {
    // A missing folder or domain file reads as empty.
    const storage::UniqueFd dir = storage::openDirectoryPath(m_folder, false);
    const auto file = dir.isValid() ? storage::followLinks(dir.get(), fileName()) : std::nullopt;
    if (!file) {
        forget();
        return;
    }
    const auto stamp = storage::stampOf(file->dir.get(), file->name);
    // A file whose stamp cannot be taken is read every time, since no stamp can show it unchanged.
    if (stamp && stamp == m_stamp) {
        return;
    }
    const auto read = storage::readFile(file->dir.get(), file->name, kMaxFileBytes);
    // A missing or refused read empties the cache; a file too large or not a JSON object falls
    // through to the locked path below, which moves it aside.
    if (read) {
        if (decode(read.value(), stamp)) {
            return;
        }
    } else if (read.error() == storage::ReadError::missing ||
               read.error() == storage::ReadError::failed) {
        forget();
        return;
    }
    // Damaged: set it aside under the lock, unless another process replaced it meanwhile.
    DomainLock lock(dir.get(), m_domain);
    (void)loadLocked(dir.get());
}

std::optional<storage::LinkTarget> FileUserDefaults::loadLocked(int dirFd) const {
    // Starting from an empty cache means each outcome leaves memory matching the file; a missing
    // file still returns its place, for change to create it there.
    forget();
    auto file = storage::followLinks(dirFd, fileName());
    if (!file) {
        return std::nullopt;
    }
    const auto stamp = storage::stampOf(file->dir.get(), file->name);
    const auto read = storage::readFile(file->dir.get(), file->name, kMaxFileBytes);
    // A file that went away between followLinks and the read still names where to write.
    if (!read && read.error() == storage::ReadError::missing) {
        return file;
    }
    // A read the system refused this time is no sign of damage: keep the file, write nothing.
    if (!read && read.error() == storage::ReadError::failed) {
        return std::nullopt;
    }
    if (read && decode(read.value(), stamp)) {
        return file;
    }
    // A damaged or oversized file is moved aside and its place returned, so change writes a fresh
    // file there while the cache stays empty; if the move fails nothing is returned and nothing
    // may be written.
    if (!storage::moveAside(file->dir.get(), file->name)) {
        return std::nullopt;
    }
    return file;
}

void FileUserDefaults::change(const QString& key, const std::optional<StoredValue>& value) {
    // Unlike reads, a write creates the folder when it is missing.
    const storage::UniqueFd dir = storage::openDirectoryPath(m_folder, true);
    if (!dir.isValid()) {
        ++m_failedWrites;
        return;
    }
    DomainLock lock(dir.get(), m_domain);
    // A damaged file that could not be set aside is not replaced.
    const auto file = loadLocked(dir.get());
    if (!file) {
        ++m_failedWrites;
        return;
    }
    // Dropping an undecoded member of the same key keeps it from being encoded beside the new
    // value. Example: removing key "a" when neither map holds it returns before writing, so the
    // file and its stamp stay as they are.
    const bool undecodedGone = m_undecoded.erase(key) > 0;
    if (value) {
        m_values.insert_or_assign(key, *value);
    } else if (m_values.erase(key) == 0 && !undecodedGone) {
        return;
    }
    // When nothing was written, no stamp: the next read shows what the file holds.
    m_stamp = storage::writeFileAtomically(file->dir.get(), file->name,
                                           encodeStoredValues(m_values, m_undecoded));
    if (!m_stamp) {
        ++m_failedWrites;
    }
}

} // namespace vimble
