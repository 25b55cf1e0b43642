/*
 * Makes private copies of captures in drag folders and removes those folders again.
 * TransferSnapshot::create opens the capture, makes a 0700 drag folder (with an owner marker when
 * a save folder is given) and tries a reflink clone. prepare copies the bytes when cloning did not
 * happen. The destructor passes the folder to its cleanup callback. dragFile chains the sweep,
 * create, prepare and validation, marks the URL as handed out and wraps the snapshot in an
 * ArtifactDragFile.
 */
#include "CaptureInfrastructure/DragTransfer.h"

#include "CaptureInfrastructure/ArtifactTransfer.h"
#include "CaptureInfrastructure/CaptureFilesLog.h"
#include "CaptureInfrastructure/StaleFileSweep.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <chrono>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

using files::encodedPath;
using files::UniqueFd;

// Creates the marker exclusively, writes it, syncs it and closes it. The files helpers return a
// value that tests true on failure, hence the negations. A marker that already exists makes
// creation fail.
bool writeOwnerMarker(const QString& directory) {
    const UniqueFd folder = files::openFolderAt(AT_FDCWD, encodedPath(directory));
    if (!folder.isValid()) {
        return false;
    }
    UniqueFd marker = files::createExclusive(
        folder.get(), QByteArray(CaptureFileNames::ownerMarkerName.toByteArray()));
    if (!marker.isValid()) {
        return false;
    }
    const QByteArrayView bytes = CaptureFileNames::ownerMarker;
    return !files::writeAll(marker.get(), bytes.data(), bytes.size()) &&
           !files::syncDescriptor(marker.get()) && marker.close() == 0;
}

} // namespace

TransferSnapshot::TransferSnapshot(CaptureArtifact artifact, QString directory,
                                   files::UniqueFd source, Cleanup cleanup)
    : m_artifact(std::move(artifact))
    , m_directory(std::move(directory))
    , m_source(std::move(source))
    , m_cleanup(std::move(cleanup)) {}

TransferSnapshot::~TransferSnapshot() {
    m_source.close();
    if (m_cleanup) {
        // When the URL was handed out, the folder stays for the hand-out delay so the receiver can
        // still read it. Otherwise the delay is 0 and the folder goes at once.
        m_cleanup(m_directory, exportedFileURL() ? handedOutDelaySeconds : 0);
    }
}

