/*
 * Crop-mode interaction. begin classifies a press as grabbing a handle, moving the draft or
 * starting a new rectangle, and records the press point and the draft at press time. drag
 * recomputes the draft from those recorded values and the pointer delta, then writes it to the
 * model; end clears the gesture. Each drag works from the press-time rectangle, not the last
 * draft, so clamping does not accumulate. draw paints a dimmed surround, a thirds grid, a border
 * and the handles over the current draft.
 */
#include "VimbleEditor/SurfaceCrop.h"

#include "VimbleCore/RectEdges.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleEditor/SurfaceSelectionHandles.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vimble {

SurfaceCrop::SurfaceCrop(AnnotationEditorModel& model)
    : m_model(model) {}

// Corners and edge midpoints, clockwise from the top left. For a rectangle from (10,20) to
// (110,80), the top handle is at (60,20) and the right handle at (110,50).
std::array<std::pair<CropHandle, QPointF>, 8> SurfaceCrop::handles(const QRectF& r) {
    const double x0 = edges::minX(r);
    const double x1 = edges::maxX(r);
    const double y0 = edges::minY(r);
    const double y1 = edges::maxY(r);
    const double mx = (x0 + x1) / 2;
    const double my = (y0 + y1) / 2;
    return {{{CropHandle::topLeft, {x0, y0}},
             {CropHandle::top, {mx, y0}},
             {CropHandle::topRight, {x1, y0}},
             {CropHandle::right, {x1, my}},
             {CropHandle::bottomRight, {x1, y1}},
             {CropHandle::bottom, {mx, y1}},
             {CropHandle::bottomLeft, {x0, y1}},
             {CropHandle::left, {x0, my}}}};
}

QRectF SurfaceCrop::current() const {
    // With no draft, the whole shown rectangle is the crop.
    return m_model.cropDraft().value_or(m_model.shownRect());
}

void SurfaceCrop::begin(QPointF point, double tolerance) {
    // Clears any unfinished gesture first, so a stale handle or move flag cannot carry into this
    // press.
    end();
    const QRectF crop = current();
    std::optional<CropHandle> nearest;
    double nearestDistance = 0;
    for (const auto& [handle, at] : handles(crop)) {
        const double d = std::hypot(point.x() - at.x(), point.y() - at.y());
        // Strict less-than means that on a tie, the earlier handle in handles() order wins.
        if (!nearest || d < nearestDistance) {
            nearest = handle;
            nearestDistance = d;
        }
    }
    // A handle within tolerance wins over moving, even when the press is also inside the crop.
    if (nearest && nearestDistance <= tolerance) {
        m_handle = nearest;
        m_origin = point;
        m_original = crop;
    } else if (edges::contains(crop, point)) {
        m_moving = true;
        m_origin = point;
        m_original = crop;
    } else if (edges::contains(m_model.shownRect(), point)) {
        // A press outside the crop but inside the shown image starts a new rectangle: the origin
        // is set and the original stays empty. A press outside both sets nothing, so later drags
        // do nothing.
        m_origin = point;
    }
}

void SurfaceCrop::drag(QPointF point) {
    if (!m_origin) {
        return;
    }
    const QRectF shown = m_model.shownRect();
    const QPointF delta = point - *m_origin;
    std::optional<QRectF> next;
    // The grabbed handle's press-time position plus the pointer delta goes to CropGeometry::drag,
    // together with the original and shown rectangles.
    if (m_original && m_handle) {
        QPointF at;
        for (const auto& [handle, p] : handles(*m_original)) {
            if (handle == *m_handle) {
                at = p;
            }
        }
        next = CropGeometry::drag(*m_handle, *m_original, at + delta, shown);
    } else if (m_original && m_moving) {
        const double w0 = edges::width(*m_original);
        const double h0 = edges::height(*m_original);
        // The left edge is clamped so the draft keeps its size and stays inside shown. With shown
        // 0..100, width 40, press-time left 50 and delta +30, the result is min(max(0, 80), 60) =
        // 60.
        const double x =
            std::min(std::max(edges::minX(shown), edges::minX(*m_original) + delta.x()),
                     edges::maxX(shown) - w0);
        const double y =
            std::min(std::max(edges::minY(shown), edges::minY(*m_original) + delta.y()),
                     edges::maxY(shown) - h0);
        next = CropGeometry::normalized(QRectF(x, y, w0, h0), shown);
    } else if (!m_original) {
        // The rectangle spanned between the press and the pointer, whichever way the drag goes.
        const QRectF spanned(std::min(m_origin->x(), point.x()), std::min(m_origin->y(), point.y()),
                             std::abs(point.x() - m_origin->x()),
                             std::abs(point.y() - m_origin->y()));
        next = CropGeometry::normalized(spanned, shown);
    }
    // When CropGeometry yields no rectangle, the previous draft stays.
    if (next) {
        m_model.setCropDraft(next);
    }
}

void SurfaceCrop::end() {
    // From here on, isPressed reports false.
    m_origin.reset();
    m_original.reset();
    m_handle.reset();
    m_moving = false;
}

void SurfaceCrop::draw(QPainter& painter, double fitScale, const QColor& accent) const {
    const QRectF shown = m_model.shownRect();
    const QRectF crop = current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath dimmed;
    // Odd-even filling of shown plus crop paints only the area outside the crop, so the crop
    // itself stays undimmed.
    dimmed.setFillRule(Qt::OddEvenFill);
    dimmed.addRect(shown);
    dimmed.addRect(crop);
    painter.fillPath(dimmed, QColor::fromRgbF(0, 0, 0, 0.6f));

    QPen grid(QColor::fromRgbF(1, 1, 1, 0.4f), 1);
    // Cosmetic pens keep line widths in screen pixels, even though the painter's user space is
    // image pixels.
    grid.setCosmetic(true);
    painter.setPen(grid);
    painter.setBrush(Qt::NoBrush);
    const double x0 = crop.left();
    const double y0 = crop.top();
    const double w = crop.width();
    const double h = crop.height();
    QPainterPath thirds;
    // Two vertical and two horizontal lines, at one third and two thirds of the crop.
    thirds.moveTo(x0 + w / 3, y0);
    thirds.lineTo(x0 + w / 3, y0 + h);
    thirds.moveTo(x0, y0 + h / 3);
    thirds.lineTo(x0 + w, y0 + h / 3);
    thirds.moveTo(x0 + 2 * w / 3, y0);
    thirds.lineTo(x0 + 2 * w / 3, y0 + h);
    thirds.moveTo(x0, y0 + 2 * h / 3);
    thirds.lineTo(x0 + w, y0 + 2 * h / 3);
    painter.drawPath(thirds);

    QPen border(Qt::white, 2);
    border.setCosmetic(true);
    painter.setPen(border);
    painter.drawRect(crop);

    // Handles are drawn last so they sit above the border and the grid.
    for (const auto& [handle, at] : handles(crop)) {
        SurfaceSelectionHandles::drawHandle(painter, at, fitScale, accent);
    }
    painter.restore();
}

} // namespace vimble
