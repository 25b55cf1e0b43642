/*
 * Decides which entries of a capture folder a crash left behind and removes them, working only
 * through a descriptor of that folder. sweepStaleFiles lists the folder once and sorts each name
 * by its shape into a reservation marker, a drag folder or a write or edit temporary. It then asks
 * the matching isStale check, which opens or stats without following links and requires the
 * current user's regular file (or folder) older than a cutoff. The cancellation token is checked
 * before each entry and again between the check and the removal.
 */
#include "CaptureInfrastructure/StaleFileSweep.h"

#include "CaptureInfrastructure/CaptureFileNames.h"
#include "CaptureInfrastructure/CaptureFilesLog.h"
#include "CaptureInfrastructure/DragTransfer.h"
#include "Platform/Files/PlatformFiles.h"

#include <QUuid>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

using CaptureFileNames::dragFolderAgeSeconds;
using CaptureFileNames::markerAgeSeconds;

// The length test comes first, so only the bare hyphenated form is parsed; the braced form is 38
// bytes and fails before QUuid sees it.
bool isUuid(QByteArrayView text) {
    return text.size() == 36 && !QUuid::fromString(QLatin1StringView(text)).isNull();
}

// Only a regular file owned by the real user ID of the running process counts; directories,
// devices and other users' files fail here.
bool ownRegularFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

// Exactly `expected`, read through a descriptor that did not follow a link.
bool holdsExactly(int fd, const struct stat& info, const QByteArray& expected) {
    // A size mismatch rejects without reading. Reading one byte more than expected means a file
    // that grew after fstat reads longer and compares unequal.
    if (info.st_size != expected.size()) {
        return false;
    }
    const auto held = files::readUpTo(fd, expected.size() + 1);
    return held && held.value() == expected;
}

// O_NOFOLLOW makes opening a symbolic link fail, and O_NONBLOCK keeps a FIFO under that name from
// blocking the open; any failure gives an invalid descriptor instead of an error.
files::UniqueFd openNoFollow(int folderFd, const QByteArray& name) {
    auto fd = files::openAt(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    return fd ? std::move(fd).value() : files::UniqueFd();
}

// Accepts a prefix, then 36 UUID characters, then '.', then bytes equal to one entry of
// CaptureFileNames::extensions. The first prefix that matches decides: a malformed rest returns
// false without trying the other prefix.
bool isTemporaryName(QByteArrayView name) {
    for (QByteArrayView prefix : {CaptureFileNames::capturePrefix, CaptureFileNames::editPrefix}) {
        if (!name.startsWith(prefix)) {
            continue;
        }
        const QByteArrayView rest = name.sliced(prefix.size());
        if (rest.size() < 37 || rest[36] != '.' || !isUuid(rest.first(36))) {
            return false;
        }
        const QByteArrayView extension = rest.sliced(37);
        return std::find(CaptureFileNames::extensions.begin(), CaptureFileNames::extensions.end(),
                         extension) != CaptureFileNames::extensions.end();
    }
    return false;
}

} // namespace

// Built on the first call as a function-local static and returned by reference, so every caller
// compares against the same bytes.
const QByteArray& transientExportMarkerContents() {
    static const QByteArray contents = CaptureFileNames::ownerMarker.toByteArray();
    return contents;
}

// The cutoff is an absolute epoch second. Failing to open or stat, not being the user's own
// regular file, or an mtime at or after the cutoff all keep the marker.
bool isStaleReservationMarker(int folderFd, const QByteArray& name, qint64 cutoffSeconds) {
    const files::UniqueFd fd = openNoFollow(folderFd, name);
    struct stat info {};
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0 || !ownRegularFile(info) ||
        info.st_mtim.tv_sec >= cutoffSeconds) {
        return false;
    }
    // A crash between creating a marker and writing it leaves it empty; it holds its name
    // just the same, so it must go too.
    static const QByteArray contents = CaptureFileNames::reservationMarker.toByteArray();
    return info.st_size == 0 || holdsExactly(fd.get(), info, contents);
}

