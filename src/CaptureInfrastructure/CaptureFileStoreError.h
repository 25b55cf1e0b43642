#pragma once

#include "Base/RawValue.h"
#include "Base/Result.h"
#include "CaptureInfrastructure/ArtifactTransferError.h"
#include "CaptureInfrastructure/ImageExportError.h"
#include "VimbleCore/ExportNaming.h"

#include <QString>

#include <utility>
#include <variant>

namespace vimble {

enum class CaptureFileStoreError {
    invalidFolder,
    reservationFailed,
    nameExhausted,
    publicationFailed,
    foreignArtifact,
    revisionExhausted,
};

template <>
struct EnumCases<CaptureFileStoreError> {
    static constexpr std::array<std::pair<CaptureFileStoreError, std::string_view>, 6> table{{
        {CaptureFileStoreError::invalidFolder, "invalidFolder"},
        {CaptureFileStoreError::reservationFailed, "reservationFailed"},
        {CaptureFileStoreError::nameExhausted, "nameExhausted"},
        {CaptureFileStoreError::publicationFailed, "publicationFailed"},
        {CaptureFileStoreError::foreignArtifact, "foreignArtifact"},
        {CaptureFileStoreError::revisionExhausted, "revisionExhausted"},
    }};
};

// A failed system call on the folder or a file, with its errno.
struct FileSystemError {
    int code = 0;
    bool operator==(const FileSystemError&) const = default;
};

// Everything a store operation can fail with: its own errors and those it passes through.
using CaptureStoreError = std::variant<CaptureFileStoreError, ExportNamingError,
                                       ArtifactTransferError, ImageExportError, FileSystemError>;

// Case name (or "fileSystem(errno text)") for logs and the devtool.
[[nodiscard]] QString describe(const CaptureStoreError& error);

// A value or the one error that stopped it.
template <class T>
using CaptureStoreResult = Result<T, CaptureStoreError>;

} // namespace vimble
