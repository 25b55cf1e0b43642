#include "CaptureInfrastructure/DragTransfer.h"

#include "CaptureInfrastructure/ArtifactTransfer.h"
#include "CaptureInfrastructure/StaleFileSweep.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

constexpr int openDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    // Closes and reports a failed close, which can hide a failed write.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeOwnerMarker(const QString& directory) {
    const Descriptor folder(::open(encoded(directory).constData(), openDirectoryFlags));
    if (!folder.valid()) {
        return false;
    }
    Descriptor marker(::openat(folder.get(), ".owner",
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!marker.valid()) {
        return false;
    }
    const std::size_t length = sizeof(TransferSnapshot::ownerMarker) - 1;
    return writeAll(marker.get(), TransferSnapshot::ownerMarker, length) &&
           ::fsync(marker.get()) == 0 && marker.close();
}

// Reads one chunk at the offset; -1 on error.
ssize_t readChunk(int fd, std::vector<char>& buffer, off_t offset) {
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

} // namespace

TransferSnapshot::TransferSnapshot(CaptureArtifact artifact, QString directory,
                                   int sourceDescriptor, Cleanup cleanup)
    : m_artifact(std::move(artifact))
    , m_directory(std::move(directory))
    , m_sourceDescriptor(sourceDescriptor)
    , m_cleanup(std::move(cleanup)) {}

TransferSnapshot::~TransferSnapshot() {
    ::close(m_sourceDescriptor);
    if (m_cleanup) {
        m_cleanup(m_directory, exportedFileURL() ? handedOutDelaySeconds : 0);
    }
}

