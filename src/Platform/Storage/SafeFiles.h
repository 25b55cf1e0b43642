#pragma once

// File operations of the stores: nothing follows a symbolic link in the last path component,
// folders are 0700, files 0600, reads are capped, and a write replaces a file only by renaming a
// complete, synced temporary over it.

#include "Base/Result.h"
#include "Platform/Files/PlatformFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include <sys/types.h>

namespace vimble::storage {

using files::UniqueFd;

// Opens (and with create, first makes) a folder below parentFd, never through a link; an absolute
// name ignores parentFd.
[[nodiscard]] UniqueFd openDirectory(int parentFd, const QString& name, bool create);
// Makes every missing folder of an absolute path (new ones 0700) and opens the last one. Links
// on the way are followed: the user's own folders (a linked config or sync folder) are theirs to
// arrange.
[[nodiscard]] UniqueFd openDirectoryPath(const QString& path, bool create);

// Where the links at name lead: the folder holding the entry they name, and its name there (the
// entry itself when name is no link, or nothing is there yet). None for a loop or a link whose
// folder cannot be opened.
struct LinkTarget {
    UniqueFd dir;
    QString name;
};
[[nodiscard]] std::optional<LinkTarget> followLinks(int dirFd, const QString& name);

// unreadable: the entry is no regular file (a link, a folder, a device); failed: the system
// refused the read this time (no descriptors left, an I/O error), which says nothing about the
// file itself.
enum class ReadError { missing, tooLarge, unreadable, failed };
using ReadResult = Result<QByteArray, ReadError>;

// Reads a regular file of at most maxBytes; a link, a folder or a device is unreadable.
[[nodiscard]] ReadResult readFile(int dirFd, const QString& name, qint64 maxBytes);

// Identity of a folder entry, to notice a replacement without reading it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
[[nodiscard]] std::optional<FileStamp> stampOf(int dirFd, const QString& name);

// Temporary (0600, exclusive), fsync, rename over name, fsync of the folder. Gives the new file's
// stamp, taken before the rename so that a file another process puts there later differs.
std::optional<FileStamp> writeFileAtomically(int dirFd, const QString& name,
                                             const QByteArray& bytes);
// Like writeFileAtomically, but never replaces an existing file (false then).
bool createFileExclusively(int dirFd, const QString& name, const QByteArray& bytes);
bool removeFile(int dirFd, const QString& name);
// Moves name aside to a fresh "<name>.damaged-N" without replacing anything.
bool moveAside(int dirFd, const QString& name);
// Removes a folder and everything in it, following no link; for a folder this process made.
bool removeTree(int parentFd, const QString& name);
// Entry names of a folder, without "." entries and hidden temporaries.
[[nodiscard]] QStringList listDirectory(int dirFd);

// Called after a temporary is complete and before it is renamed; lets tests kill the process
// there. Never set outside tests.
void setBeforeRenameHookForTests(std::function<void()> hook);

} // namespace vimble::storage
