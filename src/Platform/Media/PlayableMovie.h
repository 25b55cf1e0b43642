#pragma once

#include <QString>

namespace vimble {

// A movie counts as playable when it has a positive finite duration and a video track with a
// size.
[[nodiscard]] bool isPlayableMovie(const QString& path);

} // namespace vimble
