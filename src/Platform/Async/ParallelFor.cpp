#include "Platform/Async/ParallelFor.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace vimble {
namespace {

// Shared by the caller and its pool jobs. A job that starts after every index was taken finds
// none left and returns without touching `piece`, which lives only as long as the caller waits.
struct ParallelRun {
    ParallelRun(int count, const std::function<void(int)>& piece)
        : count(count)
        , piece(&piece) {}

    const int count;
    const std::function<void(int)>* const piece;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};

    std::mutex mutex;
    std::condition_variable allEnded;
    int ended = 0;                 // guarded by mutex
    std::exception_ptr firstError; // guarded by mutex

    void takePieces() {
        for (int index = next.fetch_add(1); index < count; index = next.fetch_add(1)) {
            std::exception_ptr error;
            if (!failed.load()) {
                try {
                    (*piece)(index);
                } catch (...) {
                    error = std::current_exception();
                    failed.store(true);
                }
            }
            const std::lock_guard lock(mutex);
            if (error && !firstError) {
                firstError = error;
            }
            if (++ended == count) {
                allEnded.notify_all();
            }
        }
    }
};

} // namespace

void parallelFor(int count, const std::function<void(int index)>& piece, QThreadPool* pool) {
    if (count <= 0) {
        return;
    }
    if (count == 1) {
        piece(0);
        return;
    }
    const auto run = std::make_shared<ParallelRun>(count, piece);
    // tryStart takes only a thread that is free now: nothing is left queued behind other work.
    for (int job = 1; job < count && pool->tryStart([run] { run->takePieces(); }); ++job) {
    }
    run->takePieces();
    // Every index is taken by now, each by a thread that is running it: only those are waited for.
    std::unique_lock lock(run->mutex);
    run->allEnded.wait(lock, [&] { return run->ended == count; });
    if (run->firstError) {
        std::rethrow_exception(run->firstError);
    }
}

} // namespace vimble
