#pragma once

#include "CaptureInfrastructure/ImageExportError.h"
#include "VimbleCore/ImageFormat.h"

#include <QByteArray>
#include <QImage>
#include <QUrl>

#include <optional>

namespace vimble {

class ConversionAudit;

// How an image's own bytes can be used as they are: four bytes a pixel, 8 bits a component.
struct PixelLayout {
    bool redFirst = false;      // RGBA/RGBX in memory, else BGRA/BGRX
    bool hasAlpha = false;      // the fourth byte is alpha, else a padding byte
    bool premultiplied = false; // equals hasAlpha for every accepted layout
    qsizetype bytesPerRow = 0;
    bool isSRGB = false; // untagged images (X11 captures) count as sRGB

    bool operator==(const PixelLayout&) const = default;
};

// The way one encode goes.
enum class EncodePath {
    webpDirect, // libwebp imports the image's rows
    jpegDirect, // libjpeg reads the image's rows
    pngDirect,  // our PNG writer reads the image's rows
    converted,  // one audited conversion to sRGB, then encoded
    redraw,     // drawn into a fresh sRGB RGBA bitmap first
};

template <>
struct EnumCases<EncodePath> {
    static constexpr std::array<std::pair<EncodePath, std::string_view>, 5> table{{
        {EncodePath::webpDirect, "webpDirect"},
        {EncodePath::jpegDirect, "jpegDirect"},
        {EncodePath::pngDirect, "pngDirect"},
        {EncodePath::converted, "converted"},
        {EncodePath::redraw, "redraw"},
    }};
};

// Stateless encoding of captures and strict decoding of stored capture files; any thread.
namespace ImageExporter {

inline constexpr int maxSide = 32768;
inline constexpr qint64 maxPixels = qint64(1) << 27;
inline constexpr int maxWebPSide = 16383;
inline constexpr qint64 maxFileBytes = qint64(512) * 1024 * 1024;
inline constexpr int jpegQuality = 84;

// An image tagged with another colour space than sRGB takes the converted path only where the
// audit approves it; without an audit it is redrawn (the same bytes, more slowly).
[[nodiscard]] ImageExportResult<QByteArray> encode(const QImage& image, ImageFormat format,
                                                   bool allowsDirectPath = true,
                                                   ConversionAudit* audit = nullptr);

// The path encode() starts on for an image within the size limits.
[[nodiscard]] EncodePath encodePath(const QImage& image, ImageFormat format,
                                    bool allowsDirectPath = true, ConversionAudit* audit = nullptr);

// An sRGB copy whose longer side is at most maxPixelSize, never enlarged; none when the image has
// no layout or anything fails. flattensAlpha puts transparent pixels onto white (for JPEG).
[[nodiscard]] std::optional<QImage> thumbnail(const QImage& image, int maxPixelSize,
                                              bool flattensAlpha);

[[nodiscard]] ImageExportResult<QImage> loadThumbnail(const QUrl& fileUrl, ImageFormat format,
                                                      int maxPixelSize);
[[nodiscard]] ImageExportResult<QImage> loadImage(const QUrl& fileUrl, ImageFormat format);
[[nodiscard]] ImageExportResult<QImage> decodeImage(const QByteArray& bytes, ImageFormat format);

// True when encode() with this audit would use the image's own bytes.
[[nodiscard]] bool canEncodeDirectly(const QImage& image, ConversionAudit* audit);

// The bytes of a regular file of 1 byte to 512 MiB, opened without following a symbolic link.
[[nodiscard]] ImageExportResult<QByteArray> readFile(const QUrl& fileUrl);

// Decodes complete stored bytes only; maxPixelSize none means full size.
[[nodiscard]] ImageExportResult<QImage> decode(const QByteArray& bytes, ImageFormat format,
                                               std::optional<int> maxPixelSize);

[[nodiscard]] std::optional<PixelLayout> pixelLayout(const QImage& image);
[[nodiscard]] bool isOpaque(const QImage& image, const PixelLayout& layout);

// Un-premultiplies ARGB words in place (alpha in the top byte), rounding to nearest.
void unpremultiply(quint32* argb, int width, int height, int strideWords);

// The image converted to sRGB as premultiplied RGBA in one pass in its own format; null when it
// cannot be converted.
[[nodiscard]] QImage convertToSRGB(const QImage& image);

// The image as the redraw path draws it: first into premultiplied RGBA, then converted to sRGB
// there when it is tagged with another colour space.
[[nodiscard]] QImage redrawnInSRGB(const QImage& image);

} // namespace ImageExporter
} // namespace vimble
