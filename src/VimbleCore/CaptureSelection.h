#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

namespace vimble {

// Pure rules of a dragged selection. The caller keeps the drag's state (anchor, pointer, Shift
// start point, locked axis, centred flag) and passes it in on every pointer event.
namespace CaptureSelection {

enum class Axis { horizontal, vertical };

struct AxisLock {
    std::optional<Axis> axis; // none: not decided yet
    QPointF point;

    bool operator==(const AxisLock&) const = default;
};

// The pointer is clamped into the bounds, the anchor is not. Centred (Option held) makes the
// anchor the centre and shrinks the rectangle symmetrically so that it stays inside the bounds.
[[nodiscard]] QRectF dragRect(bool centred, QPointF anchor, QPointF pointer, const QRectF& bounds);

// How far the selection may follow the pointer without leaving the bounds; it slides along an
// edge instead of stopping.
[[nodiscard]] QPointF moveDelta(QPointF previous, QPointF current, const QRectF& selection,
                                const QRectF& bounds);

// While Shift is held: the first move of at least 3 points decides the axis (a tie goes to
// horizontal); until then the point stays at the start.
[[nodiscard]] AxisLock axisLocked(std::optional<Axis> axis, QPointF pointer, QPointF start);

// Edges rounded to the device-pixel grid (halves away from zero). The zero rectangle for a
// scale that is not positive and finite, or for a rectangle that is or becomes non-finite.
[[nodiscard]] QRectF pixelAligned(const QRectF& rect, double scale);

// A window frame (global, y down from the primary display's top) relative to a screen whose frame
// is y up from the primary display's bottom; the result is y down from that screen's top.
[[nodiscard]] QRectF localRect(const QRectF& windowFrame, const QRectF& screenFrame,
                               double primaryHeight);

[[nodiscard]] inline QPointF flipped(QPointF point, double height) {
    return {point.x(), height - point.y()};
}

} // namespace CaptureSelection
} // namespace vimble
