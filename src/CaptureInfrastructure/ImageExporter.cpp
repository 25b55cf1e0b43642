/*
 * Reads, decodes and encodes capture images as PNG, JPEG or WebP, within fixed size limits. encode
 * checks the dimensions first. encodePath then picks one of three routes: pass the pixels straight
 * to an encoder, convert them to sRGB first when a ConversionAudit approves, or redraw them into
 * premultiplied RGBA in sRGB. pixelLayout names the byte orders the encoders can read directly;
 * any other image is redrawn. Loading runs readFile and then decode, which checks the file's ends
 * before Qt's reader sees it and can scale thumbnails while reading.
 */
#include "CaptureInfrastructure/ImageExporter.h"

#include "CaptureInfrastructure/ConversionAudit.h"
#include "CaptureInfrastructure/JpegEncoder.h"
#include "CaptureInfrastructure/JpegIntegrity.h"
#include "CaptureInfrastructure/PngEncoder.h"
#include "CaptureInfrastructure/WebPCodec.h"
#include "Platform/Files/PlatformFiles.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble::ImageExporter {
namespace {

bool withinLimits(qint64 width, qint64 height) {
    // The operands are 64-bit, so width*height cannot overflow before it is compared with
    // maxPixels.
    return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide &&
           width * height <= maxPixels;
}

bool isSRGB(const QColorSpace& colorSpace) {
    // An image without a valid colour space is treated as sRGB.
    return !colorSpace.isValid() || colorSpace == QColorSpace(QColorSpace::SRgb);
}

PixelRows rowsOf(const QImage& image, const PixelLayout& layout) {
    return {image.constBits(), image.width(), image.height(), layout};
}

// Premultiplied pixels composited over opaque white, in place.
void flattenOntoWhite(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        uchar* pixel = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, pixel += 4) {
            // For premultiplied pixels, white shows through by gap = 255-alpha, which is added to
            // each channel. Alpha 128 with red 64 gives 64+127 = 191, and a fully transparent
            // pixel becomes white.
            const uint gap = 255u - pixel[3];
            if (gap == 0) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                pixel[c] = uchar(std::min<uint>(pixel[c] + gap, 255u));
            }
            pixel[3] = 255;
        }
    }
}

ImageExportResult<QByteArray> encodeRedrawn(const QImage& image, ImageFormat format) {
    QImage drawn = redrawnInSRGB(image);
    // PNG keeps an opaque image opaque rather than inventing an alpha channel.
    const bool keepsAlpha = format != ImageFormat::png || image.hasAlphaChannel();
    if (!keepsAlpha) {
        drawn.convertTo(QImage::Format_RGBX8888);
    }
    if (drawn.isNull()) {
        return ImageExportError::allocationFailed;
    }
    // The redrawn buffer is always red first and in sRGB. Alpha and premultiplication both follow
    // keepsAlpha.
    PixelLayout layout{true, keepsAlpha, keepsAlpha, drawn.bytesPerLine(), true};
    switch (format) {
    case ImageFormat::jpeg:
        // JPEG has no alpha channel, so the redrawn pixels are composited over white first.
        flattenOntoWhite(drawn);
        return encodeJpeg(rowsOf(drawn, layout), jpegQuality);
    case ImageFormat::png:
        return encodePng(rowsOf(drawn, layout));
    case ImageFormat::webp:
        for (int y = 0; y < drawn.height(); ++y) {
            uchar* pixel = drawn.scanLine(y);
            for (int x = 0; x < drawn.width(); ++x, pixel += 4) {
                const uint a = pixel[3];
                if (a == 0 || a == 255) {
                    continue;
                }
                for (int c = 0; c < 3; ++c) {
                    // Un-premultiplies in place, with rounding. Alpha 128 and channel 64 give
                    // (64+16320)/128 = 128. Alpha 0 and 255 are left unchanged.
                    pixel[c] = uchar(std::min<uint>((a / 2 + pixel[c] * 255u) / a, 255u));
                }
            }
        }
        layout.premultiplied = false;
        return encodeWebP(rowsOf(drawn, layout), false);
    }
    // Reached only for a format value outside the enumeration.
    return ImageExportError::encodingFailed;
}

