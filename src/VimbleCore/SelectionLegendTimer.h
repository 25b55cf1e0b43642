#pragma once

#include <chrono>
#include <optional>

namespace vimble {

// When the legend hides. Instants are readings of the continuous clock (which keeps counting
// through sleep) handed in by the caller, so this stays a plain value.
struct SelectionLegendTimer {
    using Instant = std::chrono::nanoseconds; // since the continuous clock's origin

    static constexpr std::chrono::nanoseconds visibleDuration = std::chrono::seconds(2);

    std::optional<Instant> hidesAt; // none: hidden

    void show(Instant now) { hidesAt = now + visibleDuration; }
    // Extends a running timer only: a legend that timed out stays hidden.
    void refresh(Instant now) {
        if (isVisible(now)) {
            hidesAt = now + visibleDuration;
        }
    }
    void hide() { hidesAt.reset(); }
    [[nodiscard]] bool isVisible(Instant now) const { return hidesAt && now < *hidesAt; }

    bool operator==(const SelectionLegendTimer&) const = default;
};

} // namespace vimble