bool isStaleDragFolder(int folderFd, const QByteArray& name, qint64 cutoffSeconds) {
    struct stat info {};
    // The name itself is stat'ed without following it, so a link to a folder is not S_ISDIR and is
    // never entered.
    if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        info.st_mtim.tv_sec >= cutoffSeconds) {
        return false;
    }
    // The folder counts only if the owner marker inside it is the user's own regular file holding
    // exactly the transient export marker bytes.
    const files::UniqueFd folder = files::openFolderAt(folderFd, name);
    if (!folder.isValid()) {
        return false;
    }
    const files::UniqueFd owner =
        openNoFollow(folder.get(), CaptureFileNames::ownerMarkerName.toByteArray());
    struct stat ownerInfo {};
    if (!owner.isValid() || ::fstat(owner.get(), &ownerInfo) != 0 || !ownRegularFile(ownerInfo)) {
        return false;
    }
    return holdsExactly(owner.get(), ownerInfo, transientExportMarkerContents());
}

// Same open and stat as for a marker, without a content check: the caller has already checked that
// the name has the temporary's shape.
bool isStaleTemporary(int folderFd, const QByteArray& name, qint64 cutoffSeconds) {
    const files::UniqueFd fd = openNoFollow(folderFd, name);
    struct stat info {};
    return fd.isValid() && ::fstat(fd.get(), &info) == 0 && ownRegularFile(info) &&
           info.st_mtim.tv_sec < cutoffSeconds;
}

QStringList sweepStaleFiles(const QUrl& folder, const QDateTime& now,
                            const CancellationToken& token, SweepLimits limits) {
    QStringList removed;
    // A token cancelled before the start returns an empty list without opening the folder.
    if (token.isCancelled()) {
        return removed;
    }
    // Every later check and removal is made relative to this descriptor, so all of them refer to
    // the folder opened here.
    const files::UniqueFd folderFd = files::openFolder(files::encodedPath(folder.toLocalFile()));
    if (!folderFd.isValid()) {
        return removed;
    }
    // listFolder is given limits.maxEntries as its bound; a listing failure is logged and nothing
    // is removed.
    const auto names = files::listFolder(folderFd.get(), limits.maxEntries);
    if (!names) {
        qCWarning(lcCaptureFiles) << "Sweep could not list the folder:"
                                  << QString::fromStdString(names.error().message());
        return removed;
    }
    // The comparisons use whole seconds against st_mtim.tv_sec: with now at 100000 and an age of
    // 3600 the cutoff is 96400, so an mtime of 96399 is stale and 96400 is not.
    const qint64 t = now.toSecsSinceEpoch();
    for (const QByteArray& name : names.value()) {
        // The cap counts only successful removals, so failed attempts do not use it up.
        if (token.isCancelled() || removed.size() >= limits.maxRemovals) {
            break;
        }
        // Round-tripping through QString drops names that are not valid UTF-8, because the
        // returned text could not name them exactly.
        const QString text = QString::fromUtf8(name);
        if (text.toUtf8() != name) {
            continue; // not valid UTF-8
        }
        bool isRemoved = false;
        const int dirFd = folderFd.get();
        const QByteArrayView dragPrefix = CaptureFileNames::dragFolderPrefix;
        // The dot-prefixed reservation case is tested first, so such a name never reaches the drag
        // folder or temporary tests.
        if (name.startsWith('.') && name.endsWith(CaptureFileNames::reservationSuffix)) {
            if (isStaleReservationMarker(dirFd, name, t - markerAgeSeconds) &&
                !token.isCancelled()) {
                isRemoved = files::removeAt(dirFd, name).hasValue();
            }
        } else if (name.startsWith(dragPrefix) &&
                   isUuid(QByteArrayView(name).sliced(dragPrefix.size()))) {
            if (isStaleDragFolder(dirFd, name, t - dragFolderAgeSeconds) && !token.isCancelled()) {
                ArtifactTransfer::removeDragFolderAt(dirFd, name);
                struct stat gone {};
                // Success is judged by nothing being left under that name, whatever
                // removeDragFolderAt reported.
                isRemoved = ::fstatat(dirFd, name.constData(), &gone, AT_SYMLINK_NOFOLLOW) != 0;
            }
        } else if (isTemporaryName(name)) {
            // Crash leftovers of a write or an edit: full-size, so they go after a day too.
            if (isStaleTemporary(dirFd, name, t - dragFolderAgeSeconds) && !token.isCancelled()) {
                isRemoved = files::removeAt(dirFd, name).hasValue();
            }
        }
        if (isRemoved) {
            // The reported entry is the UTF-8-checked text, which equals the raw bytes.
            removed.append(text);
        }
    }
    return removed;
}

} // namespace vimble
