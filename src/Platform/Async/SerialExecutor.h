#pragma once

#include "Platform/Async/Executor.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <memory>
#include <type_traits>

namespace vimble {

namespace detail {

template <class R>
struct UnwrapTask {
    using type = R;
    static constexpr bool isTask = false;
};
template <class R>
struct UnwrapTask<QCoro::Task<R>> {
    using type = R;
    static constexpr bool isTask = true;
};

} // namespace detail

// Actor-style serialisation for a main-thread object such as a file store: operations start one
// at a time, in the order they were submitted, each on the executor's thread. While an operation
// awaits (an encode in the pool, a sleep), the next one may start; so state checked before an
// await must be checked again after it. Code between two awaits never interleaves with another
// operation.
//
//   QCoro::Task<QUrl> Store::reserve(QString name) {
//       auto operation = [this, name]() -> QCoro::Task<QUrl> { ... };
//       co_return co_await m_serial.run(std::move(operation));   // named: see runInPool's note
//   }
//
// Queued operations still run after the SerialExecutor itself is gone, so an owner whose
// operations capture `this` must outlive them (await them before it is destroyed).
class SerialExecutor {
public:
    // `executor` must run its jobs on one thread (the main executor, or a ManualExecutor in tests).
    explicit SerialExecutor(Executor& executor = mainExecutor());
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Queues `operation` (a callable returning QCoro::Task<R>, or a plain value) and returns a task
    // for its result. The operation is queued at once: it runs even if the returned task is
    // dropped without being awaited, but then its outcome is lost.
    template <class F>
    auto run(F operation)
        -> QCoro::Task<typename detail::UnwrapTask<std::invoke_result_t<F&>>::type> {
        // The frame keeps the queue alive while it waits for its turn.
        const std::shared_ptr<Queue> queue = m_queue;
        co_await Turn{queue.get()};
        if constexpr (detail::UnwrapTask<std::invoke_result_t<F&>>::isTask) {
            co_return co_await operation();
        } else {
            co_return operation();
        }
    }

    // Operations queued but not yet started.
    [[nodiscard]] std::size_t queuedCount() const;

private:
    struct Queue;

    struct Turn {
        Queue* queue;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { enqueue(*queue, handle); }
        void await_resume() const noexcept {}
    };

    static void enqueue(Queue& queue, std::coroutine_handle<> handle);

    std::shared_ptr<Queue> m_queue;
};

} // namespace vimble
