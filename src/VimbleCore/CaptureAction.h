#pragma once

#include "Base/RawValue.h"

namespace vimble {

class CaptureShortcut;

// The five capture actions. The order is part of the interface: hot keys are numbered by
// position + 1.
enum class CaptureAction { screen, area, window, videoScreen, videoArea };

template <>
struct EnumCases<CaptureAction> {
    static constexpr std::array<std::pair<CaptureAction, std::string_view>, 5> table{{
        {CaptureAction::screen, "screen"},
        {CaptureAction::area, "area"},
        {CaptureAction::window, "window"},
        {CaptureAction::videoScreen, "videoScreen"},
        {CaptureAction::videoArea, "videoArea"},
    }};
};

// Shift-Command-3, -4 and -5 for screen, area and videoArea; none for the others.
[[nodiscard]] CaptureShortcut defaultShortcut(CaptureAction action);

} // namespace vimble
