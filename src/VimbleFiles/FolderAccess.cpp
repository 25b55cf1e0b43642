#include "VimbleFiles/FolderAccess.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {

FolderAccess::FolderAccess(QUrl url, bool scoped, files::UniqueFd folder)
    : m_url(std::move(url))
    , m_scoped(scoped)
    , m_folder(std::move(folder)) {}

FolderAccess::Lease FolderAccess::fromBookmark(const QByteArray& bookmark) {
    const auto resolved = FolderBookmark::resolve(bookmark);
    if (!resolved) {
        return resolved.error();
    }
    const ResolvedBookmark& record = resolved.value();
    // Starting access: the folder must be a directory this process may write into.
    files::UniqueFd folder = files::openFolder(files::encodedPath(record.path));
    struct stat info {};
    if (!folder.isValid() || ::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::faccessat(folder.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return FolderFailure::access;
    }
    // The folder opened, not only the one looked at: the path may have been swapped in between.
    if (!record.isFolder(folder.get())) {
        return BookmarkError::mismatch;
    }
    return std::make_shared<FolderAccess>(QUrl::fromLocalFile(record.path), true,
                                          std::move(folder));
}

std::shared_ptr<FolderAccess> FolderAccess::forFolder(const QUrl& folder) {
    return std::make_shared<FolderAccess>(
        folder, false, files::openFolder(files::encodedPath(folder.toLocalFile())));
}

} // namespace vimble
