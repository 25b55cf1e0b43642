/*
 * Keeps the folder that captures go to: the default URL unless a bookmark stored under bookmarkKey
 * in the user defaults names another. The bookmark, folder URL and error sentence are observable
 * values. setBookmark writes the defaults and the observable together, and fallBackToDefault drops
 * the bookmark and points the URL back at the default. Construction and acquireAccess both turn a
 * bookmark that no longer gives a directory into the default, raising an error only on mismatch,
 * while successful choices, resets and openings clear the error.
 */
#include "VimbleFiles/SaveLocation.h"

#include "Platform/Files/PlatformFiles.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

// stat follows links, so a link to a directory counts as one; any stat failure reads as not a
// directory.
bool isDirectory(const QUrl& url) {
    struct stat info {};
    return ::stat(files::encodedPath(url.toLocalFile()).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

// Paths are compared cleaned, so "/a/b/" and "/a//b" both become "/a/b".
QString cleanPath(const QUrl& url) {
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

// With pictures at "/home/u/Pictures" the result is "/home/u/Pictures/Screenshots/"; an empty
// pictures location uses the home folder instead.
QUrl SaveLocation::defaultFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) {
        return defaultFolder(QDir::homePath());
    }
    return QUrl::fromLocalFile(QDir::cleanPath(pictures) + QStringLiteral("/Screenshots/"));
}

QUrl SaveLocation::defaultFolder(const QString& home) {
    return QUrl::fromLocalFile(QDir::cleanPath(home) + QStringLiteral("/Pictures/Screenshots/"));
}

QString SaveLocation::keepAccessFailedText() {
    return tr("Could not keep access to this folder. Choose it again.");
}

QString SaveLocation::openFailedText() {
    return tr("Could not open the save folder. Choose it again.");
}

SaveLocation::SaveLocation(UserDefaults& defaults, QUrl defaultURL,
                           std::function<void(const QString&)> notifyError, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_defaultURL(std::move(defaultURL))
    , m_notifyError(std::move(notifyError))
    , m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
    , m_folderURL(m_defaultURL) {
    // With nothing stored the folder stays at the default set in the initialiser list.
    const auto stored = m_defaults.data(bookmarkKey);
    if (!stored) {
        return;
    }
    // Values are set with a no-op callback, so no signal is emitted during construction.
    m_bookmark.set(*stored, [](const auto&) {});
    const auto lease = FolderAccess::fromBookmark(*stored);
    // A lease whose folder is no longer a directory is handled like a failed lease.
    if (!lease || !isDirectory(lease.value()->url())) {
        fallBackToDefault(lease);
        return;
    }
    m_folderURL.set(lease.value()->url(), [](const auto&) {});
}

QString SaveLocation::displayName() const {
    const QString path = cleanPath(m_folderURL.get());
    const QString name = QDir(path).dirName();
    // QDir::dirName of "/" is empty, so the root folder shows its full path.
    return name.isEmpty() ? path : name;
}

// The defaults are written before the observable changes, so a bookmarkChanged handler already
// finds the stored value.
void SaveLocation::setBookmark(std::optional<QByteArray> bookmark) {
    if (bookmark) {
        m_defaults.setData(bookmarkKey, *bookmark);
    } else {
        m_defaults.removeObject(bookmarkKey);
    }
    m_bookmark.set(std::move(bookmark), this, &SaveLocation::bookmarkChanged);
}

void SaveLocation::setError(const QString& sentence) {
    m_errorMessage.set(sentence, this, &SaveLocation::errorMessageChanged);
    // The callback may be empty; the sentence is stored either way.
    if (m_notifyError) {
        m_notifyError(sentence);
    }
}

// An old sentence must not outlive a folder that works again.
void SaveLocation::clearError() {
    m_errorMessage.set(std::nullopt, this, &SaveLocation::errorMessageChanged);
}

void SaveLocation::fallBackToDefault() {
    setBookmark(std::nullopt);
    m_folderURL.set(m_defaultURL, this, &SaveLocation::folderURLChanged);
}

// A folder that is gone is forgotten quietly; one put in the chosen folder's place is not what
// the user chose, so they are asked to choose again.
void SaveLocation::fallBackToDefault(const FolderAccess::Lease& failed) {
    fallBackToDefault();
    // Only a mismatch is reported; a failure of another kind, or a lease that opened but is not a
    // directory, falls back silently.
    if (!failed && failed.error() == FolderAccessError(BookmarkError::mismatch)) {
        setError(keepAccessFailedText());
    }
}

void SaveLocation::useChosenFolder(const QUrl& chosen) {
    // Cleaned paths are compared, so the default spelled with or without a trailing slash resets
    // rather than becoming a bookmark.
    if (cleanPath(chosen) == cleanPath(m_defaultURL)) {
        resetToDefault();
        return;
    }
    const auto bookmark = FolderBookmark::make(cleanPath(chosen));
    // The bookmark is opened once before it is stored, so a folder that cannot be opened leaves
    // the previous choice and URL unchanged.
    if (!bookmark || !FolderAccess::fromBookmark(bookmark.value())) {
        setError(keepAccessFailedText());
        return;
    }
    setBookmark(bookmark.value());
    // The URL changes after the bookmark, so folderURLChanged handlers already see the new
    // bookmark.
    m_folderURL.set(chosen, this, &SaveLocation::folderURLChanged);
    clearError();
}

void SaveLocation::resetToDefault() {
    fallBackToDefault();
    clearError();
}

void SaveLocation::openFolder() {
    const auto lease = acquireAccess();
    // Points into lease, which lives until the function returns, so the pointer stays valid where
    // it is used.
    const std::shared_ptr<FolderAccess>* access = lease ? &lease.value() : nullptr;
    // Creating the folders also restores a folder deleted since it was chosen; failure sets the
    // open-failed sentence and opens nothing.
    if (access == nullptr || !files::createFolders((*access)->url().toLocalFile())) {
        setError(openFailedText());
        return;
    }
    m_openUrl((*access)->url());
    clearError();
}

Result<std::shared_ptr<FolderAccess>, std::error_code> SaveLocation::acquireAccess() {
    // No bookmark means the default folder, created when missing.
    if (!m_bookmark.get()) {
        return defaultAccess();
    }
    auto lease = FolderAccess::fromBookmark(*m_bookmark.get());
    if (!lease || !isDirectory(lease.value()->url())) {
        fallBackToDefault(lease);
        return defaultAccess();
    }
    return std::move(lease).value();
}

// Unlike acquireAccess, this never falls back, creates or reports: a bookmark that fails gives
// null.
std::shared_ptr<FolderAccess> SaveLocation::currentAccess() const {
    if (m_bookmark.get()) {
        auto lease = FolderAccess::fromBookmark(*m_bookmark.get());
        return lease ? std::move(lease).value() : nullptr;
    }
    struct stat info {};
    // lstat does not follow links, so anything at the default path counts, a dangling link
    // included.
    if (::lstat(files::encodedPath(cleanPath(m_defaultURL)).constData(), &info) != 0) {
        return nullptr;
    }
    return FolderAccess::forFolder(m_defaultURL);
}

Result<std::shared_ptr<FolderAccess>, std::error_code> SaveLocation::defaultAccess() const {
    // The error from createFolders is returned unchanged as the failure.
    if (auto made = files::createFolders(cleanPath(m_defaultURL)); !made) {
        return made.error();
    }
    return FolderAccess::forFolder(m_defaultURL);
}

} // namespace vimble
