#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vimble::UsKeyboardLayout {

// The Linux input (evdev) code of the key that types the keysym named `name` (any level) on a US
// layout, or none for a name that is unknown or typed by no key there. Desktop accelerators name
// keysyms; our shortcuts name physical keys, and the US layout is what relates the two.
[[nodiscard]] std::optional<std::uint32_t> evdevCode(const QString& keysymName);

} // namespace vimble::UsKeyboardLayout
