/*
 * Implements the boot-time clock and its sleep. Each sleep arms its own timerfd at an absolute
 * CLOCK_BOOTTIME deadline and watches it with a QSocketNotifier on the event loop. When the timer
 * fires, a Gate on the main executor opens, which resumes the awaiting coroutine. If the token is
 * cancelled first, the await throws instead.
 */
#include "Platform/Async/ContinuousClock.h"

#include "Platform/Async/Executor.h"
#include "Platform/Async/Gate.h"

#include <QSocketNotifier>

#include <system_error>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace vimble {
namespace {

timespec toTimespec(ContinuousInstant instant) {
    const auto ns = instant.time_since_epoch().count();
    // A zero it_value disarms a timerfd, so the earliest deadline we arm is 1 ns.
    const auto clamped = ns > 0 ? ns : 1;
    // For example, 1'500'000'000 ns becomes {1 s, 500'000'000 ns}.
    return timespec{static_cast<time_t>(clamped / 1'000'000'000),
                    static_cast<long>(clamped % 1'000'000'000)};
}

class TimerFd {
public:
    TimerFd()
        : m_fd(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {
        if (m_fd < 0) {
            throw std::system_error(errno, std::generic_category(), "timerfd_create");
        }
    }
    TimerFd(const TimerFd&) = delete;
    TimerFd& operator=(const TimerFd&) = delete;
    ~TimerFd() { ::close(m_fd); }

    void armAt(ContinuousInstant deadline) {
        itimerspec spec{};
        spec.it_value = toTimespec(deadline);
        // With TFD_TIMER_ABSTIME the deadline is an absolute clock reading, so a deadline already
        // past fires at once.
        if (::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0) {
            throw std::system_error(errno, std::generic_category(), "timerfd_settime");
        }
    }

    [[nodiscard]] int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

BootClock::time_point BootClock::now() noexcept {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

QCoro::Task<> SystemContinuousClock::sleepUntil(ContinuousInstant deadline,
                                                CancellationToken token) {
    token.throwIfCancelled();
    // The timer, notifier and gate live in the coroutine frame until the await ends, so the fd
    // stays open while it is watched.
    TimerFd timer;
    timer.armAt(deadline);
    QSocketNotifier notifier(timer.fd(), QSocketNotifier::Read);
    auto gate = std::make_shared<detail::Gate>(mainExecutor());
    QObject::connect(&notifier, &QSocketNotifier::activated, [gate, &notifier] {
        // The expiry count is never read, so the fd stays readable; disabling the notifier stops
        // repeated activations.
        notifier.setEnabled(false);
        gate->open();
    });
    // Resumption is posted through the executor, so even a past deadline resumes from the event
    // loop rather than inline.
    co_await gate->wait(std::move(token));
}

ContinuousClock& systemContinuousClock() {
    static SystemContinuousClock clock;
    return clock;
}

} // namespace vimble
