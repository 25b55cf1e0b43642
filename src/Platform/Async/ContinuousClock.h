#pragma once

#include "Platform/Async/Cancellation.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace vimble {

// CLOCK_BOOTTIME as a std::chrono clock: monotonic, and it keeps counting while the machine is
// suspended (steady_clock and QTimer stop). Use it for every time-out, lifetime and polling
// interval; wall-clock time only names files.
struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    [[nodiscard]] static time_point now() noexcept;
};

using ContinuousInstant = BootClock::time_point;
using ContinuousDuration = BootClock::duration;

// The clock that timing code is handed, so that tests can put FakeContinuousClock in its place.
// Sleeps are main-thread (executor-thread) awaits.
class ContinuousClock {
public:
    virtual ~ContinuousClock() = default;

    [[nodiscard]] virtual ContinuousInstant now() const = 0;

    // Resumes once `deadline` has passed, or throws CancellationError promptly when `token` is
    // cancelled first (or already was). A deadline already past still resumes through the event
    // loop rather than inline.
    [[nodiscard]] virtual QCoro::Task<> sleepUntil(ContinuousInstant deadline,
                                                   CancellationToken token = {}) = 0;

    [[nodiscard]] QCoro::Task<> sleep(ContinuousDuration duration, CancellationToken token = {}) {
        return sleepUntil(now() + duration, std::move(token));
    }
};

// The real clock: timerfd on CLOCK_BOOTTIME watched by the main thread's event loop.
class SystemContinuousClock final : public ContinuousClock {
public:
    [[nodiscard]] ContinuousInstant now() const override { return BootClock::now(); }
    [[nodiscard]] QCoro::Task<> sleepUntil(ContinuousInstant deadline,
                                           CancellationToken token = {}) override;
};

// The process's real continuous clock.
[[nodiscard]] ContinuousClock& systemContinuousClock();

} // namespace vimble
