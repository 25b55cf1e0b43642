#pragma once

#include "CaptureInfrastructure/ArtifactTransferError.h"
#include "CaptureInfrastructure/ImageExportError.h"
#include "VimbleCore/ExportNaming.h"
#include "VimbleCore/RawValue.h"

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
class CaptureStoreResult {
public:
    CaptureStoreResult(T value)
        : m_state(std::move(value)) {}
    template <class E>
    requires std::is_constructible_v<CaptureStoreError, E> CaptureStoreResult(E error)
        : m_state(CaptureStoreError(error)) {}

    [[nodiscard]] bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    [[nodiscard]] const T& value() const& { return std::get<0>(m_state); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(m_state)); }
    [[nodiscard]] const CaptureStoreError& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, CaptureStoreError> m_state;
};

} // namespace vimble
