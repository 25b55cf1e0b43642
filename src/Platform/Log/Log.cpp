/*
 * Defines the timing category with debug messages off by default, and reads the monotonic clock as
 * nanoseconds.
 */
#include "Platform/Log/Log.h"

#include <ctime>

Q_LOGGING_CATEGORY(lcTiming, VIMBLE_APP_ID ".timing", QtInfoMsg)

namespace vimble {

qint64 monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace vimble
