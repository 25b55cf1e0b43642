/*
 * Implements the stores' file operations on POSIX descriptors, resolving each name relative to an
 * open folder descriptor. Writes go through writeTemporary, which makes an exclusive hidden
 * temporary, writes, fsyncs and stamps it. writeFileAtomically then renames that temporary over
 * the name, while createFileExclusively hard-links it and unlinks it. Reads check type and size on
 * the opened descriptor before reading. A process-wide hook, set through
 * setBeforeRenameHookForTests, runs between a finished temporary and its rename.
 */
#include "Platform/Storage/SafeFiles.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble::storage {
namespace {

// A function-local static, so the hook exists at first use; an empty function means no hook.
std::function<void()>& beforeRenameHook() {
    static std::function<void()> hook;
    return hook;
}

QByteArray path(const QString& name) {
    return files::encodedPath(name);
}

// Seconds and nanoseconds as one count, e.g. 2 s and 5 ns give 2000000005.
qint64 nanoseconds(const timespec& time) {
    return static_cast<qint64>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// files::writeAll gives a value that is false on success, so the negation makes true mean every
// byte was written.
bool writeAll(int fd, const QByteArray& bytes) {
    return !files::writeAll(fd, bytes);
}

FileStamp stampFromStat(const struct stat& info);

} // namespace

UniqueFd openDirectory(int parentFd, const QString& name, bool create) {
    const QByteArray native = path(name);
    // EEXIST is accepted so an existing folder is just opened; O_NOFOLLOW then refuses a link
    // standing in its place.
    if (create && ::mkdirat(parentFd, native.constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return UniqueFd(
        ::openat(parentFd, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd openDirectoryPath(const QString& absolutePath, bool create) {
    // Relative paths are refused because the walk starts at the root.
    if (!absolutePath.startsWith(QLatin1Char('/'))) {
        return {};
    }
    UniqueFd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QStringList parts = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Each part is opened below the previous one, without O_NOFOLLOW. A failed openat leaves
    // current invalid, which ends the loop and is returned.
    for (qsizetype i = 0; i < parts.size() && current.isValid(); ++i) {
        const QByteArray native = path(parts[i]);
        if (create && ::mkdirat(current.get(), native.constData(), 0700) != 0 && errno != EEXIST) {
            return {};
        }
        current = UniqueFd(
            ::openat(current.get(), native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return current;
}

std::optional<LinkTarget> followLinks(int dirFd, const QString& name) {
    // As many hops as the kernel allows before ELOOP.
    constexpr int kMaxHops = 40;
    // Works on a duplicate of dirFd, so the result owns its own descriptor and the caller's stays
    // open.
    LinkTarget at{UniqueFd(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0)), name};
    if (!at.dir.isValid()) {
        return std::nullopt;
    }
    // Each pass reads one link at at.dir/at.name. EINVAL (not a link) or ENOENT (nothing there)
    // ends the walk at the current place.
    for (int hop = 0; hop < kMaxHops; ++hop) {
        char target[PATH_MAX];
        const ssize_t length =
            ::readlinkat(at.dir.get(), path(at.name).constData(), target, sizeof target);
        if (length < 0) {
            if (errno == EINVAL || errno == ENOENT) {
                return at;
            }
            return std::nullopt;
        }
        // A target that fills the whole buffer may be cut off, so it is refused.
        if (length == static_cast<ssize_t>(sizeof target)) {
            return std::nullopt;
        }
        const QByteArray text(target, length);
        // Example: target "a/b/c" gives slash 3, leaf "c" and folder "a/b"; target "x" gives slash
        // -1 and leaf "x" with the folder unchanged; "/x" gives folder "/".
        const qsizetype slash = text.lastIndexOf('/');
        const QByteArray leaf = text.mid(slash + 1);
        if (leaf.isEmpty() || leaf == "." || leaf == "..") {
            return std::nullopt;
        }
        if (slash >= 0) {
            // "/" alone for a target in the root; openat ignores the folder for absolute ones.
            const QByteArray folder = slash == 0 ? QByteArray("/") : text.left(slash);
            // A relative folder is resolved from the folder holding the link, the same way the
            // kernel resolves it.
            UniqueFd next(
                ::openat(at.dir.get(), folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!next.isValid()) {
                return std::nullopt;
            }
            at.dir = std::move(next);
        }
        at.name = QString::fromUtf8(leaf);
    }
    // Still a link after kMaxHops hops: treated as a loop.
    return std::nullopt;
}

ReadResult readFile(int dirFd, const QString& name, qint64 maxBytes) {
    // O_NONBLOCK keeps the open from waiting on a FIFO. ELOOP (a link, refused by O_NOFOLLOW) and
    // ENXIO count as unreadable, not failed.
    UniqueFd fd(
        ::openat(dirFd, path(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid()) {
        switch (errno) {
        case ENOENT:
            return ReadError::missing;
        case ELOOP:
        case ENXIO:
            return ReadError::unreadable;
        default:
            return ReadError::failed;
        }
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return ReadError::failed;
    }
    // Type and size come from the opened descriptor, so they describe the file actually read, not
    // whatever the name points to later.
    if (!S_ISREG(info.st_mode)) {
        return ReadError::unreadable;
    }
    if (info.st_size > maxBytes) {
        return ReadError::tooLarge;
    }
    // The file may still grow: the read is capped too.
    auto bytes = files::readAll(fd.get(), maxBytes);
    if (!bytes) {
        // file_too_large from the capped read means the file grew past maxBytes after fstat.
        return bytes.error() == std::errc::file_too_large ? ReadError::tooLarge : ReadError::failed;
    }
    return std::move(bytes).value();
}

std::optional<FileStamp> stampOf(int dirFd, const QString& name) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW stamps a link itself, not its target.
    if (::fstatat(dirFd, path(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return stampFromStat(info);
}

namespace {

FileStamp stampFromStat(const struct stat& info) {
    return FileStamp{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim)};
}

// A complete, synced temporary next to its final name; none when it could not be written.
std::optional<std::pair<QByteArray, FileStamp>> writeTemporary(int dirFd, const QString& name,
                                                               const QByteArray& bytes) {
    // The leading dot hides the temporary from listDirectory. The random hex suffix and O_EXCL
    // keep two writers from sharing one temporary; name "k" gives ".k.tmp-" followed by hex
    // digits.
    const QString temporary =
        QStringLiteral(".%1.tmp-%2")
            .arg(name, QString::number(QRandomGenerator::system()->generate64(), 16));
    QByteArray tempPath = path(temporary);
    UniqueFd fd(::openat(dirFd, tempPath.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isValid()) {
        return std::nullopt;
    }
    struct stat info {};
    // fstat after fsync records the stamp of the finished content. On any failure the partial
    // temporary is unlinked.
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || ::fstat(fd.get(), &info) != 0) {
        ::unlinkat(dirFd, tempPath.constData(), 0);
        return std::nullopt;
    }
    if (beforeRenameHook()) {
        beforeRenameHook()();
    }
    return std::pair(std::move(tempPath), stampFromStat(info));
}

} // namespace

std::optional<FileStamp> writeFileAtomically(int dirFd, const QString& name,
                                             const QByteArray& bytes) {
    const auto temporary = writeTemporary(dirFd, name, bytes);
    if (!temporary) {
        return std::nullopt;
    }
    // The rename replaces name in one step, so readers see either the old file or the new one. The
    // temporary is removed on failure, and the folder fsync afterwards makes the rename durable.
    if (::renameat(dirFd, temporary->first.constData(), dirFd, path(name).constData()) != 0) {
        ::unlinkat(dirFd, temporary->first.constData(), 0);
        return std::nullopt;
    }
    ::fsync(dirFd);
    return temporary->second;
}

bool createFileExclusively(int dirFd, const QString& name, const QByteArray& bytes) {
    const auto temporary = writeTemporary(dirFd, name, bytes);
    if (!temporary) {
        return false;
    }
    // linkat fails instead of replacing an existing name. The temporary is unlinked either way, so
    // on success the new name is the only copy.
    const bool linked =
        ::linkat(dirFd, temporary->first.constData(), dirFd, path(name).constData(), 0) == 0;
    ::unlinkat(dirFd, temporary->first.constData(), 0);
    ::fsync(dirFd);
    return linked;
}

bool removeFile(int dirFd, const QString& name) {
    // A file that is already gone counts as removed.
    if (::unlinkat(dirFd, path(name).constData(), 0) != 0 && errno != ENOENT) {
        return false;
    }
    ::fsync(dirFd);
    return true;
}

bool moveAside(int dirFd, const QString& name) {
    // Tries ".damaged-1" through ".damaged-999": EEXIST moves on to the next number, and any other
    // error stops.
    for (int n = 1; n < 1000; ++n) {
        const QByteArray target = path(QStringLiteral("%1.damaged-%2").arg(name).arg(n));
        const int error = files::renameExclusive(dirFd, path(name), dirFd, target).value();
        if (error == 0) {
            ::fsync(dirFd);
            return true;
        }
        if (error != EEXIST) {
            return false;
        }
    }
    return false;
}

namespace {

QStringList entriesOf(int dirFd, bool withHidden) {
    QStringList names;
    // fdopendir owns the descriptor it is given, so it gets a duplicate and closedir leaves dirFd
    // open. The rewinddir below starts from the first entry even if the shared offset had moved.
    const int copy = ::dup(dirFd);
    if (copy < 0) {
        return names;
    }
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        // withHidden keeps all but "." and ".."; without it, every name starting with a dot is
        // dropped, temporaries included.
        if (withHidden ? name != "." && name != ".." : !name.starts_with('.')) {
            names.append(QString::fromUtf8(entry->d_name));
        }
    }
    ::closedir(dir);
    return names;
}

// An entry openDirectory cannot open as a folder (a file, or a link refused by O_NOFOLLOW) is
// unlinked. A folder has its entries removed recursively, with their results ignored, and is then
// removed itself, which fails if anything stayed.
bool removeTreeAt(int parentFd, const QString& name, int depth) {
    // Our own folders are shallow; deeper means something else is in there.
    constexpr int kMaxDepth = 8;
    {
        const UniqueFd dir = openDirectory(parentFd, name, false);
        if (!dir.isValid()) {
            return ::unlinkat(parentFd, path(name).constData(), 0) == 0 || errno == ENOENT;
        }
        // Past eight levels the folder is left in place and false is returned.
        if (depth >= kMaxDepth) {
            return false;
        }
        for (const QString& entry : entriesOf(dir.get(), true)) {
            removeTreeAt(dir.get(), entry, depth + 1);
        }
    }
    // Runs after the block has closed the folder's descriptor.
    return ::unlinkat(parentFd, path(name).constData(), AT_REMOVEDIR) == 0;
}

} // namespace

bool removeTree(int parentFd, const QString& name) {
    return removeTreeAt(parentFd, name, 0);
}

// Hidden entries, temporaries among them, are left out.
QStringList listDirectory(int dirFd) {
    return entriesOf(dirFd, false);
}

// Replaces any earlier hook; an empty function turns it off.
void setBeforeRenameHookForTests(std::function<void()> hook) {
    beforeRenameHook() = std::move(hook);
}

} // namespace vimble::storage
