#include "Platform/Async/Cancellation.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace vimble {
namespace detail {

class CancellationState {
public:
    [[nodiscard]] bool isCancelled() const noexcept {
        return m_cancelled.load(std::memory_order_acquire);
    }

    // Callbacks run one at a time on the cancelling thread, each taken out under the lock just
    // before it runs, so that one dropped meanwhile (by another callback, say) never runs.
    void cancel() {
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled.exchange(true, std::memory_order_acq_rel)) {
                return;
            }
            m_cancellingThread = std::this_thread::get_id();
        }
        for (;;) {
            std::function<void()> callback;
            {
                std::lock_guard lock(m_mutex);
                m_runningId = 0;
                m_callbackEnded.notify_all();
                if (m_callbacks.empty()) {
                    return;
                }
                const auto first = m_callbacks.begin();
                m_runningId = first->first;
                callback = std::move(first->second);
                m_callbacks.erase(first);
            }
            // Outside the lock: a callback may register or unregister on this same state. Its
            // captures go with it before the next turn, while it still counts as running.
            callback();
        }
    }

    // Returns 0 when already cancelled; the caller then runs the callback itself.
    std::uint64_t add(std::function<void()>& callback) {
        std::lock_guard lock(m_mutex);
        if (isCancelled()) {
            return 0;
        }
        const std::uint64_t id = ++m_nextId;
        m_callbacks.emplace(id, std::move(callback));
        return id;
    }

    // Once this returns the callback neither runs nor is running, unless it is the caller itself.
    void remove(std::uint64_t id) {
        std::unique_lock lock(m_mutex);
        if (m_callbacks.erase(id) > 0 || m_cancellingThread == std::this_thread::get_id()) {
            return;
        }
        m_callbackEnded.wait(lock, [&] { return m_runningId != id; });
    }

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_callbackEnded;
    std::thread::id m_cancellingThread;
    std::uint64_t m_runningId = 0;
    std::uint64_t m_nextId = 0;
    std::map<std::uint64_t, std::function<void()>> m_callbacks;
};

} // namespace detail

bool CancellationToken::isCancelled() const noexcept {
    return m_state && m_state->isCancelled();
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) {
        throw CancellationError();
    }
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const {
    if (!m_state) {
        return {};
    }
    const std::uint64_t id = m_state->add(callback);
    if (id == 0) {
        callback();
        return {};
    }
    return CancellationRegistration(m_state, id);
}

CancellationSource::CancellationSource()
    : m_state(std::make_shared<detail::CancellationState>()) {}

bool CancellationSource::isCancelled() const noexcept {
    return m_state->isCancelled();
}

void CancellationSource::cancel() const {
    m_state->cancel();
}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : m_state(std::move(other.m_state))
    , m_id(std::exchange(other.m_id, 0)) {}

CancellationRegistration&
CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration() {
    reset();
}

void CancellationRegistration::reset() {
    if (m_id != 0) {
        if (auto state = m_state.lock()) {
            state->remove(m_id);
        }
    }
    m_state.reset();
    m_id = 0;
}

} // namespace vimble
