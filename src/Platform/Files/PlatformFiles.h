#pragma once

// The POSIX file steps that every writer into a shared folder uses: exclusive creation under a
// folder descriptor, an exclusive rename, and synchronisation, so that a name that counts never
// points at half-written data and nothing already there is ever replaced.

#include "Base/Result.h"

#include <QByteArray>
#include <QString>

#include <system_error>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace vimble::files {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool isValid() const { return m_fd >= 0; }
    // Closes now; the error of close, or 0.
    int close();

private:
    int m_fd = -1;
};

// openat(O_WRONLY|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC): invalid with errno set when anything is
// already at the name, a link included.
[[nodiscard]] UniqueFd createExclusive(int dirFd, const QByteArray& name, mode_t mode = 0600);

// openat(flags | O_CLOEXEC): no descriptor of ours is left open in a program started later. The
// error (errno is left as the call set it) when nothing was opened.
[[nodiscard]] Result<UniqueFd, std::error_code> openAt(int dirFd, const QByteArray& name, int flags,
                                                       mode_t mode = 0);

// unlinkat: removes the name, a link as a link. ENOENT is an error like any other; a removal that
// may race checks for it.
[[nodiscard]] Result<void, std::error_code> removeAt(int dirFd, const QByteArray& name);

// renameat: moves from to to, replacing what is at to. renameExclusive where nothing may be.
[[nodiscard]] Result<void, std::error_code> renameAt(int fromDirFd, const QByteArray& from,
                                                     int toDirFd, const QByteArray& to);

// mkdirat: a new folder at the name; EEXIST when anything is already there, a link included.
[[nodiscard]] Result<void, std::error_code> createFolderAt(int parentFd, const QByteArray& name,
                                                           mode_t mode = 0700);

// Writes every byte, retrying short and interrupted writes; none or the error that stopped it.
[[nodiscard]] std::error_code writeAll(int fd, const char* data, qint64 size);
[[nodiscard]] inline std::error_code writeAll(int fd, const QByteArray& bytes) {
    return writeAll(fd, bytes.constData(), bytes.size());
}
// The same at `offset`, leaving the descriptor's own position alone.
[[nodiscard]] std::error_code writeAllAt(int fd, const char* data, qint64 size, qint64 offset);
// One read at `offset` (retried when interrupted): how many bytes came, 0 at the end of the file.
[[nodiscard]] Result<qint64, std::error_code> readAt(int fd, char* data, qint64 size,
                                                     qint64 offset);

// Moves from to to without ever replacing what is at to: renameat2(RENAME_NOREPLACE), or on file
// systems without it link + unlink. None, EEXIST when the name is taken, or another error.
[[nodiscard]] std::error_code renameExclusive(int fromDirFd, const QByteArray& from, int toDirFd,
                                              const QByteArray& to);

// Makes renameExclusive take its link + unlink path, as on a file system that refuses
// renameat2. Never set outside tests.
void setExclusiveRenameRefusedForTests(bool refused);

// errno as an error code: the failure of the system call just made.
std::error_code lastError();

// fsync, retried when interrupted. A folder is synchronised after a rename so that the new name
// is on disk.
std::error_code syncDescriptor(int fd);

// Opens a folder to work under (following links in the path, so that a chosen folder may be one).
[[nodiscard]] UniqueFd openFolder(const QByteArray& path);

// Opens the folder `name` under parentFd without following a link at that name.
[[nodiscard]] UniqueFd openFolderAt(int parentFd, const QByteArray& name);

// A descriptor of its own of the folder open at folderFd, opened anew rather than duplicated, so
// that it shares no lock with that one and stays in the folder wherever it is moved.
[[nodiscard]] UniqueFd reopenFolder(int folderFd);

// Where an open file or folder is now, whatever it was called when it was opened (it may have been
// moved since): its absolute path as the kernel reports it. ENOENT when it has been removed.
[[nodiscard]] Result<QString, std::error_code> currentPath(int fd);

// Makes the folder and any missing parents; success when it is already a folder.
[[nodiscard]] Result<void, std::error_code> createFolders(const QString& path);

// A path as the file system spells it: the one conversion of a path to bytes.
[[nodiscard]] QByteArray encodedPath(const QString& path);

// Reads from the current offset to the end, retrying interrupted reads. A file longer than
// maxBytes fails with EFBIG and gives nothing, so that no read can grow without bound.
[[nodiscard]] Result<QByteArray, std::error_code> readAll(int fd, qint64 maxBytes);
// Reads at most maxBytes: fewer only at the end of the file.
[[nodiscard]] Result<QByteArray, std::error_code> readUpTo(int fd, qint64 maxBytes);

// The names in a folder (without "." and ".."), in no particular order, at most maxEntries of
// them. The descriptor stays the caller's.
[[nodiscard]] Result<std::vector<QByteArray>, std::error_code> listFolder(int folderFd,
                                                                          int maxEntries = 1 << 16);

// Removes the folder `name` under parentFd with everything in it, through descriptors: a link is
// removed as a link and never followed, the folder itself included (a link at `name` is left).
// Success when nothing was there.
[[nodiscard]] Result<void, std::error_code> removeTree(int parentFd, const QByteArray& name);

} // namespace vimble::files
