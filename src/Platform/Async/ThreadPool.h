#pragma once

#include "Platform/Async/Cancellation.h"
#include "Platform/Async/Executor.h"

#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace vimble {

namespace detail {

template <class F>
using PoolResultOf =
    std::conditional_t<std::is_invocable_v<F&, CancellationToken>,
                       std::invoke_result<F&, CancellationToken>, std::invoke_result<F&>>::type;

template <class F>
struct PoolCall {
    using Result = PoolResultOf<F>;

    PoolCall(F work, CancellationToken token, Executor& executor)
        : work(std::move(work))
        , token(std::move(token))
        , executor(executor) {}

    F work;
    CancellationToken token;
    Executor& executor;
    std::coroutine_handle<> awaiting;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> value;
    std::exception_ptr error;

    void runOnPoolThread() {
        try {
            if constexpr (std::is_void_v<Result>) {
                invoke();
                value.emplace(true);
            } else {
                value.emplace(invoke());
            }
        } catch (...) {
            error = std::current_exception();
        }
    }

    decltype(auto) invoke() {
        if constexpr (std::is_invocable_v<F&, CancellationToken>) {
            return std::invoke(work, token);
        } else {
            return std::invoke(work);
        }
    }
};

template <class F>
class PoolAwaiter {
public:
    explicit PoolAwaiter(std::shared_ptr<PoolCall<F>> call, QThreadPool* pool)
        : m_call(std::move(call))
        , m_pool(pool) {}

    bool await_ready() const noexcept { return m_call->token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle) {
        m_call->awaiting = handle;
        // The pool job owns the call until the awaiting coroutine is resumed on the executor.
        m_pool->start([call = m_call] {
            call->runOnPoolThread();
            call->executor.post([call] { call->awaiting.resume(); });
        });
    }

    typename PoolCall<F>::Result await_resume() {
        if (!m_call->awaiting) {
            throw CancellationError();
        }
        if (m_call->error) {
            std::rethrow_exception(m_call->error);
        }
        if constexpr (!std::is_void_v<typename PoolCall<F>::Result>) {
            return std::move(*m_call->value);
        }
    }

private:
    std::shared_ptr<PoolCall<F>> m_call;
    QThreadPool* m_pool;
};

} // namespace detail

// Awaiting the result runs blocking `work` (encoding, file I/O, decoding) on a pool thread and
// resumes the awaiting coroutine with its result, or its exception, on `executor` (the main
// thread by default):
//
//   auto encode = [image] { return encodePng(image); };
//   const QByteArray png = co_await runInPool(std::move(encode));
//
// (g++ 12 destroys a lambda temporary written inside a co_await expression twice when its
// captures have destructors: name such a lambda first, as above.)
//
// `work` may take the CancellationToken to check it between steps. A token already cancelled at
// the await throws CancellationError without running `work`; once started, the await always waits
// for `work` to end, so references it captured stay valid until then.
template <class F>
[[nodiscard]] auto runInPool(F work, CancellationToken token = {},
                             Executor& executor = mainExecutor(),
                             QThreadPool* pool = QThreadPool::globalInstance()) {
    return detail::PoolAwaiter<F>(
        std::make_shared<detail::PoolCall<F>>(std::move(work), std::move(token), executor), pool);
}

} // namespace vimble
