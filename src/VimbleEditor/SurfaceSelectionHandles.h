#pragma once

#include "VimbleCore/AnnotationMark.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

class QPainter;

namespace vimble {

class AnnotationEditorModel;

// The outline and handle dots of the selected mark, and the handle dot the crop overlay shares.
// Painters are in image pixels; sizes are divided by the fit scale to stay constant on screen.
namespace SurfaceSelectionHandles {

// The mark to outline: the selected document mark, or its moving copy while it is dragged.
[[nodiscard]] std::optional<AnnotationMark> selectedMark(const AnnotationEditorModel& model);

// The box the outline surrounds (before its 4-point gap), in image pixels.
[[nodiscard]] QRectF outlineBox(const AnnotationEditorModel& model, const AnnotationMark& mark);

// The points that get a handle dot: ends of arrows and lines, corners of rectangles and ellipses,
// each only when inside the shown rectangle.
[[nodiscard]] QList<QPointF> handlePoints(const AnnotationEditorModel& model,
                                          const AnnotationMark& mark);

// A dot 12 points across: accent fill, white ring, thin dark rim.
void drawHandle(QPainter& painter, QPointF at, double fitScale, const QColor& accent);

void drawSelection(QPainter& painter, const AnnotationEditorModel& model, double fitScale,
                   const QColor& accent);

} // namespace SurfaceSelectionHandles
} // namespace vimble
