#include "VimbleShortcuts/CaptureShortcuts.h"

#include "Platform/HotKeys/HotKeyDispatching.h"

namespace vimble {

// The dispatcher takes a shortcut's key code and modifier bits as they are.
static_assert(HotKey::commandKey == CaptureShortcut::commandKey &&
              HotKey::shiftKey == CaptureShortcut::shiftKey &&
              HotKey::optionKey == CaptureShortcut::optionKey &&
              HotKey::controlKey == CaptureShortcut::controlKey);

CaptureShortcuts::CaptureShortcuts(HotKeyDispatching& dispatcher, Perform perform)
    : m_dispatcher(dispatcher)
    , m_perform(std::move(perform)) {
    m_dispatcher.setHandler(owner, [this](std::uint32_t id, bool pressed) { handle(id, pressed); });
    registerAll();
}

CaptureShortcuts::~CaptureShortcuts() {
    m_dispatcher.unregisterAll(owner);
    m_dispatcher.setHandler(owner, {});
}

void CaptureShortcuts::setEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    registerAll();
}

void CaptureShortcuts::update(const CaptureShortcutMap& map) {
    m_map = map;
    registerAll();
}

CaptureShortcuts::Factory CaptureShortcuts::factory(HotKeyDispatching& dispatcher) {
    return [&dispatcher](Perform perform) -> std::unique_ptr<ShortcutRegistering> {
        return std::make_unique<CaptureShortcuts>(dispatcher, std::move(perform));
    };
}

void CaptureShortcuts::registerAll() {
    m_dispatcher.unregisterAll(owner);
    m_conflicts.clear();
    if (!m_enabled) {
        return;
    }
    std::uint32_t id = 0;
    for (const CaptureAction action : allCases<CaptureAction>()) {
        ++id;
        const CaptureShortcut shortcut = m_map.shortcut(action);
        if (!shortcut.isValid()) {
            continue;
        }
        // A key this keyboard lacks can never fire, so it is shown like a taken one.
        if (m_dispatcher.registerKey(owner, id, {shortcut.keyCode(), shortcut.modifiers()}) !=
            HotKeyRegistration::registered) {
            m_conflicts.insert(action);
        }
    }
}

void CaptureShortcuts::handle(std::uint32_t id, bool pressed) {
    // Only presses act: a recording key held down must not start and then stop a recording.
    const auto actions = allCases<CaptureAction>();
    if (!pressed || !m_enabled || id < 1 || id > actions.size()) {
        return;
    }
    m_perform(actions[id - 1]);
}

} // namespace vimble
