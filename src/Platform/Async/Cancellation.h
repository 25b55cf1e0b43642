#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace vimble {

// Thrown by every cancellable await of the kit once its token is cancelled. It derives from no
// domain error, so `catch (const CancellationError&)` never swallows a real failure and a domain
// handler never mistakes cancellation for one. Cancellation is silent: callers usually just let it
// propagate out of the task.
class CancellationError final : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override { return "operation cancelled"; }
};

namespace detail {
class CancellationState;
}

class CancellationRegistration;

// Read side of a cancellation request. Cheap to copy; a default-constructed token can never be
// cancelled. All members are safe to call from any thread.
class CancellationToken {
public:
    CancellationToken() = default;

    [[nodiscard]] bool isCancelled() const noexcept;
    // The explicit check point of cooperative cancellation.
    void throwIfCancelled() const;

    // Runs `callback` once when cancellation is requested (at once, on this thread, when it already
    // was). It runs on the thread that calls cancel(), so it must only post work elsewhere or touch
    // thread-safe state. Dropping the registration unregisters it; when the callback is running
    // on another thread just then, dropping it waits for its end.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state)
        : m_state(std::move(state)) {}
    std::shared_ptr<detail::CancellationState> m_state;
};

// Write side: whoever owns the work owns the source and may cancel it once (later calls do
// nothing).
class CancellationSource {
public:
    CancellationSource();

    [[nodiscard]] CancellationToken token() const { return CancellationToken(m_state); }
    [[nodiscard]] bool isCancelled() const noexcept;
    void cancel() const;

private:
    std::shared_ptr<detail::CancellationState> m_state;
};

// Keeps a cancellation callback registered while it lives; once it is reset or destroyed the
// callback has ended and will not run, so it may capture what its owner destroys next.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();

    void reset();

private:
    friend class CancellationToken;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id)
        : m_state(std::move(state))
        , m_id(id) {}
    std::weak_ptr<detail::CancellationState> m_state;
    std::uint64_t m_id = 0;
};

} // namespace vimble
