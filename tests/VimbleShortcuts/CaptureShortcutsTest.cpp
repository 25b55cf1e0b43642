/*
 * Tests how CaptureShortcuts registers its hot keys through a fake dispatcher. Each action is
 * registered under the shared owner tag with an id taken from its position, and refused or
 * unreachable keys are reported as conflicts. setEnabled and update decide when keys are
 * registered again. Presses reach the perform callback only for the component's own ids and only
 * while it is enabled. Teardown removes its keys and its handler.
 */
#include "VimbleShortcuts/CaptureShortcuts.h"

#include "Platform/HotKeys/FakeHotKeys.h"

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

constexpr std::uint32_t kOwner = CaptureShortcuts::owner;
// The default bindings expected for screen, area and video area.
const CaptureShortcut kScreenShortcut(20, 0x300);
const CaptureShortcut kAreaShortcut(21, 0x300);
const CaptureShortcut kVideoAreaShortcut(23, 0x300);

using Keys = std::map<std::uint32_t, CaptureShortcut>;
using Actions = std::set<CaptureAction>;

// performed is declared before shortcuts, so the vector is built before the callback can push into
// it and outlives the component during destruction.
struct Backend {
    explicit Backend(HotKeyDispatching& dispatcher)
        : shortcuts(dispatcher, [this](CaptureAction action) { performed.push_back(action); }) {}

    std::vector<CaptureAction> performed;
    CaptureShortcuts shortcuts;
};

TEST(CaptureShortcuts, OwnerTagIsTheFourCharactersBigEndian) {
    EXPECT_EQ(kOwner, (std::uint32_t{'V'} << 24) | (std::uint32_t{'B'} << 16) |
                          (std::uint32_t{'Q'} << 8) | std::uint32_t{'2'});
}

// Defaults are registered during construction: screen as id 1, area as 2 and video area as 5, and
// window (id 3) has no default.
TEST(CaptureShortcuts, RegistersTheDefaultsAtOnceNumberedByPosition) {
    FakeHotKeys keys;
    Backend backend(keys);
    EXPECT_EQ(keys.keysOf(kOwner),
              (Keys{{1, kScreenShortcut}, {2, kAreaShortcut}, {5, kVideoAreaShortcut}}));
    EXPECT_TRUE(backend.shortcuts.conflicts().empty());
}

// A key the dispatcher refuses is the only conflict, and the other keys still register. Turning
// the component off clears keys and conflicts, and turning it back on tries the refused key again.
TEST(CaptureShortcuts, RefusedKeyIsTheOnlyConflictAndIsRetriedAfterOffAndOn) {
    FakeHotKeys keys;
    keys.refused = {kAreaShortcut};
    Backend backend(keys);
    EXPECT_EQ(backend.shortcuts.conflicts(), Actions{CaptureAction::area});
    EXPECT_EQ(keys.keysOf(kOwner), (Keys{{1, kScreenShortcut}, {5, kVideoAreaShortcut}}));

    backend.shortcuts.setEnabled(false);
    EXPECT_TRUE(keys.keysOf(kOwner).empty());
    EXPECT_TRUE(backend.shortcuts.conflicts().empty());

    keys.refused.clear();
    backend.shortcuts.setEnabled(true);
    EXPECT_TRUE(backend.shortcuts.conflicts().empty());
    EXPECT_EQ(keys.keysOf(kOwner),
              (Keys{{1, kScreenShortcut}, {2, kAreaShortcut}, {5, kVideoAreaShortcut}}));
}

// With no connection every bound action conflicts. Binding window adds it to the conflicts, and
// clearing screen takes it out.
TEST(CaptureShortcuts, WithoutAnXConnectionEveryValidBindingIsAConflict) {
    DisconnectedHotKeys keys;
    Backend backend(keys);
    EXPECT_EQ(backend.shortcuts.conflicts(),
              (Actions{CaptureAction::screen, CaptureAction::area, CaptureAction::videoArea}));
    CaptureShortcutMap map;
    map.assign(CaptureShortcut(13, 0x1800), CaptureAction::window);
    map.assign(CaptureShortcut::none(), CaptureAction::screen);
    backend.shortcuts.update(map);
    EXPECT_EQ(backend.shortcuts.conflicts(),
              (Actions{CaptureAction::area, CaptureAction::window, CaptureAction::videoArea}));
}

// Re-enabling while already enabled makes no attempts, but update registers all three defaults
// again even when the map is unchanged.
TEST(CaptureShortcuts, RegistersAgainOnlyWhenSomethingAsksForIt) {
    FakeHotKeys keys;
    Backend backend(keys);
    const std::size_t afterStart = keys.attempts.size();
    backend.shortcuts.setEnabled(true);
    EXPECT_EQ(keys.attempts.size(), afterStart) << "an unchanged switch registers nothing";
    backend.shortcuts.update(CaptureShortcutMap());
    EXPECT_EQ(keys.attempts.size(), afterStart + 3) << "an unchanged map registers anew";

    CaptureShortcutMap map;
    map.assign(CaptureShortcut(40, 0x1800), CaptureAction::window);
    map.assign(CaptureShortcut::none(), CaptureAction::videoArea);
    backend.shortcuts.update(map);
    // Window takes id 3, and video area, now unbound, loses id 5.
    EXPECT_EQ(keys.keysOf(kOwner),
              (Keys{{1, kScreenShortcut}, {2, kAreaShortcut}, {3, CaptureShortcut(40, 0x1800)}}));
}

// Only presses of the owner's ids with an action perform: releases and ids 0 and 6 do nothing,
// while 3 runs window and 5 runs video area.
TEST(CaptureShortcuts, PressesOfItsOwnIdsPerformWhileEnabled) {
    FakeHotKeys keys;
    Backend backend(keys);
    keys.deliver(kOwner, 3, true);
    keys.deliver(kOwner, 3, false);
    keys.deliver(kOwner, 0, true);
    keys.deliver(kOwner, 6, true);
    keys.deliver(kOwner, 5, true);
    EXPECT_EQ(backend.performed, (std::vector{CaptureAction::window, CaptureAction::videoArea}));

    backend.performed.clear();
    backend.shortcuts.setEnabled(false);
    // A press already on its way when the keys went off.
    keys.deliver(kOwner, 2, true);
    EXPECT_TRUE(backend.performed.empty());
}

// Leaving scope unregisters this owner's keys and handler, while a key held by another owner
// stays.
TEST(CaptureShortcuts, TeardownUnregistersItsKeysAndDropsItsHandler) {
    FakeHotKeys keys;
    const CaptureShortcut otherKey(122, 0);
    ASSERT_EQ(keys.registerKey(0x56423253, 1, {otherKey.keyCode(), otherKey.modifiers()}),
              HotKeyRegistration::registered);
    {
        Backend backend(keys);
        EXPECT_TRUE(keys.handlers.contains(kOwner));
    }
    EXPECT_TRUE(keys.keysOf(kOwner).empty());
    EXPECT_FALSE(keys.handlers.contains(kOwner));
    EXPECT_EQ(keys.keysOf(0x56423253), (Keys{{1, otherKey}})) << "other owners keep theirs";
}

} // namespace
} // namespace vimble::test
