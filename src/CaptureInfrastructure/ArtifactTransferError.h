/*
 * Names the reasons a capture file or its drag copy cannot be handed on. The EnumCases table gives
 * each reason a fixed text name.
 */
#pragma once

#include "Base/RawValue.h"

namespace vimble {

// Why a capture file (or its drag copy) cannot be handed on.
enum class ArtifactTransferError {
    missingFile,
    notRegularFile,
    emptyFile,
    contentTypeMismatch,
    unreadableFile,
    snapshotFailed,
};

template <>
struct EnumCases<ArtifactTransferError> {
    // The table holds one row per enumerator, six in all, so a new reason needs both an enumerator
    // and a row here.
    static constexpr std::array<std::pair<ArtifactTransferError, std::string_view>, 6> table{{
        {ArtifactTransferError::missingFile, "missingFile"},
        {ArtifactTransferError::notRegularFile, "notRegularFile"},
        {ArtifactTransferError::emptyFile, "emptyFile"},
        {ArtifactTransferError::contentTypeMismatch, "contentTypeMismatch"},
        {ArtifactTransferError::unreadableFile, "unreadableFile"},
        {ArtifactTransferError::snapshotFailed, "snapshotFailed"},
    }};
};

} // namespace vimble
