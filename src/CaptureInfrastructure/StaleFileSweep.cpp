#include "CaptureInfrastructure/StaleFileSweep.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "CaptureInfrastructure/DragTransfer.h"
#include "Platform/Files/PlatformFiles.h"

#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

constexpr qint64 markerAgeSeconds = 3600;
constexpr qint64 dragFolderAgeSeconds = 86'400;

bool isUuid(QByteArrayView text) {
    return text.size() == 36 && !QUuid::fromString(QLatin1StringView(text)).isNull();
}

bool ownRegularFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

// Exactly `expected`, read through a descriptor that did not follow a link.
bool holdsExactly(int fd, const struct stat& info, const QByteArray& expected) {
    if (info.st_size != expected.size()) {
        return false;
    }
    QByteArray buffer(expected.size() + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + total, buffer.size() - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    return QByteArrayView(buffer.constData(), total) == expected;
}

files::UniqueFd openNoFollow(int folderFd, const char* name) {
    return files::UniqueFd(
        ::openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
}

bool isTemporaryName(QByteArrayView name) {
    for (QByteArrayView prefix : {QByteArrayView(".capture-"), QByteArrayView(".edit-")}) {
        if (!name.startsWith(prefix)) {
            continue;
        }
        const QByteArrayView rest = name.sliced(prefix.size());
        if (rest.size() < 37 || rest[36] != '.' || !isUuid(rest.first(36))) {
            return false;
        }
        const QByteArrayView extension = rest.sliced(37);
        return extension == "webp" || extension == "jpg" || extension == "png" ||
               extension == "mp4";
    }
    return false;
}

} // namespace

const QByteArray& transientExportMarkerContents() {
    static const QByteArray contents(TransferSnapshot::ownerMarker);
    return contents;
}

bool isStaleReservationMarker(int folderFd, const QByteArray& name, qint64 cutoffSeconds) {
    const files::UniqueFd fd = openNoFollow(folderFd, name.constData());
    struct stat info {};
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0 || !ownRegularFile(info) ||
        info.st_mtim.tv_sec >= cutoffSeconds) {
        return false;
    }
    // A crash between creating a marker and writing it leaves it empty; it holds its name
    // just the same, so it must go too.
    return info.st_size == 0 || holdsExactly(fd.get(), info, reservationMarkerContents());
}

bool isStaleDragFolder(int folderFd, const QByteArray& name, qint64 cutoffSeconds) {
    struct stat info {};
    if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        info.st_mtim.tv_sec >= cutoffSeconds) {
        return false;
    }
    const files::UniqueFd folder(
        ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid()) {
        return false;
    }
    const files::UniqueFd owner = openNoFollow(folder.get(), ".owner");
    struct stat ownerInfo {};
    if (!owner.isValid() || ::fstat(owner.get(), &ownerInfo) != 0 || !ownRegularFile(ownerInfo)) {
        return false;
    }
    return holdsExactly(owner.get(), ownerInfo, transientExportMarkerContents());
}

bool isStaleTemporary(int folderFd, const QByteArray& name, qint64 cutoffSeconds) {
    const files::UniqueFd fd = openNoFollow(folderFd, name.constData());
    struct stat info {};
    return fd.isValid() && ::fstat(fd.get(), &info) == 0 && ownRegularFile(info) &&
           info.st_mtim.tv_sec < cutoffSeconds;
}

QStringList sweepStaleFiles(const QUrl& folder, const QDateTime& now,
                            const CancellationToken& token, SweepLimits limits) {
    QStringList removed;
    if (token.isCancelled()) {
        return removed;
    }
    const QByteArray path = folder.toLocalFile().toUtf8();
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return removed;
    }
    DIR* stream = ::fdopendir(fd);
    if (stream == nullptr) {
        ::close(fd);
        return removed;
    }
    const int folderFd = ::dirfd(stream);
    const qint64 t = now.toSecsSinceEpoch();
    for (int index = 0; index < limits.maxEntries && removed.size() < limits.maxRemovals; ++index) {
        if (token.isCancelled()) {
            break;
        }
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            break;
        }
        const QByteArray name(entry->d_name);
        const QString text = QString::fromUtf8(name);
        if (text.toUtf8() != name) {
            continue; // not valid UTF-8
        }
        bool isRemoved = false;
        if (name.startsWith('.') && name.endsWith(".reservation")) {
            if (isStaleReservationMarker(folderFd, name, t - markerAgeSeconds) &&
                !token.isCancelled()) {
                isRemoved = ::unlinkat(folderFd, name.constData(), 0) == 0;
            }
        } else if (name.startsWith(".vimble-drag-") && isUuid(QByteArrayView(name).sliced(13))) {
            if (isStaleDragFolder(folderFd, name, t - dragFolderAgeSeconds) &&
                !token.isCancelled()) {
                ArtifactTransfer::removeDragFolderAt(folderFd, name);
                struct stat gone {};
                isRemoved = ::fstatat(folderFd, name.constData(), &gone, AT_SYMLINK_NOFOLLOW) != 0;
            }
        } else if (isTemporaryName(name)) {
            // Crash leftovers of a write or an edit: full-size, so they go after a day too.
            if (isStaleTemporary(folderFd, name, t - dragFolderAgeSeconds) &&
                !token.isCancelled()) {
                isRemoved = ::unlinkat(folderFd, name.constData(), 0) == 0;
            }
        }
        if (isRemoved) {
            removed.append(text);
        }
    }
    ::closedir(stream);
    return removed;
}

} // namespace vimble
