#pragma once

#include "Base/RawValue.h"
#include "Platform/Files/PlatformFiles.h"
#include "VimbleCore/FileAccessLease.h"
#include "VimbleFiles/FolderBookmark.h"

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <optional>
#include <variant>

namespace vimble {

// Why no lease could be had.
enum class FolderFailure { missing, access };

template <>
struct EnumCases<FolderFailure> {
    static constexpr std::array<std::pair<FolderFailure, std::string_view>, 2> table{{
        {FolderFailure::missing, "missing"},
        {FolderFailure::access, "access"},
    }};
};

using FolderAccessError = std::variant<BookmarkError, FolderFailure>;

// A lease on the save folder. A scoped lease (from a bookmark) checked that the folder is a
// writable directory and keeps it open as a descriptor until the last holder lets go; a lease
// on the default folder holds it open when it can. Immutable: share it across threads.
class FolderAccess final : public FileAccessLease {
public:
    using Lease = Result<std::shared_ptr<FolderAccess>, FolderAccessError>;

    // A bookmark whose folder is not the one recorded gives BookmarkError::mismatch.
    [[nodiscard]] static Lease fromBookmark(const QByteArray& bookmark);
    [[nodiscard]] static std::shared_ptr<FolderAccess> forFolder(const QUrl& folder);

    [[nodiscard]] QUrl url() const override { return m_url; }
    [[nodiscard]] bool isScoped() const { return m_scoped; }
    // The open folder, for work relative to it; -1 when an unscoped folder could not be opened.
    [[nodiscard]] int folderFd() const { return m_folder.get(); }

    FolderAccess(QUrl url, bool scoped, files::UniqueFd folder);

private:
    QUrl m_url;
    bool m_scoped;
    files::UniqueFd m_folder;
};

} // namespace vimble