std::variant<std::shared_ptr<TransferSnapshot>, ArtifactTransferError>
TransferSnapshot::create(const CaptureArtifact& artifact, bool clone,
                         const std::optional<QString>& folder, Cleanup cleanup) {
    const QString sourcePath = artifact.url().toLocalFile();
    Descriptor source(
        ::open(encoded(sourcePath).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!source.valid()) {
        return ArtifactTransferError::unreadableFile;
    }
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString base = folder ? *folder : QDir::tempPath();
    const QString name =
        (folder ? QStringLiteral(".vimble-drag-") : QStringLiteral("vimble-drag-")) + uuid;
    const QString directory = QDir(base).filePath(name);
    const QString copyPath = QDir(directory).filePath(QFileInfo(sourcePath).fileName());
    const CaptureArtifact copy(artifact.id(), QUrl::fromLocalFile(copyPath), artifact.contentType(),
                               artifact.revision(), artifact.pixelScale());

    if (::mkdir(encoded(directory).constData(), 0700) != 0) {
        return ArtifactTransferError::snapshotFailed;
    }
    const auto failAfterFolder = [&] {
        ArtifactTransfer::removeDragFolder(directory);
        return ArtifactTransferError::snapshotFailed;
    };
    if (folder && !writeOwnerMarker(directory)) {
        return failAfterFolder();
    }
    bool prepared = false;
    if (clone) {
        Descriptor target(::open(encoded(copyPath).constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!target.valid()) {
            return failAfterFolder();
        }
        if (::ioctl(target.get(), FICLONE, source.get()) == 0) {
            if (::fchmod(target.get(), 0600) != 0 || !target.close()) {
                return failAfterFolder();
            }
            prepared = true;
        } else {
            // Without cloning the bytes are copied later into a fresh exclusive file; the empty
            // one must not stay in its way.
            target.close();
            ::unlink(encoded(copyPath).constData());
        }
    }
    auto snapshot = std::shared_ptr<TransferSnapshot>(
        new TransferSnapshot(copy, directory, source.release(), std::move(cleanup)));
    snapshot->m_prepared = prepared;
    return snapshot;
}

std::optional<TransferFailure> TransferSnapshot::prepare(const std::stop_token& stop) {
    const std::lock_guard guard(m_lock);
    if (m_prepared) {
        return std::nullopt;
    }
    return copyLocked(stop);
}

std::optional<TransferFailure> TransferSnapshot::copyLocked(const std::stop_token& stop) {
    const QByteArray copyPath = encoded(m_artifact.url().toLocalFile());
    Descriptor target(
        ::open(copyPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target.valid()) {
        return ArtifactTransferError::snapshotFailed;
    }
    const auto fail = [&](TransferFailure failure) -> std::optional<TransferFailure> {
        target.close();
        ::unlink(copyPath.constData());
        return failure;
    };
    std::vector<char> buffer(chunkBytes);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = readChunk(m_sourceDescriptor, buffer, offset);
        if (n < 0) {
            return fail(ArtifactTransferError::snapshotFailed);
        }
        if (n == 0) {
            break;
        }
        if (stop.stop_requested()) {
            return fail(TransferCancelled{});
        }
        if (!writeAll(target.get(), buffer.data(), static_cast<std::size_t>(n))) {
            return fail(ArtifactTransferError::snapshotFailed);
        }
        offset += n;
    }
    if (::fsync(target.get()) != 0 || !target.close()) {
        ::unlink(copyPath.constData());
        return ArtifactTransferError::snapshotFailed;
    }
    m_prepared = true;
    return std::nullopt;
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

void sleepContinuous(double seconds) {
    if (!(seconds > 0)) {
        return;
    }
    timespec until{};
    ::clock_gettime(CLOCK_BOOTTIME, &until);
    const double whole = std::floor(seconds);
    until.tv_sec += static_cast<time_t>(whole);
    until.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
    if (until.tv_nsec >= 1'000'000'000) {
        until.tv_sec += 1;
        until.tv_nsec -= 1'000'000'000;
    }
    while (::clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void removeDragFolder(const QString& directory) {
    const QFileInfo info(directory);
    // The save folder itself may be a link the user chose; only the drag folder must not be one.
    const Descriptor parent(
        ::open(encoded(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.valid()) {
        removeDragFolderAt(parent.get(), encoded(info.fileName()));
    }
}

void removeDragFolderAt(int parentFd, const QByteArray& name) {
    Descriptor folder(::openat(parentFd, name.constData(), openDirectoryFlags));
    if (!folder.valid()) {
        return;
    }
    // fdopendir takes over the descriptor.
    DIR* entries = ::fdopendir(folder.get());
    if (entries == nullptr) {
        return;
    }
    const int folderFd = folder.release();
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
    }
    ::closedir(entries);
    ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR);
}

void scheduleRemoval(const QString& directory, const LeasePtr& lease, double delaySeconds,
                     const Sleeper& sleep) {
    if (!(delaySeconds > 0)) {
        removeDragFolder(directory);
        return;
    }
    std::thread([directory, lease, delaySeconds, sleep] {
        (sleep ? sleep : Sleeper(sleepContinuous))(delaySeconds);
        removeDragFolder(directory);
    }).detach();
}

void reapStaleDragCopies(const LeasePtr& lease) {
    if (!lease) {
        return;
    }
    QThreadPool::globalInstance()->start([lease] {
        sweepStaleFiles(QUrl::fromLocalFile(QDir::cleanPath(lease->url().toLocalFile())),
                        QDateTime::currentDateTimeUtc());
    });
}

std::variant<std::shared_ptr<ArtifactDragFile>, ArtifactTransferError, TransferCancelled>
dragFile(const CaptureArtifact& artifact, const LeasePtr& lease, const std::stop_token& stop,
         const DragOptions& options) {
    if (stop.stop_requested()) {
        return TransferCancelled{};
    }
    if (const auto invalid = validate(artifact)) {
        return *invalid;
    }
    const QString folder = QDir::cleanPath(QFileInfo(artifact.url().toLocalFile()).absolutePath());
    if (lease && QDir::cleanPath(lease->url().toLocalFile()) != folder) {
        return ArtifactTransferError::snapshotFailed;
    }
    if (options.sweep) {
        options.sweep(folder);
    } else {
        sweepStaleFiles(QUrl::fromLocalFile(folder), QDateTime::currentDateTimeUtc());
    }
    const double handedOutDelay = options.handedOutDelaySeconds;
    const Sleeper sleep = options.sleep;
    auto made = TransferSnapshot::create(
        artifact, true, folder,
        [lease, handedOutDelay, sleep](const QString& directory, double delaySeconds) {
            scheduleRemoval(directory, lease, delaySeconds > 0 ? handedOutDelay : 0, sleep);
        });
    if (const auto* error = std::get_if<ArtifactTransferError>(&made)) {
        return *error;
    }
    std::shared_ptr<TransferSnapshot> snapshot =
        std::get<std::shared_ptr<TransferSnapshot>>(std::move(made));
    if (const auto failure = snapshot->prepare(stop)) {
        if (std::holds_alternative<TransferCancelled>(*failure)) {
            return TransferCancelled{};
        }
        return std::get<ArtifactTransferError>(*failure);
    }
    if (const auto invalid = validate(snapshot->artifact())) {
        return *invalid;
    }
    if (stop.stop_requested()) {
        return TransferCancelled{};
    }
    const QUrl url = snapshot->artifact().url();
    snapshot->setExportedFileURL(true);
    return std::make_shared<ArtifactDragFile>(url, std::move(snapshot));
}

} // namespace ArtifactTransfer
} // namespace vimble
