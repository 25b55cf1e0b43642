#include "CaptureInfrastructure/PngEncoder.h"

#include "Platform/Async/ParallelFor.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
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

// Deflate keeps a window of the last 32 KiB; a strip is primed with that much of the rows
// before it so that it may refer back as a single stream would.
constexpr size_t windowBytes = 32 * 1024;

struct StripPlan {
    size_t lineBytes = 0; // a filtered row: filter byte and pixels
    int stripRows = 0;
    int strips = 0;
};

StripPlan planStrips(const PixelRows& rows, size_t rowBytes, const PngSettings& settings) {
    StripPlan plan;
    plan.lineBytes = rowBytes + 1;
    const size_t target = size_t(std::max(settings.stripBytes, 1));
    plan.stripRows = int(std::clamp<size_t>(target / plan.lineBytes, 1, size_t(rows.height)));
    plan.strips = (rows.height + plan.stripRows - 1) / plan.stripRows;
    return plan;
}

// Raw deflate data, byte-aligned at its end; left uninitialised past `size`.
struct Deflated {
    std::unique_ptr<uchar[]> bytes;
    size_t size = 0;
    size_t capacity = 0;

    [[nodiscard]] bool reserve(size_t wanted) {
        if (wanted <= capacity) {
            return true;
        }
        std::unique_ptr<uchar[]> larger(new (std::nothrow) uchar[wanted]);
        if (!larger) {
            return false;
        }
        if (size > 0) {
            std::memcpy(larger.get(), bytes.get(), size);
        }
        bytes = std::move(larger);
        capacity = wanted;
        return true;
    }
};

struct Strip {
    Deflated deflated; // ends with the final block only for the last strip
    quint32 adler = 1; // of this strip's filtered bytes alone
    ImageExportError error = ImageExportError::encodingFailed;
    bool done = false;
};

