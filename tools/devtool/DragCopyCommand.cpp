// drag-copy FILE [--release-after S] [--delay S] [--discard]: a drag copy of a capture, kept
// until it would be removed.

#include "DevCommand.h"
#include "FileTypes.h"

#include "CaptureInfrastructure/DragTransfer.h"
#include "Platform/Async/BlockingWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>

namespace vimble::devtool::drag_copy_command {
namespace {

// Hands out one fixed URL. run uses it as the lease on the file's parent folder.
class FolderLease : public FileAccessLease {
public:
    explicit FolderLease(QUrl url)
        : m_url(std::move(url)) {}
    [[nodiscard]] QUrl url() const override { return m_url; }

private:
    QUrl m_url;
};

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto usage = [&] {
        err << "usage: drag-copy FILE [--release-after S] [--delay S] [--discard]\n";
        return 2;
    };
    QString file;
    double releaseAfter = 0;
    ArtifactTransfer::DragOptions options;
    bool discard = false;
    // Arguments may come in any order. The first non-option is the file, and a second non-option
    // is a usage error.
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Consumes the following argument by advancing i. A missing value yields 0 with ok false,
        // and negative values are rejected, so "--delay -1" is a usage error.
        const auto seconds = [&](double& target) {
            bool ok = false;
            target = i + 1 < args.size() ? args[++i].toDouble(&ok) : 0;
            return ok && target >= 0;
        };
        if (args[i] == QLatin1String("--release-after")) {
            if (!seconds(releaseAfter)) {
                return usage();
            }
        } else if (args[i] == QLatin1String("--delay")) {
            if (!seconds(options.handedOutDelaySeconds)) {
                return usage();
            }
        } else if (args[i] == QLatin1String("--discard")) {
            discard = true;
        } else if (file.isEmpty()) {
            file = QFileInfo(args[i]).absoluteFilePath();
        } else {
            return usage();
        }
    }
    // The content type comes from the extension. No file, or an extension without a type, is a
    // usage error.
    const auto contentType = contentTypeForPath(file);
    if (file.isEmpty() || !contentType) {
        return usage();
    }
    const CaptureArtifact artifact(ArtifactID::generate(), QUrl::fromLocalFile(file), *contentType,
                                   1, 1);
    const auto lease =
        std::make_shared<FolderLease>(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
    DragRemovalScheduler removals;
    auto result = ArtifactTransfer::dragFile(artifact, lease, removals, {}, options);
    if (!result) {
        // An error that is not an ArtifactTransferError is reported as "cancelled".
        const auto* error = std::get_if<ArtifactTransferError>(&result.error());
        err << "drag-copy: " << (error ? rawValue(*error) : QStringLiteral("cancelled")) << '\n';
        return 1;
    }
    auto dragFile = std::move(result).value();
    // Recorded before the handle is dropped. The disappearance of this folder marks the removal as
    // finished.
    const QString folder = QFileInfo(dragFile->url().toLocalFile()).absolutePath();
    // Flushed before the wait so a caller reading stdout gets the path at once.
    out << dragFile->url().toLocalFile() << '\n';
    out.flush();

    // Sleeps for releaseAfter seconds, 0 by default, converted from fractional seconds to the
    // clock's duration.
    waitBlocking(systemContinuousClock().sleep(std::chrono::duration_cast<ContinuousDuration>(
        std::chrono::duration<double>(releaseAfter))));
    // With --discard the copy is discarded before the handle is released; otherwise only the
    // release below happens.
    if (discard) {
        dragFile->discard();
    }
    dragFile.reset();
    // The removal waits on this event loop; stay until it is done.
    while (QFileInfo::exists(folder)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return 0;
}

const Registration registration{
    QStringLiteral("drag-copy"),
    {QStringLiteral("drag-copy FILE [--release-after S] [--delay S] [--discard]"), run}};

} // namespace
} // namespace vimble::devtool::drag_copy_command