ImageExportResult<QByteArray> encodeDirect(const QImage& image, const PixelLayout& layout,
                                           ImageFormat format) {
    switch (format) {
    case ImageFormat::webp:
        return encodeWebP(rowsOf(image, layout), true);
    case ImageFormat::jpeg:
        return encodeJpeg(rowsOf(image, layout), jpegQuality);
    case ImageFormat::png:
        return encodePng(rowsOf(image, layout));
    }
    return ImageExportError::encodingFailed;
}

bool endsWith(const QByteArray& bytes, const char* tail, qsizetype size) {
    return bytes.size() >= size &&
           std::memcmp(bytes.constData() + bytes.size() - size, tail, size_t(size)) == 0;
}

const char* readerFormat(ImageFormat format) {
    // Every format except PNG maps to "jpeg". WebP is decoded elsewhere and never reaches the Qt
    // reader.
    return format == ImageFormat::png ? "png" : "jpeg";
}

} // namespace

std::optional<PixelLayout> pixelLayout(const QImage& image) {
    PixelLayout layout;
    // Only these formats store 4 bytes per pixel in an order the encoders accept; any other format
    // returns nullopt.
    switch (image.format()) {
    case QImage::Format_RGBA8888_Premultiplied:
        layout = {true, true, true};
        break;
    case QImage::Format_RGBX8888:
        layout = {true, false, false};
        break;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // 32-bit ARGB words lie in memory as B, G, R, A.
    case QImage::Format_ARGB32_Premultiplied:
        layout = {false, true, true};
        break;
    case QImage::Format_RGB32:
        layout = {false, false, false};
        break;
#endif
    default:
        return std::nullopt;
    }
    // A row shorter than 4 bytes per pixel would make the encoders read past its end.
    if (image.isNull() || image.bytesPerLine() < qsizetype(image.width()) * 4) {
        return std::nullopt;
    }
    layout.bytesPerRow = image.bytesPerLine();
    layout.isSRGB = isSRGB(image.colorSpace());
    return layout;
}

bool isOpaque(const QImage& image, const PixelLayout& layout) {
    if (!layout.hasAlpha) {
        return true;
    }
    // Checks alpha bytes one by one and stops at the first that is not 255.
    for (int y = 0; y < image.height(); ++y) {
        const uchar* pixel = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x, pixel += 4) {
            if (pixel[3] != 255) {
                return false;
            }
        }
    }
    return true;
}

void unpremultiply(quint32* argb, int width, int height, int strideWords) {
    for (int y = 0; y < height; ++y, argb += strideWords) {
        for (int x = 0; x < width; ++x) {
            const quint32 word = argb[x];
            const quint32 a = word >> 24;
            if (a == 0 || a == 255) {
                continue;
            }
            const auto channel = [&](int shift) {
                const quint32 c = (word >> shift) & 0xff;
                // word >> 25 is half of alpha, added so the division rounds. Alpha 128 and channel
                // 64 give (16320+64)/128 = 128, and the result is clamped at 255.
                return std::min<quint32>((c * 255 + (word >> 25)) / a, 255) << shift;
            };
            argb[x] = (word & 0xff000000u) | channel(16) | channel(8) | channel(0);
        }
    }
}

QImage convertToSRGB(const QImage& image) {
    // Returns a null image when Qt cannot convert the colour space. Callers treat that as a
    // failure.
    QImage converted = image.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
    if (converted.isNull()) {
        return {};
    }
    // The result is always RGBA8888 premultiplied, so callers can compare or encode it with one
    // layout.
    converted.convertTo(QImage::Format_RGBA8888_Premultiplied);
    return converted;
}

QImage redrawnInSRGB(const QImage& image) {
    // An image already in sRGB, or without a colour space, only changes format and is tagged as
    // sRGB, with no colour conversion.
    if (isSRGB(image.colorSpace())) {
        QImage drawn = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        drawn.setColorSpace(QColorSpace(QColorSpace::SRgb));
        return drawn;
    }
    QImage drawn = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    drawn.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return drawn;
}