class Deflater {
public:
    explicit Deflater(int level) {
        m_ready = deflateInit2(&m_stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (m_ready) {
            deflateEnd(&m_stream);
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    [[nodiscard]] bool ready() const { return m_ready; }

    [[nodiscard]] bool prime(const uchar* dictionary, size_t size) {
        return deflateSetDictionary(&m_stream, dictionary, uInt(size)) == Z_OK;
    }

    // Deflates `input` into `out`, ending on a byte boundary: with the final block when `last`,
    // else with an empty stored block after which the next strip's blocks may follow.
    [[nodiscard]] ImageExportResult<void> deflateAll(const uchar* input, size_t size, bool last,
                                                     Deflated& out) {
        m_stream.next_in = const_cast<uchar*>(input);
        m_stream.avail_in = uInt(size);
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        // The bound covers Z_FINISH; a flush adds at most a few bytes.
        size_t wanted = deflateBound(&m_stream, uLong(size)) + 16;
        for (;;) {
            if (!out.reserve(wanted)) {
                return ImageExportError::allocationFailed;
            }
            m_stream.next_out = out.bytes.get() + out.size;
            m_stream.avail_out = uInt(out.capacity - out.size);
            const int status = deflate(&m_stream, flush);
            out.size = out.capacity - m_stream.avail_out;
            if (status == Z_STREAM_END) {
                return {};
            }
            if (status != Z_OK && !(status == Z_BUF_ERROR && !last)) {
                return ImageExportError::encodingFailed;
            }
            // A flush is complete once it leaves room over (or, repeated, finds nothing to do).
            if (!last && (m_stream.avail_out > 0 || status == Z_BUF_ERROR)) {
                if (m_stream.avail_in != 0) {
                    return ImageExportError::encodingFailed;
                }
                return {};
            }
            wanted = out.capacity + 64 * 1024;
        }
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

// Unpacks, filters and deflates one strip of rows. Runs on any thread; touches only its strip.
void encodeStrip(const PixelRows& rows, const PngSettings& settings, const StripPlan& plan,
                 int index, Strip& strip) {
    const int bpp = rows.layout.hasAlpha ? 4 : 3;
    const size_t rowBytes = plan.lineBytes - 1;
    const int first = index * plan.stripRows;
    const int end = std::min(rows.height, first + plan.stripRows);
    const int primeRows = std::min(first, int((windowBytes + plan.lineBytes - 1) / plan.lineBytes));
    const int from = first - primeRows;
    const size_t primeBytes = size_t(primeRows) * plan.lineBytes;
    const size_t ownBytes = size_t(end - first) * plan.lineBytes;

    // Left uninitialised: zero-filling costs more than the filtering.
    std::unique_ptr<uchar[]> filtered(new (std::nothrow) uchar[primeBytes + ownBytes]);
    if (!filtered) {
        strip.error = ImageExportError::allocationFailed;
        return;
    }
    std::vector<uchar> current(rowBytes);
    std::vector<uchar> previous(rowBytes, 0); // the row above the first is all zero
    const auto rowAt = [&](int y) { return rows.bits + qsizetype(y) * rows.layout.bytesPerRow; };
    if (from > 0) {
        unpackRow(rowAt(from - 1), previous.data(), rows.width, rows.layout);
    }
    for (int y = from; y < end; ++y) {
        unpackRow(rowAt(y), current.data(), rows.width, rows.layout);
        filterRow(settings.filter, current.data(), previous.data(),
                  filtered.get() + size_t(y - from) * plan.lineBytes, rowBytes, bpp);
        std::swap(current, previous);
    }

    const uchar* own = filtered.get() + primeBytes;
    strip.adler = quint32(libdeflate_adler32(1, own, ownBytes));
    // Filtered flat areas and text are mostly zero bytes and repeat at length: a thorough search
    // pays there. In photos it finds little and costs several times the quick one.
    const auto zeros = size_t(std::count(own, own + ownBytes, uchar(0)));
    Deflater deflater(2 * zeros >= ownBytes ? settings.compressionLevel : settings.noisyLevel);
    if (!deflater.ready()) {
        strip.error = ImageExportError::allocationFailed;
        return;
    }
    const size_t dictionaryBytes = std::min(primeBytes, windowBytes);
    if (dictionaryBytes > 0 && !deflater.prime(own - dictionaryBytes, dictionaryBytes)) {
        return;
    }
    if (const auto deflated =
            deflater.deflateAll(own, ownBytes, end == rows.height, strip.deflated);
        !deflated) {
        strip.error = deflated.error();
        return;
    }
    strip.done = true;
}

} // namespace

ImageExportResult<QByteArray> encodePng(const PixelRows& rows, const PngSettings& settings) {
    if (rows.width <= 0 || rows.height <= 0) {
        return ImageExportError::invalidDimensions;
    }
    const int bpp = rows.layout.hasAlpha ? 4 : 3;
    const size_t rowBytes = size_t(rows.width) * size_t(bpp);
    const StripPlan plan = planStrips(rows, rowBytes, settings);

    std::vector<Strip> strips(size_t(plan.strips));
    try {
        parallelFor(plan.strips, [&](int index) {
            encodeStrip(rows, settings, plan, index, strips[size_t(index)]);
        });
    } catch (const std::bad_alloc&) {
        return ImageExportError::allocationFailed;
    }

    // One zlib stream: header, the strips' deflate data in order, the Adler-32 of all rows.
    size_t deflatedBytes = 0;
    uLong adler = 1;
    for (size_t i = 0; i < strips.size(); ++i) {
        if (!strips[i].done) {
            return strips[i].error;
        }
        deflatedBytes += strips[i].deflated.size;
        const size_t ownRows =
            size_t(std::min(plan.stripRows, rows.height - int(i) * plan.stripRows));
        adler = adler32_combine(adler, strips[i].adler, z_off_t(ownRows * plan.lineBytes));
    }
    const size_t idatBytes = 2 + deflatedBytes + 4;
    // A chunk holds at most 2^31 - 1 bytes.
    if (idatBytes > 0x7fffffffu) {
        return ImageExportError::encodingFailed;
    }

    QByteArray out;
    try {
        out.reserve(qsizetype(8 + 25 + 13 + 12 + idatBytes + 12));
    } catch (const std::bad_alloc&) {
        return ImageExportError::allocationFailed;
    }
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

    appendBigEndian(out, quint32(idatBytes));
    const qsizetype typeStart = out.size();
    out.append("IDAT", 4);
    // Deflate with a 32 KiB window; the level field is only a hint to readers.
    const uchar method = 0x78;
    const int level = settings.compressionLevel;
    uchar flags = uchar((level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3) << 6);
    flags = uchar(flags + 31 - (method * 256 + flags) % 31);
    const char zlibHeader[2] = {char(method), char(flags)};
    out.append(zlibHeader, 2);
    for (Strip& strip : strips) {
        out.append(reinterpret_cast<const char*>(strip.deflated.bytes.get()),
                   qsizetype(strip.deflated.size));
        strip.deflated = {};
    }
    appendBigEndian(out, quint32(adler));
    const auto* crcStart = reinterpret_cast<const uchar*>(out.constData() + typeStart);
    appendBigEndian(out, quint32(libdeflate_crc32(0, crcStart, idatBytes + 4)));
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

} // namespace vimble
