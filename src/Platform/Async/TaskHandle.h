#pragma once

#include "Platform/Async/Cancellation.h"
#include "Platform/Async/Executor.h"
#include "Platform/Async/Gate.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vimble {

template <class T>
class TaskHandle;

namespace detail {

template <class T>
struct TaskState {
    explicit TaskState(Executor& executor)
        : gate(std::make_shared<Gate>(executor)) {}

    CancellationSource source;
    std::shared_ptr<Gate> gate;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

template <class F>
decltype(auto) invokeWithToken(F& fn, const CancellationToken& token) {
    if constexpr (std::is_invocable_v<F&, CancellationToken>) {
        return std::invoke(fn, token);
    } else {
        return std::invoke(fn);
    }
}

template <class F>
using TaskResultOf = typename std::invoke_result_t<decltype(invokeWithToken<F>), F&,
                                                   const CancellationToken&>::value_type;

// Owns the body for as long as it runs: a lambda coroutine's captures live in the lambda object,
// which must outlive the coroutine it started.
template <class T, class F>
QCoro::Task<> driveTask(std::shared_ptr<TaskState<T>> state, F body) {
    const CancellationToken token = state->source.token();
    try {
        if constexpr (std::is_void_v<T>) {
            co_await invokeWithToken(body, token);
            state->value.emplace(true);
        } else {
            state->value.emplace(co_await invokeWithToken(body, token));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->gate->open();
}

template <class T>
QCoro::Task<T> awaitTask(std::shared_ptr<TaskState<T>> state, CancellationToken token) {
    co_await state->gate->wait(std::move(token));
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    if constexpr (!std::is_void_v<T>) {
        // A copy for each awaiter: QCoro's return_value moves from a non-const lvalue.
        T value = *state->value;
        co_return value;
    }
}

template <class T>
QCoro::Task<> awaitFinished(std::shared_ptr<TaskState<T>> state, CancellationToken token) {
    if (state) {
        co_await state->gate->wait(std::move(token));
    }
}

} // namespace detail

// A handle to a running task, to be kept in a field. The task starts at once (it runs until its
// first suspension inside startTask) and runs to its end whether or not any handle is kept:
// dropping every handle does not cancel it, so an owner that goes away must cancel() first (or
// have the task hold it weakly, see WeakOwner.h).
//
// Handles are cheap to copy and all copies refer to the same task, which is how one operation is
// awaited by many: every awaiter gets a copy of the same value, or the same exception. Each
// awaiter may pass its own token: cancelling it ends only that wait (with CancellationError), not
// the task. Only cancel() reaches the task itself, through the token its body received.
//
// Main-thread (executor-thread) type; T must be copyable when the task is awaited more than once.
template <class T = void>
class TaskHandle {
public:
    using ValueType = T;

    // An empty handle, as a field starts: it counts as finished, and cancel() does nothing.
    TaskHandle() = default;

    [[nodiscard]] bool valid() const { return m_state != nullptr; }
    [[nodiscard]] bool isFinished() const { return !m_state || m_state->gate->isOpen(); }
    [[nodiscard]] bool isCancelled() const { return m_state && m_state->source.isCancelled(); }

    // Asks the task to stop: its token reports cancellation and its cancellable awaits throw
    // CancellationError. Awaiters then see that error, or whatever the task ends with.
    void cancel() const {
        if (m_state) {
            m_state->source.cancel();
        }
    }

    // The task's value, or its exception rethrown. Throws CancellationError when `token` is
    // cancelled before the task ends. Needs a valid() handle.
    [[nodiscard]] QCoro::Task<T> result(CancellationToken token = {}) const {
        return detail::awaitTask(m_state, std::move(token));
    }

    // Waits for the end without its value or error; e.g. `cancel()` then `co_await finished()`
    // on shutdown.
    [[nodiscard]] QCoro::Task<> finished(CancellationToken token = {}) const {
        if (!m_state) {
            return detail::awaitFinished<T>(nullptr, {});
        }
        return detail::awaitFinished(m_state, std::move(token));
    }

private:
    template <class F>
    friend auto startTask(F body, Executor& executor);

    explicit TaskHandle(std::shared_ptr<detail::TaskState<T>> state)
        : m_state(std::move(state)) {}
    std::shared_ptr<detail::TaskState<T>> m_state;
};

// Starts `body`, a callable returning QCoro::Task<T> that takes a CancellationToken (or nothing),
// and returns its handle. Awaiters of the handle resume on `executor`.
//
//   m_save = startTask([this](CancellationToken token) -> QCoro::Task<QUrl> { ... });
template <class F>
auto startTask(F body, Executor& executor = mainExecutor()) {
    using T = detail::TaskResultOf<F>;
    auto state = std::make_shared<detail::TaskState<T>>(executor);
    detail::driveTask<T>(state, std::move(body));
    return TaskHandle<T>(std::move(state));
}

} // namespace vimble
