#pragma once

#include "CaptureInfrastructure/ImageExportError.h"
#include "CaptureInfrastructure/PixelRows.h"

#include <QByteArray>

namespace vimble {

enum class PngFilter { none, sub, up, paeth };

// Chosen by measurement (bench/ImageEncodeBench.cpp): fast enough for a 4K capture on the hot
// path while staying within a tenth of the size of a default zlib-6 adaptive-filter writer.
struct PngSettings {
    int compressionLevel = 4; // libdeflate level
    PngFilter filter = PngFilter::up;
};

// 8-bit RGB (padding byte dropped) or RGBA (straight alpha) PNG with an sRGB chunk, its rows
// compressed by libdeflate in one zlib stream.
[[nodiscard]] ImageExportResult<QByteArray> encodePng(const PixelRows& rows,
                                                      const PngSettings& settings = {});

} // namespace vimble
