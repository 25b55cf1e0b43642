#pragma once

#include <QPointF>
#include <QRectF>

namespace vimble {

// The one conversion between Qt's global coordinates (y down, origin at the virtual desktop's
// top-left) and the design's global frame (y up, origin at the primary screen's bottom-left).
// `primary` is the primary screen's geometry in Qt's coordinates.
namespace DesignFrame {

[[nodiscard]] QPointF fromQt(const QPointF& point, const QRectF& primary);
[[nodiscard]] QPointF toQt(const QPointF& point, const QRectF& primary);
[[nodiscard]] QRectF fromQt(const QRectF& rect, const QRectF& primary);
[[nodiscard]] QRectF toQt(const QRectF& rect, const QRectF& primary);

} // namespace DesignFrame

} // namespace vimble
