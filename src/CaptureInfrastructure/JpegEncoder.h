#pragma once

#include "CaptureInfrastructure/ImageExportError.h"
#include "CaptureInfrastructure/PixelRows.h"

#include <QByteArray>

namespace vimble {

// Baseline JPEG of opaque rows (the fourth byte is ignored), 4:2:0, quality as given.
[[nodiscard]] ImageExportResult<QByteArray> encodeJpeg(const PixelRows& rows, int quality);

} // namespace vimble
