#pragma once

#include "Base/RawValue.h"

#include <QPointF>
#include <QRectF>

#include <optional>

namespace vimble {

// The crop's eight handles, clockwise from the top-left corner.
enum class CropHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

template <>
struct EnumCases<CropHandle> {
    static constexpr std::array<std::pair<CropHandle, std::string_view>, 8> table{{
        {CropHandle::topLeft, "topLeft"},
        {CropHandle::top, "top"},
        {CropHandle::topRight, "topRight"},
        {CropHandle::right, "right"},
        {CropHandle::bottomRight, "bottomRight"},
        {CropHandle::bottom, "bottom"},
        {CropHandle::bottomLeft, "bottomLeft"},
        {CropHandle::left, "left"},
    }};
};

// Crop rectangles in image pixels, y down: kept on whole pixels, at least 1 x 1, inside the
// image. Rectangles with negative sizes count by their absolute extent. None where nothing fits.
namespace CropGeometry {

[[nodiscard]] std::optional<QRectF> normalized(const QRectF& crop, const QRectF& bounds);

// Moves the edges the handle owns to the pointer (rounded, clamped into the image), each kept at
// least 1 pixel from its opposite edge.
[[nodiscard]] std::optional<QRectF> drag(CropHandle handle, const QRectF& crop,
                                         const QPointF& pointer, const QRectF& bounds);

} // namespace CropGeometry

} // namespace vimble
