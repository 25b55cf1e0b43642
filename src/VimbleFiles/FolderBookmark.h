#pragma once

#include "VimbleCore/RawValue.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace vimble {

// Why stored bookmark data gives no folder.
enum class BookmarkError { malformed, notFound };

template <>
struct EnumCases<BookmarkError> {
    static constexpr std::array<std::pair<BookmarkError, std::string_view>, 2> table{{
        {BookmarkError::malformed, "malformed"},
        {BookmarkError::notFound, "notFound"},
    }};
};

struct ResolvedBookmark {
    QString path;
    // The path now holds another folder than the one recorded (replaced or restored).
    bool isStale = false;
    bool operator==(const ResolvedBookmark&) const = default;
};

// A remembered folder: its path with the device and inode it had, so that a folder put in its
// place is noticed.
namespace FolderBookmark {

// None when nothing is at the path.
[[nodiscard]] std::variant<QByteArray, BookmarkError> make(const QString& path);
[[nodiscard]] std::variant<ResolvedBookmark, BookmarkError> resolve(const QByteArray& data);

} // namespace FolderBookmark

} // namespace vimble
