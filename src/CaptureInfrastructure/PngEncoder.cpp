#include "CaptureInfrastructure/PngEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vimble {
namespace {

void appendBigEndian(QByteArray& out, quint32 value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void appendChunk(QByteArray& out, const char type[4], const uchar* data, size_t size) {
    appendBigEndian(out, quint32(size));
    const qsizetype typeStart = out.size();
    out.append(type, 4);
    if (size > 0) {
        out.append(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    const auto* crcStart = reinterpret_cast<const uchar*>(out.constData() + typeStart);
    appendBigEndian(out, quint32(libdeflate_crc32(0, crcStart, size + 4)));
}

// One source row into RGB or straight RGBA bytes.
void unpackRow(const uchar* src, uchar* dst, int width, const PixelLayout& layout) {
    const int r = layout.redFirst ? 0 : 2;
    const int b = layout.redFirst ? 2 : 0;
    if (!layout.hasAlpha) {
        for (int x = 0; x < width; ++x, src += 4, dst += 3) {
            dst[0] = src[r];
            dst[1] = src[1];
            dst[2] = src[b];
        }
        return;
    }
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
        const uint a = src[3];
        if (a == 255 || !layout.premultiplied) {
            dst[0] = src[r];
            dst[1] = src[1];
            dst[2] = src[b];
        } else if (a == 0) {
            dst[0] = dst[1] = dst[2] = 0;
        } else {
            dst[0] = uchar(std::min<uint>((src[r] * 255u + a / 2) / a, 255u));
            dst[1] = uchar(std::min<uint>((src[1] * 255u + a / 2) / a, 255u));
            dst[2] = uchar(std::min<uint>((src[b] * 255u + a / 2) / a, 255u));
        }
        dst[3] = uchar(a);
    }
}

uchar paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return uchar(a);
    }
    return uchar(pb <= pc ? b : c);
}

void filterRow(PngFilter filter, const uchar* row, const uchar* previous, uchar* out,
               size_t rowBytes, int bpp) {
    out[0] = uchar(filter);
    uchar* dst = out + 1;
    switch (filter) {
    case PngFilter::none:
        std::memcpy(dst, row, rowBytes);
        break;
    case PngFilter::sub:
        std::memcpy(dst, row, size_t(bpp));
        for (size_t i = size_t(bpp); i < rowBytes; ++i) {
            dst[i] = uchar(row[i] - row[i - size_t(bpp)]);
        }
        break;
    case PngFilter::up:
        for (size_t i = 0; i < rowBytes; ++i) {
            dst[i] = uchar(row[i] - previous[i]);
        }
        break;
    case PngFilter::paeth:
        for (size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= size_t(bpp) ? row[i - size_t(bpp)] : 0;
            const int upLeft = i >= size_t(bpp) ? previous[i - size_t(bpp)] : 0;
            dst[i] = uchar(row[i] - paeth(left, previous[i], upLeft));
        }
        break;
    }
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

} // namespace

ImageExportResult<QByteArray> encodePng(const PixelRows& rows, const PngSettings& settings) {
    const int bpp = rows.layout.hasAlpha ? 4 : 3;
    const size_t rowBytes = size_t(rows.width) * size_t(bpp);
    const size_t filteredBytes = (rowBytes + 1) * size_t(rows.height);

    // Left uninitialised: zero-filling tens of megabytes costs more than the filtering.
    std::unique_ptr<uchar[]> filtered(new (std::nothrow) uchar[filteredBytes]);
    std::vector<uchar> current(rowBytes);
    std::vector<uchar> previous(rowBytes, 0); // the row above the first is all zero
    if (!filtered) {
        return ImageExportError::allocationFailed;
    }
    for (int y = 0; y < rows.height; ++y) {
        unpackRow(rows.bits + qsizetype(y) * rows.layout.bytesPerRow, current.data(), rows.width,
                  rows.layout);
        filterRow(settings.filter, current.data(), previous.data(),
                  filtered.get() + size_t(y) * (rowBytes + 1), rowBytes, bpp);
        std::swap(current, previous);
    }

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(settings.compressionLevel));
    if (!compressor) {
        return ImageExportError::allocationFailed;
    }
    QByteArray out;
    out.reserve(64);
    out.append("\x89PNG\r\n\x1a\n", 8);
    uchar header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = uchar(quint32(rows.width) >> (24 - 8 * i));
        header[4 + i] = uchar(quint32(rows.height) >> (24 - 8 * i));
    }
    header[8] = 8;                            // bit depth
    header[9] = rows.layout.hasAlpha ? 6 : 2; // RGBA or RGB
    appendChunk(out, "IHDR", header, sizeof header);
    const uchar perceptual = 0;
    appendChunk(out, "sRGB", &perceptual, 1);

    // The zlib stream is written straight into the IDAT chunk's place in the file.
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredBytes);
    const qsizetype idatStart = out.size();
    try {
        out.resize(idatStart + 8 + qsizetype(bound) + 4 + 12);
    } catch (const std::bad_alloc&) {
        return ImageExportError::allocationFailed;
    }
    auto* idat = reinterpret_cast<uchar*>(out.data() + idatStart);
    const size_t compressedBytes =
        libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredBytes, idat + 8, bound);
    // A chunk holds at most 2^31 - 1 bytes.
    if (compressedBytes == 0 || compressedBytes > 0x7fffffffu) {
        return ImageExportError::encodingFailed;
    }
    filtered.reset();
    for (int i = 0; i < 4; ++i) {
        idat[i] = uchar(quint32(compressedBytes) >> (24 - 8 * i));
    }
    std::memcpy(idat + 4, "IDAT", 4);
    const auto crc = quint32(libdeflate_crc32(0, idat + 4, compressedBytes + 4));
    out.resize(idatStart + 8 + qsizetype(compressedBytes)); // shrinking keeps the bytes
    appendBigEndian(out, crc);
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

} // namespace vimble
