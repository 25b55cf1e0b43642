#pragma once

#include "Base/Result.h"
#include "CaptureInfrastructure/ArtifactTransferError.h"
#include "CaptureInfrastructure/CaptureFileNames.h"
#include "CaptureInfrastructure/DragRemovalScheduler.h"
#include "Platform/Async/Cancellation.h"
#include "Platform/Files/PlatformFiles.h"
#include "VimbleCore/CaptureArtifact.h"
#include "VimbleCore/FileAccessLease.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace vimble {

// A drag copy was cancelled by its caller.
struct TransferCancelled {
    bool operator==(const TransferCancelled&) const = default;
};

using TransferFailure = std::variant<ArtifactTransferError, TransferCancelled>;

// A private copy of a capture in a drag folder of its own. The folder goes when the snapshot
// is released: at once, or after the hand-out delay when the copy's URL was handed out.
class TransferSnapshot {
public:
    // Called once at release with the drag folder and the delay in seconds; any thread.
    using Cleanup = std::function<void(const QString& directory, double delaySeconds)>;

    static constexpr double handedOutDelaySeconds = CaptureFileNames::handedOutDelaySeconds;

    // Opens the capture, makes the drag folder (hidden, with the owner marker, when a folder is
    // given; in the temporary folder otherwise) and tries to clone the capture into it.
    [[nodiscard]] static Result<std::shared_ptr<TransferSnapshot>, ArtifactTransferError>
    create(const CaptureArtifact& artifact, bool clone, const std::optional<QString>& folder,
           Cleanup cleanup);

    ~TransferSnapshot();
    TransferSnapshot(const TransferSnapshot&) = delete;
    TransferSnapshot& operator=(const TransferSnapshot&) = delete;

    // Describes the copy.
    [[nodiscard]] const CaptureArtifact& artifact() const { return m_artifact; }
    [[nodiscard]] const QString& directory() const { return m_directory; }

    // Completes the copy once; later calls do nothing. A cancelled or failed copy leaves no file.
    [[nodiscard]] Result<void, TransferFailure> prepare(const CancellationToken& token = {});
    void setExportedFileURL(bool exported);
    [[nodiscard]] bool exportedFileURL() const;
    [[nodiscard]] bool isPrepared() const;

private:
    TransferSnapshot(CaptureArtifact artifact, QString directory, files::UniqueFd source,
                     Cleanup cleanup);
    [[nodiscard]] Result<void, TransferFailure> copyLocked(const CancellationToken& token);

    CaptureArtifact m_artifact;
    QString m_directory;
    files::UniqueFd m_source;
    Cleanup m_cleanup;
    mutable std::mutex m_lock;
    bool m_prepared = false;
    bool m_exportedFileURL = false;
};

// What the shelf holds while a drag is possible; releasing it releases the snapshot.
class ArtifactDragFile {
public:
    ArtifactDragFile(QUrl url, std::shared_ptr<TransferSnapshot> snapshot)
        : m_url(std::move(url))
        , m_snapshot(std::move(snapshot)) {}

    [[nodiscard]] const QUrl& url() const { return m_url; }
    // The drag was abandoned: remove the folder at once on release.
    void discard() { m_snapshot->setExportedFileURL(false); }

private:
    QUrl m_url;
    std::shared_ptr<TransferSnapshot> m_snapshot;
};

namespace ArtifactTransfer {

using LeasePtr = std::shared_ptr<const FileAccessLease>;

struct DragOptions {
    // Removes what a crash left behind in the capture folder before a new drag folder is made;
    // the stale-file sweep when unset.
    std::function<void(const QString& folder)> sweep;
    double handedOutDelaySeconds = TransferSnapshot::handedOutDelaySeconds;
};

// Prepares a drag copy of the capture in its own folder; a lease must be for that folder. The
// folder goes through `removals` once the drag file is released. Synchronous: run it off the
// main thread.
[[nodiscard]] Result<std::shared_ptr<ArtifactDragFile>, TransferFailure>
dragFile(const CaptureArtifact& artifact, const LeasePtr& lease, DragRemovalScheduler& removals,
         const CancellationToken& token = {}, const DragOptions& options = {});

// Removes a drag folder through descriptors, never following a symbolic link. A failure is
// logged: the start-up sweep tries again.
void removeDragFolder(const QString& directory);
void removeDragFolderAt(int parentFd, const QByteArray& name);

} // namespace ArtifactTransfer
} // namespace vimble
