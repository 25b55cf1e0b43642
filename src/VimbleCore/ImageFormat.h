#pragma once

#include "Base/RawValue.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace vimble {

// Still-image formats, in the order the format menu lists them and the file store checks names.
enum class ImageFormat { webp, jpeg, png };

template <>
struct EnumCases<ImageFormat> {
    static constexpr std::array<std::pair<ImageFormat, std::string_view>, 3> table{{
        {ImageFormat::webp, "webp"},
        {ImageFormat::jpeg, "jpeg"},
        {ImageFormat::png, "png"},
    }};
};

// "jpg" for JPEG, unlike its raw value "jpeg".
[[nodiscard]] QString fileExtension(ImageFormat format);
[[nodiscard]] QString typeIdentifier(ImageFormat format);
// The format a file-name extension (without the dot) names, in any case; "jpeg" and "jpg" are
// both JPEG.
[[nodiscard]] std::optional<ImageFormat> imageFormatForExtension(QStringView extension);

} // namespace vimble
