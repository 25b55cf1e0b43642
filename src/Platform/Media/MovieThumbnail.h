#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace vimble {

// The first picture of a movie, turned as its display matrix says and scaled to fit within
// `bound` (never enlarged). None for a file that is not a movie with decodable video. The file is
// opened as openMovieFile does; decoding stops after a bounded number of packets. Blocks: run it
// in the pool.
[[nodiscard]] std::optional<QImage> movieFirstFrame(const QString& path, QSize bound);

} // namespace vimble
