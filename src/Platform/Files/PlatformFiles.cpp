/*
 * Thin wrappers over POSIX descriptor calls that report failure as std::error_code taken from
 * errno, with UniqueFd owning each descriptor and closing it at most once. Descriptors are opened
 * close-on-exec, names are resolved relative to folder descriptors, and calls interrupted by a
 * signal (EINTR) are retried. On top of these sit an exclusive rename with a hard-link fallback
 * and the path of an open descriptor read from /proc. There are also size-capped reads of whole
 * files, folder listing and a depth-limited recursive removal.
 */
#include "Platform/Files/PlatformFiles.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble::files {

UniqueFd::~UniqueFd() {
    close();
}

// The self-check keeps a self-move from closing the descriptor being kept. `other` is left at -1
// so its destructor closes nothing.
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
    // The descriptor is marked closed before the call, so even a failed close is never repeated.
    // The caller gets errno rather than -1.
    const int result = ::close(std::exchange(m_fd, -1));
    return result == 0 ? 0 : errno;
}

UniqueFd createExclusive(int dirFd, const QByteArray& name, mode_t mode) {
    // O_EXCL makes this fail when anything, a dangling link included, already has the name.
    return UniqueFd(::openat(dirFd, name.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

std::error_code lastError() {
    // Must run right after the failing call, before anything else can change errno.
    return {errno, std::generic_category()};
}

Result<UniqueFd, std::error_code> openAt(int dirFd, const QByteArray& name, int flags,
                                         mode_t mode) {
    UniqueFd fd(::openat(dirFd, name.constData(), flags | O_CLOEXEC, mode));
    if (!fd.isValid()) {
        return failure(lastError());
    }
    return fd;
}

Result<void, std::error_code> removeAt(int dirFd, const QByteArray& name) {
    if (::unlinkat(dirFd, name.constData(), 0) != 0) {
        return failure(lastError());
    }
    return {};
}

Result<void, std::error_code> renameAt(int fromDirFd, const QByteArray& from, int toDirFd,
                                       const QByteArray& to) {
    if (::renameat(fromDirFd, from.constData(), toDirFd, to.constData()) != 0) {
        return failure(lastError());
    }
    return {};
}

Result<void, std::error_code> createFolderAt(int parentFd, const QByteArray& name, mode_t mode) {
    if (::mkdirat(parentFd, name.constData(), mode) != 0) {
        return failure(lastError());
    }
    return {};
}

std::error_code writeAll(int fd, const char* data, qint64 size) {
    // A short write resumes where it stopped: if 4 of 10 bytes are written at first, the loop goes
    // on with 6 bytes from data + 4.
    qint64 done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        done += written;
    }
    return {};
}

std::error_code writeAllAt(int fd, const char* data, qint64 size, qint64 offset) {
    qint64 done = 0;
    // pwrite leaves the descriptor's offset alone, so each pass writes at offset + done.
    while (done < size) {
        const ssize_t written =
            ::pwrite(fd, data + done, static_cast<size_t>(size - done), offset + done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        done += written;
    }
    return {};
}

Result<qint64, std::error_code> readAt(int fd, char* data, qint64 size, qint64 offset) {
    for (;;) {
        // One read, which may return fewer than `size` bytes, and 0 at the end of the file.
        const ssize_t got = ::pread(fd, data, static_cast<size_t>(size), offset);
        if (got >= 0) {
            return qint64(got);
        }
        if (errno != EINTR) {
            return lastError();
        }
    }
}

namespace {

std::atomic<bool> exclusiveRenameRefused{false};

} // namespace

void setExclusiveRenameRefusedForTests(bool refused) {
    exclusiveRenameRefused = refused;
}

std::error_code renameExclusive(int fromDirFd, const QByteArray& from, int toDirFd,
                                const QByteArray& to) {
    // EINVAL is assumed when the test switch refuses renameat2, which sends the call down the link
    // fallback.
    int error = EINVAL;
    if (!exclusiveRenameRefused) {
        if (::renameat2(fromDirFd, from.constData(), toDirFd, to.constData(), RENAME_NOREPLACE) ==
            0) {
            return {};
        }
        error = errno;
    }
    // Only a missing RENAME_NOREPLACE (EINVAL or ENOSYS) falls back. EEXIST and every other error
    // are returned.
    if (error != EINVAL && error != ENOSYS) {
        return {error, std::generic_category()};
    }
    // No exclusive rename here: a hard link fails just as surely on a taken name.
    if (::linkat(fromDirFd, from.constData(), toDirFd, to.constData(), 0) != 0) {
        return lastError();
    }
    // The new name is in place; a left-over old name is only untidy.
    ::unlinkat(fromDirFd, from.constData(), 0);
    return {};
}

std::error_code syncDescriptor(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return lastError();
        }
    }
    return {};
}

UniqueFd openFolder(const QByteArray& path) {
    return UniqueFd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd openFolderAt(int parentFd, const QByteArray& name) {
    return UniqueFd(
        ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd reopenFolder(int folderFd) {
    // Opening "." makes a new open file description, with its own offset and without this folder's
    // flock lock.
    return UniqueFd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Result<QString, std::error_code> currentPath(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return failure(lastError());
    }
    // A removed file keeps its descriptor, and the kernel names it with " (deleted)" appended.
    if (info.st_nlink == 0) {
        return failure(std::error_code(ENOENT, std::generic_category()));
    }
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray target(PATH_MAX, '\0');
    // readlink does not end the name with a NUL, so the length it returns is what counts.
    const ssize_t length = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (length < 0) {
        return failure(lastError());
    }
    // A result that fills the buffer may have been cut short, and one not starting with / (a pipe
    // or a socket) names no path.
    if (length >= target.size() || !target.startsWith('/')) {
        return failure(std::error_code(ENAMETOOLONG, std::generic_category()));
    }
    target.truncate(length);
    return QFile::decodeName(target);
}

Result<void, std::error_code> createFolders(const QString& path) {
    const QByteArray encoded = encodedPath(path);
    std::error_code error;
    // Folders that already exist are not an error; only a failure to make one sets `error`.
    std::filesystem::create_directories(
        std::filesystem::path(std::string(encoded.constData(), encoded.size())), error);
    if (error) {
        return failure(error);
    }
    return {};
}

QByteArray encodedPath(const QString& path) {
    return QFile::encodeName(path);
}

namespace {

// Reads until the end or until `limit` bytes are in; EINTR retried.
Result<QByteArray, std::error_code> readAtMost(int fd, qint64 limit) {
    QByteArray bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        // Reserving one byte past the size lets the read that meets the end fit without growing
        // the buffer.
        bytes.reserve(std::min<qint64>(info.st_size + 1, limit));
    }
    constexpr qint64 chunk = 64 * 1024;
    for (;;) {
        // With limit 100001 and every read filling its room, reads take 65536 and then 34465
        // bytes. After that, room is 0 and the bytes return without a further read.
        const qint64 room = std::min(chunk, limit - bytes.size());
        if (room <= 0) {
            return bytes;
        }
        const qsizetype filled = bytes.size();
        // The buffer is grown by `room` before each read and cut back to the bytes actually read.
        bytes.resize(filled + room);
        const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(room));
        if (got < 0) {
            bytes.resize(filled);
            if (errno == EINTR) {
                continue;
            }
            return failure(lastError());
        }
        bytes.resize(filled + got);
        if (got == 0) {
            return bytes;
        }
    }
}

constexpr int maxTreeDepth = 32;

Result<void, std::error_code> removeTreeAt(int parentFd, const QByteArray& name, int depth) {
    const UniqueFd folder(
        ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid()) {
        // A folder already gone counts as removed, as do entries that vanish between listing and
        // removal.
        if (errno == ENOENT) {
            return {};
        }
        return failure(lastError());
    }
    auto names = listFolder(folder.get());
    if (!names) {
        return failure(names.error());
    }
    for (const QByteArray& entry : names.value()) {
        struct stat info {};
        // Links are looked at, not followed, so a link to a folder is unlinked and its target left
        // alone.
        if (::fstatat(folder.get(), entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            // At most thirty-two nested levels are removed. A deeper folder fails with
            // filename_too_long, and what was removed before stays removed.
            if (depth >= maxTreeDepth) {
                return failure(std::make_error_code(std::errc::filename_too_long));
            }
            if (auto removed = removeTreeAt(folder.get(), entry, depth + 1); !removed) {
                return removed;
            }
        } else if (::unlinkat(folder.get(), entry.constData(), 0) != 0 && errno != ENOENT) {
            return failure(lastError());
        }
    }
    if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return failure(lastError());
    }
    return {};
}

} // namespace

Result<QByteArray, std::error_code> readAll(int fd, qint64 maxBytes) {
    // One byte more than allowed is asked for, to tell exactly maxBytes from more. With maxBytes
    // 10, eleven bytes read means file_too_large.
    auto bytes = readAtMost(fd, maxBytes + 1);
    if (bytes && bytes.value().size() > maxBytes) {
        return failure(std::make_error_code(std::errc::file_too_large));
    }
    return bytes;
}

Result<QByteArray, std::error_code> readUpTo(int fd, qint64 maxBytes) {
    // Unlike readAll, a longer file is cut at maxBytes without an error.
    return readAtMost(fd, maxBytes);
}

Result<std::vector<QByteArray>, std::error_code> listFolder(int folderFd, int maxEntries) {
    // fdopendir takes over its descriptor: give it a copy of the caller's.
    const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return failure(lastError());
    }
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        const std::error_code error = lastError();
        ::close(copy);
        return failure(error);
    }
    // The copy shares the offset of the caller's descriptor: start at the beginning.
    ::rewinddir(stream);
    std::vector<QByteArray> names;
    // Stops after maxEntries names, in whatever order readdir returns them; . and .. are left out
    // and not counted.
    while (static_cast<int>(names.size()) < maxEntries) {
        // readdir returns null both at the end and on error; only errno, cleared first, tells them
        // apart.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) {
                const std::error_code error = lastError();
                ::closedir(stream);
                return failure(error);
            }
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(stream);
    return names;
}

Result<void, std::error_code> removeTree(int parentFd, const QByteArray& name) {
    return removeTreeAt(parentFd, name, 0);
}

} // namespace vimble::files