EncodePath encodePath(const QImage& image, ImageFormat format, bool allowsDirectPath,
                      ConversionAudit* audit) {
    const auto layout = pixelLayout(image);
    if (!allowsDirectPath || !layout) {
        return EncodePath::redraw;
    }
    if (!layout->isSRGB) {
        // A non-sRGB JPEG with any transparency is redrawn, since only the redraw flattens onto
        // white. Otherwise the audit decides, and without an audit the image is redrawn.
        if (format == ImageFormat::jpeg && !isOpaque(image, *layout)) {
            return EncodePath::redraw;
        }
        return audit != nullptr && audit->approves(image, *layout) ? EncodePath::converted
                                                                   : EncodePath::redraw;
    }
    switch (format) {
    case ImageFormat::webp:
        return EncodePath::webpDirect;
    case ImageFormat::jpeg:
        // An sRGB JPEG goes direct only when every pixel is opaque, for the same reason.
        return isOpaque(image, *layout) ? EncodePath::jpegDirect : EncodePath::redraw;
    case ImageFormat::png:
        return EncodePath::pngDirect;
    }
    return EncodePath::redraw;
}

ImageExportResult<QByteArray> encode(const QImage& image, ImageFormat format, bool allowsDirectPath,
                                     ConversionAudit* audit) {
    const int width = image.width();
    const int height = image.height();
    // WebP has its own side limit, checked in addition to the common limits.
    if (!withinLimits(width, height) ||
        (format == ImageFormat::webp && (width > maxWebPSide || height > maxWebPSide))) {
        return ImageExportError::invalidDimensions;
    }
    switch (encodePath(image, format, allowsDirectPath, audit)) {
    case EncodePath::webpDirect:
    case EncodePath::jpegDirect:
    case EncodePath::pngDirect:
        // encodePath returns a direct path only when pixelLayout succeeded, so the optional holds
        // a value here.
        return encodeDirect(image, *pixelLayout(image), format);
    case EncodePath::converted: {
        const QImage converted = convertToSRGB(image);
        if (converted.isNull()) {
            // A failed conversion falls through to the redraw.
            break;
        }
        const auto layout = pixelLayout(converted);
        // The converted image is RGBA8888 premultiplied and tagged sRGB, so its layout exists and
        // reports sRGB.
        return encodeDirect(converted, *layout, format);
    }
    case EncodePath::redraw:
        break;
    }
    return encodeRedrawn(image, format);
}

bool canEncodeDirectly(const QImage& image, ConversionAudit* audit) {
    const auto layout = pixelLayout(image);
    // Runs the same checks as the start of encodePath, but without the per-format opacity test.
    return layout && (layout->isSRGB || (audit != nullptr && audit->approves(image, *layout)));
}

std::optional<QImage> thumbnail(const QImage& image, int maxPixelSize, bool flattensAlpha) {
    const auto layout = pixelLayout(image);
    if (maxPixelSize < 1 || !layout) {
        return std::nullopt;
    }
    // Never enlarges. A 4000×3000 image with maxPixelSize 256 gets scale 0.064 and becomes
    // 256×192. A 100×50 image stays 100×50.
    const double scale =
        std::min(double(maxPixelSize) / std::max(image.width(), image.height()), 1.0);
    const int width = std::max(1, int(std::lround(scale * image.width())));
    const int height = std::max(1, int(std::lround(scale * image.height())));
    // When the size does not change the image is copied, so the caller's image is never altered in
    // place.
    QImage scaled =
        (width == image.width() && height == image.height())
            ? image.copy()
            : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) {
        return std::nullopt;
    }
    // Smooth scaling can change the format. Converting back restores the 4-byte layout with alpha
    // in byte 3, which flattenOntoWhite assumes.
    scaled.convertTo(image.format());
    if (flattensAlpha && layout->hasAlpha) {
        flattenOntoWhite(scaled);
    }
    // Non-sRGB thumbnails are converted, so their result is RGBA8888 premultiplied in sRGB.
    if (!layout->isSRGB) {
        scaled = convertToSRGB(scaled);
        if (scaled.isNull()) {
            return std::nullopt;
        }
    }
    return scaled;
}

