#pragma once

#include "Platform/Async/Cancellation.h"
#include "Platform/Async/Executor.h"
#include "Platform/Async/Gate.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace vimble {

// One value handed over from any thread (a platform completion handler, a worker's report) to
// the tasks that await it on the executor's thread. Only the first delivery counts, so a caller
// that waits for a completion resumes exactly once.
//
//   OneShot<Result<void, Error>> done;
//   stream.startCapture([done](auto result) { done.deliver(std::move(result)); });
//   const auto result = co_await done.wait(token);
template <class T>
class OneShot {
public:
    explicit OneShot(Executor& executor = mainExecutor())
        : m_state(std::make_shared<State>(executor)) {}

    // Any thread.
    void deliver(T value) const {
        m_state->gate->executor().post([state = m_state, value = std::move(value)]() mutable {
            if (!state->value) {
                state->value.emplace(std::move(value));
                state->gate->open();
            }
        });
    }

    // Executor thread. Throws CancellationError when `token` is cancelled first; the value stays
    // for later waits.
    [[nodiscard]] QCoro::Task<T> wait(CancellationToken token = {}) const {
        return awaitValue(m_state, std::move(token));
    }

    [[nodiscard]] bool isDelivered() const { return m_state->gate->isOpen(); }

private:
    struct State {
        explicit State(Executor& executor)
            : gate(std::make_shared<detail::Gate>(executor)) {}
        std::shared_ptr<detail::Gate> gate;
        std::optional<T> value;
    };

    static QCoro::Task<T> awaitValue(std::shared_ptr<State> state, CancellationToken token) {
        co_await state->gate->wait(std::move(token));
        // A copy for each waiter: QCoro moves from what co_return names.
        T value = *state->value;
        co_return value;
    }

    std::shared_ptr<State> m_state;
};

} // namespace vimble
