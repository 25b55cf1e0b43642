#pragma once

#include "Base/Result.h"
#include "CaptureInfrastructure/ArtifactTransferError.h"
#include "VimbleCore/CaptureArtifact.h"

namespace vimble::ArtifactTransfer {

// Proves that the file is what the record says: a regular, non-empty file whose content is a
// complete image of its format, or an MPEG-4 movie.
[[nodiscard]] Result<void, ArtifactTransferError> validate(const CaptureArtifact& artifact);

} // namespace vimble::ArtifactTransfer
