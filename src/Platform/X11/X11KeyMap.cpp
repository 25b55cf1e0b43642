#include "Platform/X11/X11KeyMap.h"

#include "Platform/HotKeys/HotKeyDispatching.h"

#include <xcb/xproto.h>

#include <array>
#include <utility>

namespace vimble::X11KeyMap {
namespace {

// Design key code → evdev code (linux/input-event-codes.h).
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 74> kEvdevCodes{{
    // Letters
    {0, 30},  // A
    {1, 31},  // S
    {2, 32},  // D
    {3, 33},  // F
    {4, 35},  // H
    {5, 34},  // G
    {6, 44},  // Z
    {7, 45},  // X
    {8, 46},  // C
    {9, 47},  // V
    {10, 86}, // the key left of Z on ISO keyboards
    {11, 48}, // B
    {12, 16}, // Q
    {13, 17}, // W
    {14, 18}, // E
    {15, 19}, // R
    {16, 21}, // Y
    {17, 20}, // T
    {31, 24}, // O
    {32, 22}, // U
    {34, 23}, // I
    {35, 25}, // P
    {37, 38}, // L
    {38, 36}, // J
    {40, 37}, // K
    {45, 49}, // N
    {46, 50}, // M
    // Digits
    {18, 2},  // 1
    {19, 3},  // 2
    {20, 4},  // 3
    {21, 5},  // 4
    {22, 7},  // 6
    {23, 6},  // 5
    {25, 10}, // 9
    {26, 8},  // 7
    {28, 9},  // 8
    {29, 11}, // 0
    // Punctuation
    {24, 13}, // =
    {27, 12}, // -
    {30, 27}, // ]
    {33, 26}, // [
    {39, 40}, // '
    {41, 39}, // ;
    {42, 43}, // backslash
    {43, 51}, // ,
    {44, 53}, // /
    {47, 52}, // .
    {50, 41}, // `
    // Special keys
    {36, 28}, // Return
    {48, 15}, // Tab
    {49, 57}, // Space
    {51, 14}, // Delete (BackSpace)
    {53, 1},  // Escape
    // Navigation
    {115, 102}, // Home
    {116, 104}, // Page Up
    {117, 111}, // forward Delete
    {119, 107}, // End
    {121, 109}, // Page Down
    // Function keys
    {122, 59}, // F1
    {120, 60}, // F2
    {99, 61},  // F3
    {118, 62}, // F4
    {96, 63},  // F5
    {97, 64},  // F6
    {98, 65},  // F7
    {100, 66}, // F8
    {101, 67}, // F9
    {109, 68}, // F10
    {103, 87}, // F11
    {111, 88}, // F12
    // Arrows
    {123, 105}, // Left
    {124, 106}, // Right
    {125, 108}, // Down
    {126, 103}, // Up
}};

constexpr std::uint32_t kEvdevToX = 8;

} // namespace

std::optional<std::uint32_t> evdevCode(std::uint32_t keyCode) {
    for (const auto& [design, evdev] : kEvdevCodes) {
        if (design == keyCode) {
            return evdev;
        }
    }
    return std::nullopt;
}

std::optional<std::uint8_t> xKeycode(std::uint32_t keyCode) {
    const auto evdev = evdevCode(keyCode);
    if (!evdev) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*evdev + kEvdevToX);
}

std::optional<std::uint32_t> keyCode(std::uint8_t xKeycode) {
    for (const auto& [design, evdev] : kEvdevCodes) {
        if (evdev + kEvdevToX == xKeycode) {
            return design;
        }
    }
    return std::nullopt;
}

std::uint16_t xModifiers(std::uint32_t modifiers, const X11ModifierMasks& masks) {
    std::uint16_t x = 0;
    if (modifiers & HotKey::commandKey) {
        x |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & HotKey::controlKey) {
        x |= masks.super;
    }
    if (modifiers & HotKey::optionKey) {
        x |= masks.alt;
    }
    if (modifiers & HotKey::shiftKey) {
        x |= XCB_MOD_MASK_SHIFT;
    }
    return x;
}

} // namespace vimble::X11KeyMap
