/*
 * Decides the selection legend's content, visibility and position from plain inputs: the hint
 * lines and coordinate line for each mode, a show, fade or hide choice from the pointer, timer and
 * drag flags, a drag test on the selection, and an origin beside the pointer that is clamped
 * inside the bounds.
 */
#include "VimbleCore/SelectionLegend.h"

#include "VimbleCore/RectEdges.h"

#include <algorithm>

namespace vimble {

QList<SelectionLegendHint> hints(SelectionLegendMode mode) {
    switch (mode) {
    case SelectionLegendMode::area:
        return {SelectionLegendHint::switchToWindow, SelectionLegendHint::cancel};
    case SelectionLegendMode::window:
        return {SelectionLegendHint::switchToArea, SelectionLegendHint::cancel};
    case SelectionLegendMode::recording:
        return {SelectionLegendHint::cancel};
    }
    return {};
}

bool showsCoordinates(SelectionLegendMode mode) {
    return mode != SelectionLegendMode::window;
}

SelectionLegendDisplay resolveSelectionLegendDisplay(bool pointerInPlace, bool timerRunning,
                                                     bool dragCounted, bool fading) {
    if (pointerInPlace) {
        return timerRunning ? SelectionLegendDisplay::show : SelectionLegendDisplay::fade;
    }
    // Away from a legend place, a fade already under way finishes only if no drag has counted; in
    // every other case the legend hides at once.
    return fading && !dragCounted ? SelectionLegendDisplay::fade : SelectionLegendDisplay::hide;
}

bool SelectionDrag::isDrag(const std::optional<QRectF>& rect) {
    // An absent rectangle is no drag, and edges:: sizes ignore the sign, so dragging up or left
    // counts too.
    return rect && edges::width(*rect) >= threshold && edges::height(*rect) >= threshold;
}

QPointF SelectionLegendPlacement::origin(QPointF pointer, QSizeF legendSize, const QRectF& bounds,
                                         double topInset, double offset, double margin) {
    const double left = edges::minX(bounds);
    const double right = edges::maxX(bounds);
    const double top = edges::minY(bounds) + topInset;
    const double bottom = edges::maxY(bounds);

    double x = pointer.x() + offset;
    if (x + legendSize.width() > right - margin) {
        x = pointer.x() - legendSize.width() - offset;
    }
    // Example: right 1000, margin 8, width 200, pointer 900, offset 16 gives 916, which overflows
    // 992 and flips to 684; the clamp then keeps 684. A legend wider than the area ends at the
    // left margin because the max is applied last.
    x = std::max(std::min(x, right - margin - legendSize.width()), left + margin);

    double y = pointer.y() + offset;
    if (y + legendSize.height() > bottom - margin) {
        y = pointer.y() - legendSize.height() - offset;
    }
    y = std::max(std::min(y, bottom - margin - legendSize.height()), top + margin);
    return {x, y};
}

} // namespace vimble
