#pragma once

#include "CaptureInfrastructure/ImageExportError.h"
#include "CaptureInfrastructure/PixelRows.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace vimble {

// Lossy WebP (quality 90, method 4, sharp YUV, threaded). Premultiplied rows are un-premultiplied
// after import when unpremultiplies is set.
[[nodiscard]] ImageExportResult<QByteArray> encodeWebP(const PixelRows& rows, bool unpremultiplies);

// One complete still WebP into premultiplied RGBA, scaled by libwebp when maxPixelSize is given.
[[nodiscard]] ImageExportResult<QImage> decodeWebP(const QByteArray& bytes,
                                                   std::optional<int> maxPixelSize);

} // namespace vimble
