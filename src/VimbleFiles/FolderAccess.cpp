#include "VimbleFiles/FolderAccess.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {

FolderAccess::FolderAccess(QUrl url, std::optional<QByteArray> refreshedBookmark, bool scoped,
                           files::UniqueFd folder)
    : m_url(std::move(url))
    , m_refreshedBookmark(std::move(refreshedBookmark))
    , m_scoped(scoped)
    , m_folder(std::move(folder)) {}

std::variant<std::shared_ptr<FolderAccess>, FolderAccessError>
FolderAccess::fromBookmark(const QByteArray& bookmark) {
    const auto resolved = FolderBookmark::resolve(bookmark);
    if (const auto* error = std::get_if<BookmarkError>(&resolved)) {
        return *error;
    }
    const auto& [path, isStale] = std::get<ResolvedBookmark>(resolved);
    // Starting access: the folder must be a directory this process may write into.
    files::UniqueFd folder = files::openFolder(path.toUtf8());
    struct stat info {};
    if (!folder.isValid() || ::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::faccessat(folder.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return FolderFailure::access;
    }
    std::optional<QByteArray> refreshed;
    if (isStale) {
        if (auto data = FolderBookmark::make(path); std::holds_alternative<QByteArray>(data)) {
            refreshed = std::get<QByteArray>(std::move(data));
        }
    }
    return std::make_shared<FolderAccess>(QUrl::fromLocalFile(path), std::move(refreshed), true,
                                          std::move(folder));
}

std::shared_ptr<FolderAccess> FolderAccess::forFolder(const QUrl& folder) {
    return std::make_shared<FolderAccess>(folder, std::nullopt, false,
                                          files::openFolder(folder.toLocalFile().toUtf8()));
}

} // namespace vimble
