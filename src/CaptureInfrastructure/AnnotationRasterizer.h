#pragma once

#include "CaptureInfrastructure/AnnotationPixelation.h"
#include "CaptureInfrastructure/DrawnMarkCache.h"
#include "VimbleCore/AnnotationMark.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>

class QPainter;

namespace vimble::AnnotationRasterizer {

// What drawing may reuse from earlier calls; either may be left out.
struct DrawCaches {
    // Serves redactions when no matching layer is handed in.
    const PixelationCache* pixelation = nullptr;
    // The marks drawn before for the same view.
    DrawnMarkCache* drawnMarks = nullptr;
};

// The image with its marks drawn, same size, ARGB32 premultiplied. Takes the pixelation layer
// from the cache, or makes it there, when any mark is a redaction.
[[nodiscard]] RenderingResult<QImage> render(const QImage& image,
                                             const QList<AnnotationMark>& marks, double scale,
                                             PixelationCache& pixelation);

// Draws the image and marks into a painter whose user space is image pixels, y down. False when
// a redaction had no layer ready and was painted black; ask again once one is prepared.
bool draw(QPainter& painter, const QImage& image, const QList<AnnotationMark>& marks,
          const PixelationLayerPtr& preparedLayer, double scale, DrawCaches caches = {});

[[nodiscard]] QColor color(AnnotationColor color);

// Typographic width, and ascent plus descent, of one line in the bold font of that size.
[[nodiscard]] QSizeF textSize(const QString& text, double fontSize);

// The same bold font at the nearest whole pixel size (at least 1), for a widget that edits text
// marks in place, and the exact ascent of that font at a fractional size.
[[nodiscard]] QFont textFont(double fontSize);
[[nodiscard]] double textAscent(double fontSize);

} // namespace vimble::AnnotationRasterizer
