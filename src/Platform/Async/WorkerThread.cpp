#include "Platform/Async/WorkerThread.h"

#include <cerrno>

#include <time.h>

namespace vimble {

void sleepUntilBlocking(ContinuousInstant deadline) {
    const auto since = deadline.time_since_epoch();
    if (since.count() <= 0) {
        return;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(since.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(since.count() % 1'000'000'000);
    // Absolute: a wake-up that comes late does not push the next deadline back.
    while (::clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

} // namespace vimble
