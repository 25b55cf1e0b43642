#pragma once

#include "CaptureInfrastructure/AnnotationPixelation.h"
#include "VimbleCore/AnnotationMark.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>

class QPainter;

namespace vimble::AnnotationRasterizer {

// The image with its marks drawn, same size, ARGB32 premultiplied. Makes the pixelation layer
// itself when any mark is a redaction.
[[nodiscard]] RenderingResult<QImage> render(const QImage& image,
                                             const QList<AnnotationMark>& marks, double scale);

// Draws the image and marks into a painter whose user space is image pixels, y down. False when
// a redaction had no layer ready and was painted black; ask again once one is prepared.
bool draw(QPainter& painter, const QImage& image, const QList<AnnotationMark>& marks,
          const PixelationLayerPtr& preparedLayer, double scale);

[[nodiscard]] QColor color(AnnotationColor color);

// Typographic width, and ascent plus descent, of one line in the bold font of that size.
[[nodiscard]] QSizeF textSize(const QString& text, double fontSize);

// The same bold font at the nearest whole pixel size (at least 1), for a widget that edits text
// marks in place, and the exact ascent of that font at a fractional size.
[[nodiscard]] QFont textFont(double fontSize);
[[nodiscard]] double textAscent(double fontSize);

} // namespace vimble::AnnotationRasterizer
