#pragma once

#include "VimbleShortcuts/ShortcutRegistering.h"

#include <cstdint>

namespace vimble {

class HotKeyDispatching;

// One global hot key per capture action, registered with the shared dispatcher under the owner
// tag "VBQ2"; a key's id is its action's position in allCases plus one.
class CaptureShortcuts final : public ShortcutRegistering {
public:
    static constexpr std::uint32_t owner = 0x56425132; // "VBQ2", big-endian

    // Registers the default bindings at once. The dispatcher must outlive the backend.
    CaptureShortcuts(HotKeyDispatching& dispatcher, Perform perform);
    ~CaptureShortcuts() override;
    CaptureShortcuts(const CaptureShortcuts&) = delete;
    CaptureShortcuts& operator=(const CaptureShortcuts&) = delete;

    [[nodiscard]] bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;
    [[nodiscard]] const std::set<CaptureAction>& conflicts() const override { return m_conflicts; }
    void update(const CaptureShortcutMap& map) override;

    // A factory for the settings, over one dispatcher.
    [[nodiscard]] static Factory factory(HotKeyDispatching& dispatcher);

private:
    void registerAll();
    void handle(std::uint32_t id, bool pressed);

    HotKeyDispatching& m_dispatcher;
    Perform m_perform;
    bool m_enabled = true;
    std::set<CaptureAction> m_conflicts;
    CaptureShortcutMap m_map;
};

} // namespace vimble
