#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the floating recording controls go, in y-up screen coordinates (origin bottom left).
namespace vimble::RecordingPlacement {

inline constexpr double bottomMarginPoints = 12;

// The saved offset from the visible frame's corner while the whole window still fits there,
// else centred 12 points above the bottom of the visible frame.
[[nodiscard]] QPointF origin(std::optional<QPointF> savedOffset, QSizeF windowSize,
                             const QRectF& visibleFrame);

// The offset to save after the user moved the window.
[[nodiscard]] QPointF offset(QPointF windowOrigin, const QRectF& visibleFrame);

} // namespace vimble::RecordingPlacement
