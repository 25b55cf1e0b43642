/*
 * Manages one locked working folder per recording inside the save folder, named with a
 * dot-prefixed marker followed by the session's UUID. make() creates and locks it, and moveOut()
 * renames finished files into the save folder. The workspace ends with remove() (deleted),
 * retire() (deleted if empty, otherwise kept) or keep(). Kept folders go into m_kept and are
 * remembered as paths in the user defaults, so adoptLeftovers() can find them in a later run even
 * after the save folder changed.
 */
#include "VimbleRecording/RecordingWorkspace.h"

#include "VimbleRecording/RecordingLog.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace vimble {
namespace {

constexpr char workspacePrefix[] = ".Vimble-";

// The canonical upper-case text without braces lets isWorkspaceName recognise the name exactly.
QString uuidText(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QByteArray workspaceName(const RecordingSessionID& id) {
    return QByteArray(workspacePrefix) + uuidText(id.rawValue).toLatin1();
}

// Only names that make() gives: the prefix and a UUID in its canonical upper-case text.
bool isWorkspaceName(const QByteArray& name) {
    if (!name.startsWith(workspacePrefix)) {
        return false;
    }
    // sizeof includes the terminating zero, hence the -1 to skip just the prefix.
    const QByteArray text = name.mid(int(sizeof(workspacePrefix)) - 1);
    const QUuid uuid = QUuid::fromString(QLatin1String(text));
    // Printing the parsed UUID again and comparing it rejects lower-case, braced or otherwise
    // non-canonical spellings, so only names made by make() match.
    return !uuid.isNull() && uuidText(uuid).toLatin1() == text;
}

QString folderPath(const QUrl& folder) {
    return QDir::cleanPath(folder.toLocalFile());
}

QUrl childUrl(const QUrl& folder, const QByteArray& name) {
    return QUrl::fromLocalFile(folderPath(folder) + QLatin1Char('/') + QString::fromUtf8(name));
}

// Reads errno, so it must be called right after the failing call, before anything else can change
// errno.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Where an opened folder is now: it may have been moved, with the save folder, since.
QUrl currentUrl(const files::UniqueFd& folder, const QUrl& made) {
    // Falls back to the URL the folder was made at when its current path cannot be found.
    const auto path = files::currentPath(folder.get());
    return path ? QUrl::fromLocalFile(*path) : made;
}

} // namespace

RecordingWorkspace::RecordingWorkspace(UserDefaults* defaults, std::function<void()> onKeptChanged)
    : m_defaults(defaults)
    , m_onKeptChanged(std::move(onKeptChanged)) {}

// Only local folders are accepted; any other URL gives EINVAL. The parent descriptor stays open so
// that later renames and removal work relative to it rather than to a path.
Result<void, std::error_code> RecordingWorkspace::make(const QUrl& saveFolder,
                                                       const RecordingSessionID& id) {
    if (!saveFolder.isLocalFile()) {
        return std::error_code(EINVAL, std::generic_category());
    }
    files::UniqueFd parent = files::openFolder(files::encodedPath(folderPath(saveFolder)));
    if (!parent.isValid()) {
        return lastError();
    }
    const QByteArray name = workspaceName(id);
    // The lock tells other instances that the folder is in use, not left over.
    auto made = files::LockedFolder::create(parent.get(), name);
    if (!made) {
        return made.error();
    }
    m_held = Held{childUrl(saveFolder, name), saveFolder, name, std::move(parent),
                  std::make_shared<files::LockedFolder>(std::move(made).value())};
    return {};
}

// An aliasing shared_ptr: it points at the descriptor inside the LockedFolder but shares the
// folder's ownership, so the lock lasts as long as any holder of the descriptor.
std::shared_ptr<const files::UniqueFd> RecordingWorkspace::folder() const {
    if (!m_held) {
        return nullptr;
    }
    const std::shared_ptr<files::LockedFolder>& folder = m_held->folder;
    return {folder, &folder->descriptor()};
}

QUrl RecordingWorkspace::inSaveFolder(const QByteArray& name) const {
    return m_held ? childUrl(m_held->saveFolder, name) : QUrl();
}

Result<QUrl, std::error_code> RecordingWorkspace::moveOut(const QByteArray& name,
                                                          const QByteArray& finalName) {
    if (!m_held) {
        return std::error_code(EBADF, std::generic_category());
    }
    const int folder = m_held->folder->get();
    // O_NOFOLLOW makes the open fail on a symbolic link, and the descriptor it returns lets fchmod
    // act on exactly the file being moved.
    auto moved = files::openAt(folder, name, O_RDONLY | O_NOFOLLOW);
    if (!moved) {
        return moved.error();
    }
    // Owner read and write only, before the file leaves the workspace.
    if (::fchmod(moved->get(), 0600) != 0) {
        return lastError();
    }
    const int saveFolder = m_held->parent.get();
    if (const std::error_code error = files::renameExclusive(folder, name, saveFolder, finalName)) {
        return error;
    }
    (void)files::syncDescriptor(saveFolder);
    // The returned URL uses the save folder's current location, in case the folder moved while
    // recording.
    return childUrl(currentUrl(m_held->parent, m_held->saveFolder), finalName);
}

// A failed removal is only logged. The workspace is forgotten either way.
void RecordingWorkspace::remove() {
    if (m_held) {
        if (auto removed = files::removeTree(m_held->parent.get(), m_held->name); !removed) {
            qCWarning(lcRecording) << "Recording workspace left behind:"
                                   << QString::fromStdString(removed.error().message());
        }
        m_held.reset();
    }
}

// An empty folder is deleted. A non-empty one, or one that cannot be listed, is kept for recovery.
void RecordingWorkspace::retire() {
    if (!m_held) {
        return;
    }
    const auto listed = files::listFolder(m_held->folder->get());
    if (listed && listed->empty()) {
        remove();
        return;
    }
    (void)keep();
}

// Hands the lock to the caller. The folder stays locked while the returned pointer or a segment's
// descriptor lives, but the workspace no longer holds it.
std::shared_ptr<const files::LockedFolder> RecordingWorkspace::keep() {
    if (!m_held) {
        return nullptr;
    }
    keepFolder(currentUrl(m_held->folder->descriptor(), m_held->url));
    std::shared_ptr<const files::LockedFolder> folder = std::move(m_held->folder);
    m_held.reset();
    return folder;
}

// Adds the URL to the in-memory list, notifying only for a new URL, and adds its path to the
// remembered list. Neither list gets a duplicate.
void RecordingWorkspace::keepFolder(const QUrl& folder) {
    if (!m_kept.contains(folder)) {
        m_kept.append(folder);
        if (m_onKeptChanged) {
            m_onKeptChanged();
        }
    }
    std::vector<QByteArray> remembered = rememberedFolders();
    const QByteArray path = files::encodedPath(folderPath(folder));
    if (std::find(remembered.begin(), remembered.end(), path) == remembered.end()) {
        remembered.push_back(path);
        setRememberedFolders(remembered);
    }
}

// Only stored data values that start with '/' count as paths; anything else in the array is
// skipped.
std::vector<QByteArray> RecordingWorkspace::rememberedFolders() const {
    std::vector<QByteArray> paths;
    if (m_defaults == nullptr) {
        return paths;
    }
    for (const StoredValue& value :
         m_defaults->array(rememberedFoldersKey).value_or(StoredArray())) {
        if (const auto path = value.toData(); path && path->startsWith('/')) {
            paths.push_back(*path);
        }
    }
    return paths;
}

void RecordingWorkspace::setRememberedFolders(const std::vector<QByteArray>& paths) {
    if (m_defaults == nullptr) {
        return;
    }
    // An empty list removes the key rather than storing an empty array.
    if (paths.empty()) {
        m_defaults->removeObject(rememberedFoldersKey);
        return;
    }
    StoredArray values;
    for (const QByteArray& path : paths) {
        values.emplace_back(path);
    }
    m_defaults->setObject(rememberedFoldersKey, StoredValue(std::move(values)));
}

void RecordingWorkspace::adoptLeftovers(const QUrl& saveFolder) {
    // Kept by earlier runs, wherever the save folder was then; forgotten once dealt with (moved
    // away, removed, or emptied).
    std::vector<QByteArray> remembered;
    for (const QByteArray& path : rememberedFolders()) {
        // Example: "/data/rec/.Vimble-ID" splits at its last slash into the parent "/data/rec" and
        // the name ".Vimble-ID". A folder directly under the root gives slash 0, and the parent
        // "/".
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray name = path.mid(slash + 1);
        const files::UniqueFd parent =
            files::openFolder(slash == 0 ? QByteArray("/") : path.left(slash));
        if (parent.isValid() && isWorkspaceName(name) &&
            adopt(parent.get(), name, QUrl::fromLocalFile(QFile::decodeName(path))) !=
                Adoption::none) {
            // Kept in the remembered list only while adopt() still finds the folder, either in use
            // or kept.
            remembered.push_back(path);
        }
    }
    setRememberedFolders(remembered);

    if (!saveFolder.isLocalFile()) {
        return;
    }
    const files::UniqueFd parent = files::openFolder(files::encodedPath(folderPath(saveFolder)));
    if (!parent.isValid()) {
        return;
    }
    auto names = files::listFolder(parent.get());
    if (!names) {
        return;
    }
    // Sorted so that leftovers are adopted, and appended to m_kept, in a stable name order.
    // Folders already kept above are skipped by keepFolder's duplicate check.
    std::sort(names->begin(), names->end());
    for (const QByteArray& name : *names) {
        if (isWorkspaceName(name)) {
            (void)adopt(parent.get(), name, childUrl(saveFolder, name));
        }
    }
}

// Returns none when the folder cannot be opened or was empty and deleted, inUse when its lock is
// taken elsewhere, and kept otherwise.
RecordingWorkspace::Adoption RecordingWorkspace::adopt(int parentFd, const QByteArray& name,
                                                       const QUrl& url) {
    files::UniqueFd opened = files::openOwnFolderAt(parentFd, name);
    if (!opened.isValid()) {
        return Adoption::none;
    }
    // A recording under way holds the lock; this one is let go on return.
    const auto folder = files::LockedFolder::tryLock(std::move(opened));
    if (!folder) {
        return Adoption::inUse;
    }
    const auto entries = files::listFolder(folder->get());
    // An empty leftover is deleted while the lock is still held. A folder that cannot be listed is
    // kept.
    if (entries && entries->empty()) {
        (void)files::removeTree(parentFd, name);
        return Adoption::none;
    }
    keepFolder(currentUrl(folder->descriptor(), url));
    return Adoption::kept;
}

} // namespace vimble
