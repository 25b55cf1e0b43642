#pragma once

#include <cstdint>
#include <optional>

class QScreen;

namespace vimble {

// The display id of a screen: the RandR output id of the monitor Qt names it after, the id that
// capture, recording and placement share. None for a screen X11 does not list (or off xcb).
[[nodiscard]] std::optional<std::uint32_t> displayId(const QScreen* screen);

// The screen under the pointer, else the primary screen, else null.
[[nodiscard]] QScreen* screenUnderMouse();

} // namespace vimble
