/*
 * Builds test inputs for the image code: a still picture split into red, green and blue areas in
 * any QImage format, that picture encoded by ImageExporter, and a two-frame animated WebP
 * assembled with libwebp. encodedPicture starts from makePicture, and writeBytes and fileUrl let
 * tests put such bytes on disk and address them. Failures are reported through gtest expectations
 * and assertions rather than through return values.
 */
#include "ImageFixtures.h"

#include <QFile>
#include <QPainter>
#include <QUrl>

#include <gtest/gtest.h>

#include <webp/encode.h>
#include <webp/mux.h>

namespace vimble::test {

QImage makePicture(QImage::Format format, int width, int height) {
    // The picture is always painted in ARGB32 and converted only at the end, so every requested
    // format starts from the same pixels.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    // Red fills the top left quarter, green the top right, and the bottom half stays blue. The
    // right rectangle is width - width / 2 wide, so odd widths leave no column unpainted: for
    // width 5 the left part gets 2 columns and the right part gets 3.
    painter.fillRect(0, 0, width / 2, height / 2, QColor(255, 0, 0));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(0, 255, 0));
    painter.end();
    return image.convertToFormat(format);
}

QByteArray encodedPicture(ImageFormat format) {
    auto bytes = ImageExporter::encode(makePicture(QImage::Format_RGB32), format);
    // EXPECT keeps the test running after a failed encode, and the caller then gets an empty
    // array.
    EXPECT_TRUE(bytes.hasValue());
    return bytes ? bytes.value() : QByteArray();
}

QByteArray animatedWebP() {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    // The canvas is 16 by 16: the first frame is pure red, the second pure blue, and each lasts
    // 100 ms.
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(16, 16, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    int timestampMs = 0;
    for (const QColor& color : {QColor(255, 0, 0), QColor(0, 0, 255)}) {
        QImage frame(16, 16, QImage::Format_RGBA8888);
        frame.fill(color);
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = 16;
        picture.height = 16;
        WebPPictureImportRGBA(&picture, frame.constBits(), int(frame.bytesPerLine()));
        WebPAnimEncoderAdd(encoder, &picture, timestampMs, &config);
        WebPPictureFree(&picture);
        timestampMs += 100;
    }
    // Adding a null frame at the final timestamp gives the last frame its duration and ends the
    // input, so it must come before Assemble.
    WebPAnimEncoderAdd(encoder, nullptr, timestampMs, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    // The bytes are copied out before WebPDataClear frees libwebp's buffer.
    QByteArray bytes(reinterpret_cast<const char*>(data.bytes), qsizetype(data.size));
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

void writeBytes(const std::filesystem::path& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path.string()));
    // An ASSERT in this helper returns only from writeBytes, so the calling test carries on after
    // a failed write.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QUrl fileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace vimble::test
