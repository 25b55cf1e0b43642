/*
 * Checks that a capture artifact is a local, non-empty regular file whose bytes match its content
 * type. Image types must decode through ImageExporter; any other type is checked for an ISO
 * base-media "ftyp" box in its first 12 bytes.
 */
#include "CaptureInfrastructure/ArtifactTransfer.h"

#include "CaptureInfrastructure/ImageExporter.h"
#include "Platform/Files/PlatformFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble::ArtifactTransfer {
namespace {

Result<void, ArtifactTransferError> validateMovie(const QByteArray& path) {
    // No-follow and non-blocking: the item may have been swapped since it was looked at.
    const auto fd = files::openAt(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (!fd) {
        return ArtifactTransferError::unreadableFile;
    }
    const auto head = files::readUpTo(fd.value().get(), 32);
    // The box type occupies bytes 4–7, after the 4-byte size, so fewer than 12 bytes or another
    // tag is a mismatch.
    if (!head || head.value().size() < 12 || head.value().sliced(4, 4) != "ftyp") {
        return ArtifactTransferError::contentTypeMismatch;
    }
    return {};
}

} // namespace

Result<void, ArtifactTransferError> validate(const CaptureArtifact& artifact) {
    const QByteArray path = files::encodedPath(artifact.url().toLocalFile());
    struct stat status {};
    // lstat does not follow links, so a symbolic link fails the regular-file check below.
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
    // Images are fully decoded, not just sniffed, so a readable file with the wrong or broken
    // content is rejected.
    if (!bytes || !ImageExporter::decode(bytes.value(), *format, 1)) {
        return ArtifactTransferError::contentTypeMismatch;
    }
    return {};
}

} // namespace vimble::ArtifactTransfer
