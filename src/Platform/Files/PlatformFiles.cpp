#include "Platform/Files/PlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace vimble::files {

UniqueFd::~UniqueFd() {
    close();
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

int UniqueFd::close() {
    if (m_fd < 0) {
        return 0;
    }
    const int result = ::close(std::exchange(m_fd, -1));
    return result == 0 ? 0 : errno;
}

UniqueFd createExclusive(int dirFd, const QByteArray& name, mode_t mode) {
    return UniqueFd(::openat(dirFd, name.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

int writeAll(int fd, const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += written;
    }
    return 0;
}

namespace {

std::atomic<bool> exclusiveRenameRefused{false};

} // namespace

void setExclusiveRenameRefusedForTests(bool refused) {
    exclusiveRenameRefused = refused;
}

int renameExclusive(int fromDirFd, const QByteArray& from, int toDirFd, const QByteArray& to) {
    int error = EINVAL;
    if (!exclusiveRenameRefused) {
        if (::renameat2(fromDirFd, from.constData(), toDirFd, to.constData(), RENAME_NOREPLACE) ==
            0) {
            return 0;
        }
        error = errno;
    }
    if (error != EINVAL && error != ENOSYS) {
        return error;
    }
    // No exclusive rename here: a hard link fails just as surely on a taken name.
    if (::linkat(fromDirFd, from.constData(), toDirFd, to.constData(), 0) != 0) {
        return errno;
    }
    ::unlinkat(fromDirFd, from.constData(), 0);
    return 0;
}

int syncDescriptor(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

UniqueFd openFolder(const QByteArray& path) {
    return UniqueFd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace vimble::files
