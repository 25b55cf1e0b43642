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

} // namespace vimble
