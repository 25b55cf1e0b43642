/*
 * Holds the current first-run step and moves it one step at a time, stopping at both ends.
 * stepNumber, advance and back all depend on the enum values running 0, 1, 2 in display order.
 */
#pragma once

#include "Base/RawValue.h"

namespace vimble {

// The first-run steps, in the order shown.
enum class WelcomeStep { screen, shortcuts, folder };

// Pairs each step with its string name, in declaration order.
template <>
struct EnumCases<WelcomeStep> {
    static constexpr std::array<std::pair<WelcomeStep, std::string_view>, 3> table{{
        {WelcomeStep::screen, "screen"},
        {WelcomeStep::shortcuts, "shortcuts"},
        {WelcomeStep::folder, "folder"},
    }};
};

// Where the welcome stands; moving past either end changes nothing.
struct WelcomeFlow {
    WelcomeStep step = WelcomeStep::screen;

    // Counts from one: screen is 1 and folder is 3.
    [[nodiscard]] int stepNumber() const { return static_cast<int>(step) + 1; }
    [[nodiscard]] bool hasPrevious() const { return step != WelcomeStep::screen; }
    [[nodiscard]] bool isLast() const { return step == WelcomeStep::folder; }

    void advance() {
        if (step != WelcomeStep::folder) {
            // Stepping by the underlying value follows the declaration order of the enum.
            step = static_cast<WelcomeStep>(static_cast<int>(step) + 1);
        }
    }
    void back() {
        if (step != WelcomeStep::screen) {
            step = static_cast<WelcomeStep>(static_cast<int>(step) - 1);
        }
    }

    bool operator==(const WelcomeFlow&) const = default;
};

} // namespace vimble
