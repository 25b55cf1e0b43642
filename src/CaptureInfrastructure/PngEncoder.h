#pragma once

#include "CaptureInfrastructure/ImageExportError.h"
#include "CaptureInfrastructure/PixelRows.h"

#include <QByteArray>

namespace vimble {

enum class PngFilter { none, sub, up, paeth };

// Chosen by measurement (bench/ImageEncodeBench.cpp): fast enough for a 4K capture on the hot
// path, also on two cores, with screenshots smaller than a single-threaded libdeflate level 4
// made them.
struct PngSettings {
    int compressionLevel = 5; // zlib level of strips at least half of whose filtered bytes are 0
    int noisyLevel = 3;       // zlib level of the others (photos)
    PngFilter filter = PngFilter::up;
    // Rows are filtered and compressed in strips of about this many bytes, on as many cores as
    // are free; an image of fewer bytes is one strip.
    int stripBytes = 256 * 1024;
};

// 8-bit RGB (padding byte dropped) or RGBA (straight alpha) PNG with an sRGB chunk, its rows in
// one zlib stream; the strips are deflated side by side and joined on byte boundaries, each
// primed with the 32 KiB before it.
[[nodiscard]] ImageExportResult<QByteArray> encodePng(const PixelRows& rows,
                                                      const PngSettings& settings = {});

} // namespace vimble
