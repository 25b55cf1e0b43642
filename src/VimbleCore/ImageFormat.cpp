/*
 * Maps each still-image format to its file extension and type identifier, and an extension back to
 * a format. The reverse lookup relies on fileExtension, so changing an extension changes which
 * names are recognized.
 */
#include "VimbleCore/ImageFormat.h"

namespace vimble {

QString fileExtension(ImageFormat format) {
    switch (format) {
    case ImageFormat::webp:
        return QStringLiteral("webp");
    case ImageFormat::jpeg:
        return QStringLiteral("jpg");
    case ImageFormat::png:
        return QStringLiteral("png");
    }
    // Reached only with a value outside the declared cases, and gives an empty string.
    return {};
}

QString typeIdentifier(ImageFormat format) {
    switch (format) {
    case ImageFormat::webp:
        return QStringLiteral("org.webmproject.webp");
    case ImageFormat::jpeg:
        return QStringLiteral("public.jpeg");
    case ImageFormat::png:
        return QStringLiteral("public.png");
    }
    return {};
}

std::optional<ImageFormat> imageFormatForExtension(QStringView extension) {
    // Needs its own check, because fileExtension gives "jpg" for JPEG and the loop alone would
    // match only "jpg".
    if (extension.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0) {
        return ImageFormat::jpeg;
    }
    // Formats are tried in their declared order, and the first match wins.
    for (ImageFormat format : allCases<ImageFormat>()) {
        if (extension.compare(fileExtension(format), Qt::CaseInsensitive) == 0) {
            return format;
        }
    }
    return std::nullopt;
}

} // namespace vimble
