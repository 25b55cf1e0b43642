#pragma once

extern "C" {
#include <libavformat/avio.h>
}

namespace vimble {

// libavformat reaches movie files only through these: positioned reads and writes on our own
// descriptor, so that no path is ever opened by the library (and two contexts on one descriptor
// keep separate positions). With ownsFd, closing the context closes the descriptor too.
[[nodiscard]] AVIOContext* openFileIo(int fd, bool writable, bool ownsFd = false);
void closeFileIo(AVIOContext* io);

} // namespace vimble
