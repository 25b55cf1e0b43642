#pragma once

#include "Base/RawValue.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vimble {

// What is being picked while the legend follows the pointer.
enum class SelectionLegendMode { area, window, recording };

template <>
struct EnumCases<SelectionLegendMode> {
    static constexpr std::array<std::pair<SelectionLegendMode, std::string_view>, 3> table{{
        {SelectionLegendMode::area, "area"},
        {SelectionLegendMode::window, "window"},
        {SelectionLegendMode::recording, "recording"},
    }};
};

enum class SelectionLegendHint { switchToWindow, switchToArea, cancel };

// The hint lines of a mode, in display order.
[[nodiscard]] QList<SelectionLegendHint> hints(SelectionLegendMode mode);
// Window choice has no coordinates line: the pointer's position says nothing there.
[[nodiscard]] bool showsCoordinates(SelectionLegendMode mode);

enum class SelectionLegendDisplay { show, fade, hide };

// Show while the pointer is in a legend place and the timer runs, fade once it ran out; away from
// such a place a fade under way continues unless a drag counts.
[[nodiscard]] SelectionLegendDisplay resolveSelectionLegendDisplay(bool pointerInPlace,
                                                                   bool timerRunning,
                                                                   bool dragCounted, bool fading);

namespace SelectionDrag {

inline constexpr double threshold = 4; // points, for both width and height

[[nodiscard]] bool isDrag(const std::optional<QRectF>& rect);

} // namespace SelectionDrag

namespace SelectionLegendPlacement {

// Beside the pointer (right and below, flipping left or above at the edges) inside the bounds
// less the top inset, kept margin points from the edges; flipped coordinates (y down). A legend
// larger than the area sits at its left and top margins.
[[nodiscard]] QPointF origin(QPointF pointer, QSizeF legendSize, const QRectF& bounds,
                             double topInset, double offset, double margin);

} // namespace SelectionLegendPlacement
} // namespace vimble
