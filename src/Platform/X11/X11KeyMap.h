#pragma once

#include <cstdint>
#include <optional>

namespace vimble {

// The real-modifier masks (Mod1..Mod5) that hold Alt, Super and NumLock on this server; the
// defaults are the usual ones and are replaced by what the modifier mapping says.
struct X11ModifierMasks {
    std::uint16_t alt = 1 << 3;     // Mod1
    std::uint16_t numLock = 1 << 4; // Mod2
    std::uint16_t super = 1 << 6;   // Mod4

    bool operator==(const X11ModifierMasks&) const = default;
};

// Maps the design's key codes (the other platform's ANSI virtual key codes) to keys by their
// physical position, so a shortcut means the same key whatever the layout.
namespace X11KeyMap {

// The Linux input (evdev) code of a key, or none for a key that has no place here.
[[nodiscard]] std::optional<std::uint32_t> evdevCode(std::uint32_t keyCode);
// The X keycode, evdev + 8 as on every evdev-based server (Xorg, Xvfb).
[[nodiscard]] std::optional<std::uint8_t> xKeycode(std::uint32_t keyCode);
// The design key code of an X keycode, or none.
[[nodiscard]] std::optional<std::uint32_t> keyCode(std::uint8_t xKeycode);

// Command → Control, Control → Super, Option → Alt, Shift → Shift. Bits outside the four
// modifiers are dropped.
[[nodiscard]] std::uint16_t xModifiers(std::uint32_t modifiers, const X11ModifierMasks& masks);

} // namespace X11KeyMap

} // namespace vimble
