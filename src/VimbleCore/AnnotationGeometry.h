#pragma once

#include "VimbleCore/AnnotationMark.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace vimble::AnnotationGeometry {

// Size of a text mark's text in the text font; the rasterizer supplies the real measurement.
using TextMeasure = std::function<QSizeF(const QString& text)>;

// Index of the topmost mark under the point, or none. Highlights and redactions can be picked
// only with their own tool; shapes are hit on their drawn outline, not inside.
[[nodiscard]] std::optional<qsizetype> hitTest(const QList<AnnotationMark>& marks,
                                               AnnotationTool currentTool,
                                               const TextMeasure& measureText, QPointF point,
                                               double scale, double tolerance);

// The stroked path of a line, rectangle or ellipse; none for other tools.
[[nodiscard]] std::optional<QPainterPath> path(const AnnotationMark& mark);

// The end under Shift: rectangles and ellipses become squares, arrows and lines snap to 45°.
// Either way the result stays inside the image.
[[nodiscard]] QPointF constrainedEnd(AnnotationTool tool, QPointF start, QPointF end,
                                     const QRectF& imageRect);

} // namespace vimble::AnnotationGeometry