ImageExportResult<QByteArray> readFile(const QUrl& fileUrl) {
    if (!fileUrl.isLocalFile()) {
        return ImageExportError::unreadableFile;
    }
    const QByteArray path = files::encodedPath(fileUrl.toLocalFile());
    // O_NOFOLLOW refuses a file that is itself a symbolic link, and O_NONBLOCK keeps a FIFO from
    // blocking the open. The fstat below then rejects anything that is not a regular file.
    const auto opened = files::openAt(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (!opened) {
        return ImageExportError::unreadableFile;
    }
    const int fd = opened.value().get();
    struct stat status {};
    // Empty files and files larger than maxFileBytes are rejected before anything is read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1 ||
        status.st_size > maxFileBytes) {
        return ImageExportError::unreadableFile;
    }
    // The file may grow after fstat: the read stops at the limit all the same.
    auto bytes = files::readAll(fd, maxFileBytes);
    // An empty read, as when the file shrank after fstat, counts as unreadable.
    if (!bytes || bytes.value().isEmpty()) {
        return ImageExportError::unreadableFile;
    }
    return std::move(bytes).value();
}

ImageExportResult<QImage> decode(const QByteArray& bytes, ImageFormat format,
                                 std::optional<int> maxPixelSize) {
    // Applies the same size bounds as readFile to bytes that come from elsewhere.
    if (bytes.isEmpty() || bytes.size() > maxFileBytes) {
        return ImageExportError::decodingFailed;
    }
    if (format == ImageFormat::webp) {
        return decodeWebP(bytes, maxPixelSize);
    }
    // Qt's readers report a truncated file as read, so completeness is checked here.
    if (format == ImageFormat::png) {
        // A PNG must start with its signature and end with the empty IEND chunk, so a truncated
        // file is rejected.
        if (!bytes.startsWith("\x89PNG\r\n\x1a\n") ||
            !endsWith(bytes, "\0\0\0\0IEND\xae\x42\x60\x82", 12)) {
            return ImageExportError::decodingFailed;
        }
    } else if (!bytes.startsWith("\xff\xd8\xff") || !endsWith(bytes, "\xff\xd9", 2) ||
               !jpegDecodesCleanly(bytes)) {
        return ImageExportError::decodingFailed;
    }

    // Our own limits decide, not the reader's default allocation cap.
    static const bool limitRaised = [] {
        QImageReader::setAllocationLimit(2048);
        return true;
    }();
    Q_UNUSED(limitRaised);

    // QBuffer takes a non-const byte array, so a local one is made.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, readerFormat(format));
    // The reader is forced to the format that was just checked, instead of sniffing the content.
    reader.setDecideFormatFromContent(false);
    // The size comes from the header before any pixel is decoded, so oversized images are refused
    // without allocating.
    const QSize size = reader.size();
    if (!size.isValid()) {
        return ImageExportError::decodingFailed;
    }
    if (!withinLimits(size.width(), size.height())) {
        return ImageExportError::invalidDimensions;
    }
    // Orientation transforms are applied only when reading thumbnails. Full images are read as
    // stored.
    reader.setAutoTransform(maxPixelSize.has_value());
    if (maxPixelSize) {
        const double scale =
            std::min(double(*maxPixelSize) / std::max(size.width(), size.height()), 1.0);
        reader.setScaledSize(QSize(std::max(1, int(std::lround(scale * size.width()))),
                                   std::max(1, int(std::lround(scale * size.height())))));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return ImageExportError::decodingFailed;
    }
    return image;
}

ImageExportResult<QImage> decodeImage(const QByteArray& bytes, ImageFormat format) {
    return decode(bytes, format, std::nullopt);
}

ImageExportResult<QImage> loadThumbnail(const QUrl& fileUrl, ImageFormat format, int maxPixelSize) {
    // The thumbnail size must be between 1 and maxSide before the file is read at all.
    if (maxPixelSize < 1 || maxPixelSize > maxSide) {
        return ImageExportError::invalidDimensions;
    }
    auto bytes = readFile(fileUrl);
    if (!bytes) {
        return bytes.error();
    }
    return decode(bytes.value(), format, maxPixelSize);
}

ImageExportResult<QImage> loadImage(const QUrl& fileUrl, ImageFormat format) {
    auto bytes = readFile(fileUrl);
    if (!bytes) {
        return bytes.error();
    }
    return decode(bytes.value(), format, std::nullopt);
}

} // namespace vimble::ImageExporter
