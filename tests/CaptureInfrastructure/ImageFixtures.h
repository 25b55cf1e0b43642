#pragma once

#include "CaptureInfrastructure/ImageExporter.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <filesystem>

namespace vimble::test {

// A small picture with distinct red, green and blue areas so that swapped channels show.
[[nodiscard]] QImage makePicture(QImage::Format format, int width = 64, int height = 48);

// The file contents of makePicture() in a format, from our own encoder.
[[nodiscard]] QByteArray encodedPicture(ImageFormat format);

// A two-frame animated WebP.
[[nodiscard]] QByteArray animatedWebP();

void writeBytes(const std::filesystem::path& path, const QByteArray& bytes);

[[nodiscard]] QUrl fileUrl(const std::filesystem::path& path);

} // namespace vimble::test
