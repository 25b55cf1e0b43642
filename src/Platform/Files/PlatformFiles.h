#pragma once

// The POSIX file steps that every writer into a shared folder uses: exclusive creation under a
// folder descriptor, an exclusive rename, and synchronisation, so that a name that counts never
// points at half-written data and nothing already there is ever replaced.

#include <QByteArray>

#include <utility>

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

// Writes every byte, retrying short writes; 0 or the errno that stopped it.
[[nodiscard]] int writeAll(int fd, const char* data, qint64 size);
[[nodiscard]] inline int writeAll(int fd, const QByteArray& bytes) {
    return writeAll(fd, bytes.constData(), bytes.size());
}

// Moves from to to without ever replacing what is at to: renameat2(RENAME_NOREPLACE), or on file
// systems without it link + unlink. 0, EEXIST when the name is taken, or another errno.
[[nodiscard]] int renameExclusive(int fromDirFd, const QByteArray& from, int toDirFd,
                                  const QByteArray& to);

// Makes renameExclusive take its link + unlink path, as on a file system that refuses
// renameat2. Never set outside tests.
void setExclusiveRenameRefusedForTests(bool refused);

// fsync; 0 or errno. A folder is synchronised after a rename so that the new name is on disk.
int syncDescriptor(int fd);

// Opens a folder to work under (following links in the path, so that a chosen folder may be one).
[[nodiscard]] UniqueFd openFolder(const QByteArray& path);

} // namespace vimble::files
