#pragma once

#include "Platform/Async/Cancellation.h"
#include "Platform/Async/Executor.h"

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <memory>
#include <vector>

namespace vimble::detail {

// A one-shot gate that coroutines wait on until it opens or their token is cancelled. Every
// member is used on the executor's thread; only the cancellation callback runs elsewhere and it
// touches nothing but its waiter's atomic flag before posting. Internal building block of the kit.
class Gate : public std::enable_shared_from_this<Gate> {
    struct Waiter {
        std::coroutine_handle<> handle;
        // Whoever flips it first (open or cancel) owns the single resume.
        std::atomic<bool> claimed{false};
        bool cancelled = false;
    };

public:
    explicit Gate(Executor& executor)
        : m_executor(executor) {}

    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] Executor& executor() const { return m_executor; }

    void open() {
        if (m_open) {
            return;
        }
        m_open = true;
        for (const auto& waiter : m_waiters) {
            if (!waiter->claimed.exchange(true)) {
                m_executor.post([waiter] { waiter->handle.resume(); });
            }
        }
    }

    class Awaiter {
    public:
        Awaiter(std::shared_ptr<Gate> gate, CancellationToken token)
            : m_gate(std::move(gate))
            , m_token(std::move(token)) {}

        bool await_ready() const { return m_gate->m_open || m_token.isCancelled(); }

        void await_suspend(std::coroutine_handle<> handle) {
            m_waiter = std::make_shared<Waiter>();
            m_waiter->handle = handle;
            m_gate->m_waiters.push_back(m_waiter);
            m_registration = m_token.onCancel([waiter = m_waiter, executor = &m_gate->m_executor] {
                if (!waiter->claimed.exchange(true)) {
                    waiter->cancelled = true;
                    executor->post([waiter] { waiter->handle.resume(); });
                }
            });
        }

        void await_resume() {
            m_registration.reset();
            if (m_waiter) {
                auto& waiters = m_gate->m_waiters;
                waiters.erase(std::remove(waiters.begin(), waiters.end(), m_waiter), waiters.end());
                if (m_waiter->cancelled) {
                    throw CancellationError();
                }
            } else if (!m_gate->m_open) {
                throw CancellationError();
            }
        }

    private:
        std::shared_ptr<Gate> m_gate;
        CancellationToken m_token;
        std::shared_ptr<Waiter> m_waiter;
        CancellationRegistration m_registration;
    };

    // Resumes on the executor once the gate is open; throws CancellationError when `token` is
    // cancelled first. An open gate wins over a cancelled token.
    [[nodiscard]] Awaiter wait(CancellationToken token = {}) {
        return Awaiter(shared_from_this(), std::move(token));
    }

private:
    Executor& m_executor;
    bool m_open = false;
    std::vector<std::shared_ptr<Waiter>> m_waiters;
};

} // namespace vimble::detail
