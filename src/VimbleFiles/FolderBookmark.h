#pragma once

#include "Base/RawValue.h"
#include "Base/Result.h"

#include <QByteArray>
#include <QString>

namespace vimble {

// Why stored bookmark data gives no folder. `mismatch`: the path holds another folder than the
// one recorded (replaced, swapped for a link, or a record made up by someone else).
enum class BookmarkError { malformed, notFound, mismatch };

template <>
struct EnumCases<BookmarkError> {
    static constexpr std::array<std::pair<BookmarkError, std::string_view>, 3> table{{
        {BookmarkError::malformed, "malformed"},
        {BookmarkError::notFound, "notFound"},
        {BookmarkError::mismatch, "mismatch"},
    }};
};

struct ResolvedBookmark {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const ResolvedBookmark&) const = default;

    // Whether an open folder is the one recorded.
    [[nodiscard]] bool isFolder(int folderFd) const;
};

// A remembered folder: its path with the device and inode it had. A folder put in its place is
// not the one the user chose, and is not taken for it.
namespace FolderBookmark {

// None when nothing is at the path.
[[nodiscard]] Result<QByteArray, BookmarkError> make(const QString& path);
[[nodiscard]] Result<ResolvedBookmark, BookmarkError> resolve(const QByteArray& data);

} // namespace FolderBookmark

} // namespace vimble
