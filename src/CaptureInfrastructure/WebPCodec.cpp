/*
 * Encodes pixel rows to lossy WebP and decodes a still WebP into a QImage through libwebp, loaded
 * at run time by WebPLibrary::load. Either direction fails with an ImageExportError when the
 * library is missing. Encoding imports the rows into an ARGB picture, un-premultiplies them when
 * asked, and writes through a memory writer; one exit lambda frees that writer and the picture.
 * Decoding checks the RIFF framing and the dimensions first, then lets libwebp write, scaled if
 * needed, straight into the image's buffer.
 */
#include "CaptureInfrastructure/WebPCodec.h"

#include "CaptureInfrastructure/WebPLibrary.h"

#include <QColorSpace>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vimble {

ImageExportResult<QByteArray> encodeWebP(const PixelRows& rows, bool unpremultiplies) {
    const WebPLibrary* webp = WebPLibrary::load();
    if (webp == nullptr) {
        return ImageExportError::encodingFailed;
    }
    WebPConfig config;
    // Starts from the default preset at 75, then overrides quality, method, sharp YUV and
    // threading, and validates the result.
    if (!webp->WebPConfigInitInternal(&config, WEBP_PRESET_DEFAULT, 75.f,
                                      WEBP_ENCODER_ABI_VERSION)) {
        return ImageExportError::encodingFailed;
    }
    config.quality = 90;
    config.method = 4;
    config.use_sharp_yuv = 1;
    config.thread_level = 1;
    if (!webp->WebPValidateConfig(&config)) {
        return ImageExportError::encodingFailed;
    }
    WebPPicture picture;
    if (!webp->WebPPictureInitInternal(&picture, WEBP_ENCODER_ABI_VERSION)) {
        return ImageExportError::encodingFailed;
    }
    // use_argb makes the import fill picture.argb, which the un-premultiply step then reads.
    picture.use_argb = 1;
    picture.width = rows.width;
    picture.height = rows.height;
    WebPMemoryWriter writer;
    webp->WebPMemoryWriterInit(&writer);
    // Every return after the writer and picture are set up goes through finish. The final
    // QByteArray copies writer.mem as its argument is built, before the clear runs.
    const auto finish = [&](ImageExportResult<QByteArray> result) {
        webp->WebPMemoryWriterClear(&writer);
        webp->WebPPictureFree(&picture);
        return result;
    };

    const int stride = int(rows.layout.bytesPerRow);
    const PixelLayout& layout = rows.layout;
    int imported = 0;
    // redFirst and hasAlpha pick one of four importers; the X variants ignore the padding byte.
    if (layout.redFirst) {
        imported = layout.hasAlpha ? webp->WebPPictureImportRGBA(&picture, rows.bits, stride)
                                   : webp->WebPPictureImportRGBX(&picture, rows.bits, stride);
    } else {
        imported = layout.hasAlpha ? webp->WebPPictureImportBGRA(&picture, rows.bits, stride)
                                   : webp->WebPPictureImportBGRX(&picture, rows.bits, stride);
    }
    if (!imported) {
        return finish(ImageExportError::allocationFailed);
    }
    // Runs only when the caller asks and the rows are premultiplied, and uses the picture's own
    // ARGB stride, not the source stride.
    if (unpremultiplies && layout.premultiplied) {
        ImageExporter::unpremultiply(picture.argb, picture.width, picture.height,
                                     picture.argb_stride);
    }
    picture.writer = webp->WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // A missing or empty output buffer counts as failure even when WebPEncode reports success.
    if (!webp->WebPEncode(&config, &picture) || writer.mem == nullptr || writer.size == 0) {
        return finish(ImageExportError::encodingFailed);
    }
    return finish(QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size)));
}

ImageExportResult<QImage> decodeWebP(const QByteArray& bytes, std::optional<int> maxPixelSize) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // The RIFF size field counts the bytes after its first 8, so a 1000-byte file must carry 992.
    const auto size = size_t(bytes.size());
    // One RIFF chunk spanning the bytes exactly: nothing cut off, nothing appended.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0 ||
        quint64(qFromLittleEndian<quint32>(data + 4)) + 8 != size) {
        return ImageExportError::decodingFailed;
    }
    const WebPLibrary* webp = WebPLibrary::load();
    if (webp == nullptr) {
        return ImageExportError::decodingFailed;
    }
    WebPDecoderConfig config;
    // Animated files are rejected; only a single still frame is decoded.
    if (!webp->WebPInitDecoderConfigInternal(&config, WEBP_DECODER_ABI_VERSION) ||
        webp->WebPGetFeaturesInternal(data, size, &config.input, WEBP_DECODER_ABI_VERSION) !=
            VP8_STATUS_OK ||
        config.input.has_animation) {
        return ImageExportError::decodingFailed;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    // The ImageExporter limits apply to the stored size, before any scaling.
    if (width < 1 || height < 1 || width > ImageExporter::maxSide ||
        height > ImageExporter::maxSide || qint64(width) * height > ImageExporter::maxPixels) {
        return ImageExportError::invalidDimensions;
    }
    // Scaling only shrinks: 4000×3000 with maxPixelSize 1000 gives 0.25 and 1000×750. A
    // maxPixelSize above the longer side leaves the scale at 1.
    double scale = 1;
    if (maxPixelSize) {
        scale = std::min(double(*maxPixelSize) / std::max(width, height), 1.0);
    }
    // Rounded, then clamped to at least 1, so a 5000×2 image scaled to 1000 wide keeps a height of
    // 1 instead of 0.
    const int targetWidth = std::max(1, int(std::lround(scale * width)));
    const int targetHeight = std::max(1, int(std::lround(scale * height)));

    QImage image(targetWidth, targetHeight, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        return ImageExportError::allocationFailed;
    }
    if (scale < 1) {
        config.options.use_scaling = 1;
        config.options.scaled_width = targetWidth;
        config.options.scaled_height = targetHeight;
    }
    // MODE_rgbA is premultiplied RGBA, matching the image format. External memory makes libwebp
    // write into image.bits() with the image's own stride and size.
    config.output.colorspace = MODE_rgbA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.bytesPerLine()) * size_t(targetHeight);
    const VP8StatusCode status = webp->WebPDecode(data, size, &config);
    // Called whether decoding succeeded or not; the external buffer stays with the image.
    webp->WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        return ImageExportError::decodingFailed;
    }
    // The result is tagged sRGB whatever profile the file carries.
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

} // namespace vimble
