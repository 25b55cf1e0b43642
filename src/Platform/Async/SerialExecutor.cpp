/*
 * Keeps a first-in, first-out list of suspended coroutines waiting for their turn, and releases
 * them one per executor job. enqueue appends a handle and posts a drain job unless one is already
 * pending. Each drain job pops the front handle, posts the next drain if more are waiting, then
 * resumes it. The posted job holds the queue only weakly, so a job that outlives the queue does
 * nothing.
 */
#include "Platform/Async/SerialExecutor.h"

namespace vimble {

struct SerialExecutor::Queue : std::enable_shared_from_this<Queue> {
    explicit Queue(Executor& executor)
        : executor(executor) {}

    Executor& executor;
    std::deque<std::coroutine_handle<>> waiting;
    bool drainPosted = false;

    static void postDrain(const std::shared_ptr<Queue>& queue) {
        queue->drainPosted = true;
        queue->executor.post([weak = std::weak_ptr<Queue>(queue)] {
            if (auto strong = weak.lock()) {
                drain(strong);
            }
        });
    }

    // One operation per job, so that wake-ups posted meanwhile (another operation's await ending)
    // are not starved by a long queue.
    static void drain(const std::shared_ptr<Queue>& queue) {
        // The flag is cleared first so that an enqueue made when the list is empty, or while
        // `next` runs, posts a fresh drain.
        queue->drainPosted = false;
        if (queue->waiting.empty()) {
            return;
        }
        const auto next = queue->waiting.front();
        queue->waiting.pop_front();
        // The next turn is posted before resuming. For example, with [a, b] queued, b's drain is
        // posted and then a runs; an enqueue from inside a sees the flag set and does not post
        // twice.
        if (!queue->waiting.empty()) {
            postDrain(queue);
        }
        next.resume();
    }
};

SerialExecutor::SerialExecutor(Executor& executor)
    : m_queue(std::make_shared<Queue>(executor)) {}

std::size_t SerialExecutor::queuedCount() const {
    return m_queue->waiting.size();
}

void SerialExecutor::enqueue(Queue& queue, std::coroutine_handle<> handle) {
    queue.waiting.push_back(handle);
    if (!queue.drainPosted) {
        Queue::postDrain(queue.shared_from_this());
    }
}

} // namespace vimble
