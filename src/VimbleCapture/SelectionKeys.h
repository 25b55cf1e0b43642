#pragma once

#include <cstdint>
#include <functional>

namespace vimble {

class HotKeyDispatching;

// Escape and Space as temporary system-wide keys, for a selection that does not hold the
// keyboard. Registered from construction to destruction under an owner tag of their own, so the
// capture shortcuts never see them. Main thread only.
class SelectionKeys {
public:
    static constexpr std::uint32_t owner = 0x56423253; // "VB2S"
    static constexpr std::uint32_t escapeId = 1;
    static constexpr std::uint32_t spaceId = 2;
    static constexpr std::uint32_t escapeKeyCode = 53;
    static constexpr std::uint32_t spaceKeyCode = 49;

    // `cancel` runs on an Escape press (its release does nothing); `space` on Space's press
    // (true) and release (false). A key that cannot be registered is left out.
    SelectionKeys(HotKeyDispatching& dispatcher, std::function<void()> cancel,
                  std::function<void(bool pressed)> space, bool includesSpace);
    ~SelectionKeys();
    SelectionKeys(const SelectionKeys&) = delete;
    SelectionKeys& operator=(const SelectionKeys&) = delete;

    [[nodiscard]] bool hasEscape() const { return m_hasEscape; }
    [[nodiscard]] bool hasSpace() const { return m_hasSpace; }

private:
    void handle(std::uint32_t id, bool pressed);

    HotKeyDispatching& m_dispatcher;
    std::function<void()> m_cancel;
    std::function<void(bool)> m_space;
    bool m_hasEscape = false;
    bool m_hasSpace = false;
};

} // namespace vimble
