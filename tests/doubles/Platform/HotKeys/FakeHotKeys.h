/*
 * Stands in for the hotkey dispatcher with public maps that tests read and set directly: handlers
 * by owner, registered combinations by owner and id, every attempt in order, and the combinations
 * to refuse. registerKey drops the owner's earlier registration for that id before checking
 * refusal, so a refused re-registration leaves nothing under that id. deliver forwards presses
 * only to an owner that has a handler.
 */
#pragma once

#include "Platform/HotKeys/HotKeyDispatching.h"
#include "VimbleCore/CaptureShortcut.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace vimble::test {

// A dispatcher that refuses chosen combinations and delivers presses on demand.
class FakeHotKeys final : public HotKeyDispatching {
public:
    using Key = std::pair<std::uint32_t, std::uint32_t>; // owner, id

    // An empty handler removes the owner's entry, so later deliveries to that owner are dropped.
    void setHandler(std::uint32_t owner, Handler handler) override {
        if (handler) {
            handlers[owner] = std::move(handler);
        } else {
            handlers.erase(owner);
        }
    }
    HotKeyRegistration registerKey(std::uint32_t owner, std::uint32_t id,
                                   const HotKey& key) override {
        const CaptureShortcut shortcut(key.keyCode, key.modifiers);
        // Refused attempts are recorded too, so tests can see each combination that was tried.
        attempts.push_back(shortcut);
        unregisterKey(owner, id);
        if (std::find(refused.begin(), refused.end(), shortcut) != refused.end()) {
            return HotKeyRegistration::conflict;
        }
        // Registered under the pair (owner, id): the same id under two owners gives two entries.
        registered[{owner, id}] = shortcut;
        return HotKeyRegistration::registered;
    }
    void unregisterKey(std::uint32_t owner, std::uint32_t id) override {
        registered.erase({owner, id});
    }
    void unregisterAll(std::uint32_t owner) override {
        // Removes only this owner's entries; other owners keep theirs.
        std::erase_if(registered,
                      [owner](const auto& entry) { return entry.first.first == owner; });
    }

    // Delivers as the real dispatcher does: to the owner's handler, if any.
    void deliver(std::uint32_t owner, std::uint32_t id, bool pressed) {
        if (const auto found = handlers.find(owner); found != handlers.end()) {
            found->second(id, pressed);
        }
    }
    // The registered combinations of one owner by id.
    [[nodiscard]] std::map<std::uint32_t, CaptureShortcut> keysOf(std::uint32_t owner) const {
        std::map<std::uint32_t, CaptureShortcut> keys;
        // Builds a fresh map keyed by id alone, for example {1: shortcut} for an owner that
        // registered id 1.
        for (const auto& [key, shortcut] : registered) {
            if (key.first == owner) {
                keys[key.second] = shortcut;
            }
        }
        return keys;
    }

    std::vector<CaptureShortcut> refused;
    std::vector<CaptureShortcut> attempts;
    std::map<Key, CaptureShortcut> registered;
    std::map<std::uint32_t, Handler> handlers;
};

} // namespace vimble::test
