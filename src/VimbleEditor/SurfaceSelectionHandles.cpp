/*
 * Draws the selection overlay on the editor surface. selectedMark finds the selected mark,
 * preferring the model's moving copy; outlineBox sizes a box for it by tool; handlePoints gives
 * the dot positions, keeping only those inside the shown rectangle. drawSelection combines these
 * with a dashed outline, and drawHandle is shared with the crop overlay. Sizes meant to stay
 * constant on screen are divided by fitScale.
 */
#include "VimbleEditor/SurfaceSelectionHandles.h"

#include "CaptureInfrastructure/AnnotationRasterizer.h"
#include "VimbleCore/AnnotationStyle.h"
#include "VimbleCore/RectEdges.h"
#include "VimbleEditor/AnnotationEditorModel.h"

#include <QPainter>

namespace vimble::SurfaceSelectionHandles {

std::optional<AnnotationMark> selectedMark(const AnnotationEditorModel& model) {
    const auto& selection = model.selection();
    if (!selection) {
        return std::nullopt;
    }
    for (const AnnotationMark& mark : model.document().marks()) {
        if (mark.id == *selection) {
            // While a mark is being moved, the moving copy is returned instead of the document
            // version, so the outline follows the drag.
            return model.moving() ? *model.moving() : mark;
        }
    }
    // A selection id no longer in the document yields no mark.
    return std::nullopt;
}

QRectF outlineBox(const AnnotationEditorModel& model, const AnnotationMark& mark) {
    // Style sizes scale with the artifact's pixel scale, so the boxes match the rasterized marks.
    const AnnotationStyle style(model.artifact().pixelScale());
    switch (mark.tool) {
    case AnnotationTool::text: {
        const QSizeF size = AnnotationRasterizer::textSize(mark.text, style.fontSize());
        // The text box starts at the mark's start point and takes the rasterized text's size.
        return {mark.start, size};
    }
    case AnnotationTool::number: {
        const double half = style.numberRadius() + style.ringWidth();
        // A square around the centre. With radius 10 and ring width 2, half is 12, giving a 24 by
        // 24 box that starts at start minus 12.
        return {mark.start.x() - half, mark.start.y() - half, 2 * half, 2 * half};
    }
    case AnnotationTool::redact: {
        const auto cut = edges::intersection(mark.rect(), model.imageRect());
        // Redactions are outlined only where they overlap the image; no overlap gives an empty
        // rectangle.
        return cut ? *cut : QRectF();
    }
    case AnnotationTool::line:
    case AnnotationTool::rectangle:
    case AnnotationTool::ellipse: {
        // Grows each side by half the stroke plus the halo. With line width 4 and halo 2, the
        // growth is 4.
        const double grow = (style.shapeLineWidth() + 2 * style.haloWidth()) / 2;
        return mark.rect().adjusted(-grow, -grow, grow, grow);
    }
    default:
        // Other tools, such as arrow and highlight, use the bare mark rectangle.
        return mark.rect();
    }
}

QList<QPointF> handlePoints(const AnnotationEditorModel& model, const AnnotationMark& mark) {
    QList<QPointF> points;
    if (mark.tool == AnnotationTool::arrow || mark.tool == AnnotationTool::line) {
        points = {mark.start, mark.end};
    } else {
        points = mark.corners();
    }
    const QRectF shown = model.shownRect();
    // containsClosed counts points on the shown rectangle's edge as inside.
    points.removeIf([&](QPointF p) { return !edges::containsClosed(shown, p); });
    return points;
}

void drawHandle(QPainter& painter, QPointF at, double fitScale, const QColor& accent) {
    // Six screen pixels at any fit scale; at fitScale 2 the radius is 3 image pixels.
    const double radius = 6 / fitScale;
    const QRectF circle(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen rim(Qt::black, 4);
    rim.setCosmetic(true);
    painter.setPen(rim);
    painter.setBrush(Qt::NoBrush);
    // The 4-pixel black stroke goes down first, and the 2-pixel white ring drawn over it leaves a
    // 1-pixel dark rim on each side.
    painter.drawEllipse(circle);
    QPen ring(Qt::white, 2);
    ring.setCosmetic(true);
    painter.setPen(ring);
    painter.setBrush(accent);
    painter.drawEllipse(circle);
    painter.restore();
}

void drawSelection(QPainter& painter, const AnnotationEditorModel& model, double fitScale,
                   const QColor& accent) {
    const std::optional<AnnotationMark> mark = selectedMark(model);
    if (!mark) {
        return;
    }
    // Leaves 4 screen pixels between the mark and its outline.
    const double gap = 4 / fitScale;
    const QRectF outline = outlineBox(model, *mark).adjusted(-gap, -gap, gap, gap);
    painter.save();
    // Only the outline is clipped. The handles are drawn after restore, but handlePoints has
    // already dropped those outside shown.
    painter.setClipRect(model.shownRect(), Qt::IntersectClip);
    // Cosmetic, so the dashes (counted in pen widths) are 4 screen pixels at any fit scale.
    QPen dashed(accent, 1);
    dashed.setCosmetic(true);
    dashed.setDashPattern({4, 4});
    dashed.setDashOffset(0);
    painter.setPen(dashed);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(outline);
    painter.restore();
    for (const QPointF& at : handlePoints(model, *mark)) {
        drawHandle(painter, at, fitScale, accent);
    }
}

} // namespace vimble::SurfaceSelectionHandles
