#pragma once

#include <chrono>

namespace vimble {

// A moment of the wall clock in seconds since 1970 (UTC), the form the user defaults store.
using UpdateDate = std::chrono::sys_time<std::chrono::duration<double>>;
using UpdateSeconds = std::chrono::duration<double>;

// When the next check of the version feed is due.
struct UpdateSchedule {
    static constexpr UpdateSeconds answeredInterval{1'296'000}; // 15 days
    static constexpr UpdateSeconds failedInterval{3'600};

    // The outcome of the most recent check.
    struct Last {
        enum class Kind { never, answered, failed };

        [[nodiscard]] static Last never() { return {}; }
        [[nodiscard]] static Last answered(UpdateDate at) { return {Kind::answered, at}; }
        [[nodiscard]] static Last failed(UpdateDate at) { return {Kind::failed, at}; }

        Kind kind = Kind::never;
        UpdateDate at{};

        friend bool operator==(const Last& a, const Last& b) {
            return a.kind == b.kind && (a.kind == Kind::never || a.at == b.at);
        }
    };

    // Not due while at <= now < at + interval; a clock set back before `at` makes it due.
    [[nodiscard]] static bool isDue(const Last& last, UpdateDate now);
};

} // namespace vimble
