#include "CaptureInfrastructure/ArtifactTransfer.h"

#include "CaptureInfrastructure/ImageExporter.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble::ArtifactTransfer {
namespace {

std::optional<ArtifactTransferError> validateMovie(const QByteArray& path) {
    // No-follow and non-blocking: the item may have been swapped since it was looked at.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return ArtifactTransferError::unreadableFile;
    }
    char head[32];
    ssize_t filled = 0;
    while (filled < ssize_t(sizeof head)) {
        const ssize_t count = ::read(fd, head + filled, sizeof head - size_t(filled));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            filled = count < 0 ? -1 : filled;
            break;
        }
        filled += count;
    }
    ::close(fd);
    if (filled < 12 || std::memcmp(head + 4, "ftyp", 4) != 0) {
        return ArtifactTransferError::contentTypeMismatch;
    }
    return std::nullopt;
}

} // namespace

std::optional<ArtifactTransferError> validate(const CaptureArtifact& artifact) {
    const QByteArray path = QFile::encodeName(artifact.url().toLocalFile());
    struct stat status {};
    if (!artifact.url().isLocalFile() || ::lstat(path.constData(), &status) != 0) {
        return ArtifactTransferError::missingFile;
    }
    if (!S_ISREG(status.st_mode)) {
        return ArtifactTransferError::notRegularFile;
    }
    if (status.st_size <= 0) {
        return ArtifactTransferError::emptyFile;
    }
    const std::optional<ImageFormat> format = artifact.contentType().imageFormat();
    if (!format) {
        return validateMovie(path);
    }
    const auto bytes = ImageExporter::readFile(artifact.url());
    if (!bytes || !ImageExporter::decode(bytes.value(), *format, 1)) {
        return ArtifactTransferError::contentTypeMismatch;
    }
    return std::nullopt;
}

} // namespace vimble::ArtifactTransfer
