#pragma once

#include <QRectF>

#include <optional>

namespace vimble::RecordingGeometry {

// The rectangle the stream records: the selection cut to the display, aligned to its pixels and
// shrunk to even pixel counts (the encoder needs them). None when nothing of at least 2 × 2
// pixels remains or the scale is not positive and finite.
[[nodiscard]] std::optional<QRectF> recordingRect(const QRectF& selection,
                                                  const QRectF& displayBounds, double scale);

} // namespace vimble::RecordingGeometry