Result<std::shared_ptr<TransferSnapshot>, ArtifactTransferError>
TransferSnapshot::create(const CaptureArtifact& artifact, bool clone,
                         const std::optional<QString>& folder, Cleanup cleanup) {
    const QString sourcePath = artifact.url().toLocalFile();
    // O_NOFOLLOW refuses a capture path whose last part is a symbolic link, and O_NONBLOCK keeps a
    // FIFO from blocking the open. A later copy reads from this descriptor, even if the path
    // changes meanwhile.
    auto opened =
        files::openAt(AT_FDCWD, encodedPath(sourcePath), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (!opened) {
        return ArtifactTransferError::unreadableFile;
    }
    UniqueFd source = std::move(opened).value();
    // A fresh upper-case UUID without braces names the folder, so two drags of one capture never
    // share a folder.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString base = folder ? *folder : QDir::tempPath();
    const QString name = QString::fromLatin1(folder ? CaptureFileNames::dragFolderPrefix
                                                    : CaptureFileNames::temporaryDragFolderPrefix) +
                         uuid;
    const QString directory = QDir(base).filePath(name);
    const QString copyPath = QDir(directory).filePath(QFileInfo(sourcePath).fileName());
    // The copy keeps the capture's id, content type, revision and pixel scale. Only its URL points
    // into the drag folder.
    const CaptureArtifact copy(artifact.id(), QUrl::fromLocalFile(copyPath), artifact.contentType(),
                               artifact.revision(), artifact.pixelScale());

    if (!files::createFolderAt(AT_FDCWD, encodedPath(directory), 0700)) {
        return ArtifactTransferError::snapshotFailed;
    }
    // Once the folder exists, every failure removes the whole folder, with the marker and any
    // partial file in it.
    const auto failAfterFolder = [&] {
        ArtifactTransfer::removeDragFolder(directory);
        return ArtifactTransferError::snapshotFailed;
    };
    if (folder && !writeOwnerMarker(directory)) {
        return failAfterFolder();
    }
    bool prepared = false;
    if (clone) {
        UniqueFd target = files::createExclusive(AT_FDCWD, encodedPath(copyPath));
        if (!target.isValid()) {
            return failAfterFolder();
        }
        // FICLONE shares the source's data blocks on file systems that support it. Any failure
        // leads to the fallback: the empty target is removed and the bytes are copied in
        // prepare().
        if (::ioctl(target.get(), FICLONE, source.get()) == 0) {
            // A clone counts as prepared only after it is set to mode 0600 and closed cleanly.
            if (::fchmod(target.get(), 0600) != 0 || target.close() != 0) {
                return failAfterFolder();
            }
            prepared = true;
        } else {
            // Without cloning the bytes are copied later into a fresh exclusive file; the empty
            // one must not stay in its way.
            target.close();
            (void)files::removeAt(AT_FDCWD, encodedPath(copyPath));
        }
    }
    auto snapshot = std::shared_ptr<TransferSnapshot>(
        new TransferSnapshot(copy, directory, std::move(source), std::move(cleanup)));
    // The constructor does not take this flag, so it is set here. prepare() then skips the copy
    // for a clone.
    snapshot->m_prepared = prepared;
    return snapshot;
}

Result<void, TransferFailure> TransferSnapshot::prepare(const CancellationToken& token) {
    const std::lock_guard guard(m_lock);
    // The lock is held through the whole copy, so concurrent prepare() calls wait and then see
    // m_prepared.
    if (m_prepared) {
        return {};
    }
    return copyLocked(token);
}

Result<void, TransferFailure> TransferSnapshot::copyLocked(const CancellationToken& token) {
    const QByteArray copyPath = encodedPath(m_artifact.url().toLocalFile());
    // Exclusive creation fails when a file is already at the copy path. That is why every failed
    // attempt removes its file.
    UniqueFd target = files::createExclusive(AT_FDCWD, copyPath);
    if (!target.isValid()) {
        return ArtifactTransferError::snapshotFailed;
    }
    const auto fail = [&](TransferFailure failed) -> Result<void, TransferFailure> {
        target.close();
        (void)files::removeAt(AT_FDCWD, copyPath);
        return failure(failed);
    };
    // Rewinds the source descriptor, so a retry after a failed or cancelled attempt copies from
    // the first byte.
    if (::lseek(m_source.get(), 0, SEEK_SET) != 0) {
        return fail(ArtifactTransferError::snapshotFailed);
    }
    for (;;) {
        auto chunk = files::readUpTo(m_source.get(), CaptureFileNames::copyChunkBytes);
        if (!chunk) {
            return fail(ArtifactTransferError::snapshotFailed);
        }
        // An empty chunk means end of file.
        if (chunk.value().isEmpty()) {
            break;
        }
        // Cancellation is checked after each read, so an attempt stops within one chunk of
        // copyChunkBytes.
        if (token.isCancelled()) {
            return fail(TransferCancelled{});
        }
        if (files::writeAll(target.get(), chunk.value())) {
            return fail(ArtifactTransferError::snapshotFailed);
        }
    }
    // The copy is synced and closed before it is marked prepared. If either step fails, the
    // partial file is removed.
    if (files::syncDescriptor(target.get()) || target.close() != 0) {
        (void)files::removeAt(AT_FDCWD, copyPath);
        return ArtifactTransferError::snapshotFailed;
    }
    m_prepared = true;
    return {};
}

void TransferSnapshot::setExportedFileURL(bool exported) {
    const std::lock_guard guard(m_lock);
    m_exportedFileURL = exported;
}

bool TransferSnapshot::exportedFileURL() const {
    const std::lock_guard guard(m_lock);
    return m_exportedFileURL;
}

bool TransferSnapshot::isPrepared() const {
    const std::lock_guard guard(m_lock);
    return m_prepared;
}

namespace ArtifactTransfer {

void removeDragFolder(const QString& directory) {
    const QFileInfo info(directory);
    // The save folder itself may be a link the user chose; only the drag folder must not be one.
    const UniqueFd parent = files::openFolder(encodedPath(info.absolutePath()));
    if (parent.isValid()) {
        removeDragFolderAt(parent.get(), encodedPath(info.fileName()));
    }
}

void removeDragFolderAt(int parentFd, const QByteArray& name) {
    // A failure is only logged, and the folder stays for the start-up sweep.
    if (const auto removed = files::removeTree(parentFd, name); !removed) {
        qCWarning(lcCaptureFiles) << "Drag folder not removed:"
                                  << QString::fromStdString(removed.error().message());
    }
}

Result<std::shared_ptr<ArtifactDragFile>, TransferFailure>
dragFile(const CaptureArtifact& artifact, const LeasePtr& lease, DragRemovalScheduler& removals,
         const CancellationToken& token, const DragOptions& options) {
    if (token.isCancelled()) {
        return TransferCancelled{};
    }
    if (const auto valid = validate(artifact); !valid) {
        return valid.error();
    }
    const QString folder = QDir::cleanPath(QFileInfo(artifact.url().toLocalFile()).absolutePath());
    // A lease for a different folder is refused, because the removal holds the lease for the
    // folder the drag lives in.
    if (lease && QDir::cleanPath(lease->url().toLocalFile()) != folder) {
        return ArtifactTransferError::snapshotFailed;
    }
    // Leftovers from earlier drags are swept before a new drag folder is made, so they do not pile
    // up.
    if (options.sweep) {
        options.sweep(folder);
    } else {
        sweepStaleFiles(QUrl::fromLocalFile(folder), QDateTime::currentDateTimeUtc());
    }
    // Seconds as a double are converted with duration_cast. For example, 2.5 becomes 2.5 s in
    // ContinuousDuration's ticks, and any remainder below one tick is truncated.
    const auto handedOutDelay = std::chrono::duration_cast<ContinuousDuration>(
        std::chrono::duration<double>(options.handedOutDelaySeconds));
    auto made = TransferSnapshot::create(
        artifact, true, folder,
        [remove = removals.removerFor(lease), handedOutDelay](const QString& directory,
                                                              double delaySeconds) {
            // The snapshot passes its own delay. Any positive value maps to the configured
            // hand-out delay, and zero means removal now.
            remove(directory, delaySeconds > 0 ? handedOutDelay : ContinuousDuration::zero());
        });
    // From here on, an early return drops the snapshot. Its destructor then removes the folder at
    // once, because the URL was not yet marked as handed out.
    if (!made) {
        return made.error();
    }
    std::shared_ptr<TransferSnapshot> snapshot = std::move(made).value();
    if (auto prepared = snapshot->prepare(token); !prepared) {
        return prepared.error();
    }
    // The copy is validated like the source was, so a copy that fails validation is never handed
    // out.
    if (const auto valid = validate(snapshot->artifact()); !valid) {
        return valid.error();
    }
    if (token.isCancelled()) {
        return TransferCancelled{};
    }
    const QUrl url = snapshot->artifact().url();
    // Set last, so that only a drag file that reaches the caller delays removal on release.
    snapshot->setExportedFileURL(true);
    return std::make_shared<ArtifactDragFile>(url, std::move(snapshot));
}

} // namespace ArtifactTransfer
} // namespace vimble
