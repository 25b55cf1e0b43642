#pragma once

// What a file given on the command line holds, by its extension.

#include "VimbleCore/CaptureArtifact.h"

#include <QFileInfo>

#include <optional>

namespace vimble::devtool {

[[nodiscard]] inline std::optional<ImageFormat> imageFormatForPath(const QString& path) {
    return imageFormatForExtension(QFileInfo(path).suffix());
}

[[nodiscard]] inline std::optional<ArtifactContentType> contentTypeForPath(const QString& path) {
    if (QFileInfo(path).suffix().compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0) {
        return ArtifactContentType::mp4();
    }
    if (const auto format = imageFormatForPath(path)) {
        return ArtifactContentType::image(*format);
    }
    return std::nullopt;
}

} // namespace vimble::devtool
