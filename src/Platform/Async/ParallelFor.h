#pragma once

#include <QThreadPool>

#include <functional>

namespace vimble {

// Runs piece(0) .. piece(count - 1), each once, on the calling thread and on as many threads of
// `pool` as are free at the call (at most count - 1), and returns when every piece has ended.
// Blocking: for work that already runs off the main thread (an encoder inside runInPool).
//
// The caller takes pieces itself and never waits for a job that is still queued, so it cannot
// deadlock on a busy pool, also when called from one of the pool's own threads; with no thread
// free it runs every piece alone. The first exception a piece throws is rethrown here once the
// pieces already started have ended; pieces not started by then are skipped.
void parallelFor(int count, const std::function<void(int index)>& piece,
                 QThreadPool* pool = QThreadPool::globalInstance());

} // namespace vimble
