// The selection's temporary hot keys over a fake dispatcher.

#include "VimbleCapture/SelectionKeys.h"

#include "Platform/HotKeys/FakeHotKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vimble::test {
namespace {

// An owner other than SelectionKeys::owner. Deliveries under it must not reach the selection's
// actions.
constexpr std::uint32_t kShortcutOwner = 0x56425132; // "VBQ2"

// Builds SelectionKeys on a fake dispatcher. The cancel action counts its calls, and the Space
// action logs each pressed or released state in order.
struct KeysTest : testing::Test {
    FakeHotKeys hotKeys;
    int cancels = 0;
    std::vector<bool> spaces;

    std::unique_ptr<SelectionKeys> make(bool includesSpace) {
        return std::make_unique<SelectionKeys>(
            hotKeys, [this] { ++cancels; }, [this](bool pressed) { spaces.push_back(pressed); },
            includesSpace);
    }
};

// Both keys are registered under SelectionKeys::owner with modifier mask 0. Id 1 is the one the
// later tests deliver for Escape and id 2 the one for Space.
TEST_F(KeysTest, RegistersEscapeAndSpaceWithoutModifiers) {
    const auto keys = make(true);
    const auto registered = hotKeys.keysOf(SelectionKeys::owner);
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered.at(1), CaptureShortcut(53, 0));
    EXPECT_EQ(registered.at(2), CaptureShortcut(49, 0));
    EXPECT_TRUE(keys->hasEscape());
    EXPECT_TRUE(keys->hasSpace());
}

TEST_F(KeysTest, WithoutSpaceRegistersOnlyEscape) {
    const auto keys = make(false);
    const auto registered = hotKeys.keysOf(SelectionKeys::owner);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered.at(1), CaptureShortcut(53, 0));
    EXPECT_FALSE(keys->hasSpace());
}

// Space passes on both press and release. Escape acts only on a press. An unknown id such as 7 is
// ignored.
TEST_F(KeysTest, PressesAndReleasesReachTheActions) {
    const auto keys = make(true);
    hotKeys.deliver(SelectionKeys::owner, 2, true);
    hotKeys.deliver(SelectionKeys::owner, 2, false);
    hotKeys.deliver(SelectionKeys::owner, 1, false); // an Escape release does nothing
    EXPECT_EQ(cancels, 0);
    hotKeys.deliver(SelectionKeys::owner, 1, true);
    hotKeys.deliver(SelectionKeys::owner, 7, true);
    EXPECT_EQ(spaces, (std::vector<bool>{true, false}));
    EXPECT_EQ(cancels, 1);
}

TEST_F(KeysTest, TheShortcutsOwnerNeverReachesThem) {
    const auto keys = make(true);
    hotKeys.deliver(kShortcutOwner, 1, true);
    hotKeys.deliver(kShortcutOwner, 2, true);
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(spaces.empty());
}

// A shortcut the dispatcher refuses is dropped without error. Escape then reports absent while
// Space is still registered, leaving one key.
TEST_F(KeysTest, ARefusedKeyIsLeftOutSilently) {
    hotKeys.refused = {CaptureShortcut(53, 0)};
    const auto keys = make(true);
    EXPECT_FALSE(keys->hasEscape());
    EXPECT_TRUE(keys->hasSpace());
    EXPECT_EQ(hotKeys.keysOf(SelectionKeys::owner).size(), 1u);
}

// Destroying the keys must remove both the keys and the handler, so a later delivery reaches
// nothing. A new instance can then register under the same owner and receive presses.
TEST_F(KeysTest, DestroyingUnregistersBeforeAReplacementRegisters) {
    auto keys = make(false);
    keys.reset();
    EXPECT_TRUE(hotKeys.keysOf(SelectionKeys::owner).empty());
    EXPECT_FALSE(hotKeys.handlers.contains(SelectionKeys::owner));
    hotKeys.deliver(SelectionKeys::owner, 1, true);
    EXPECT_EQ(cancels, 0);

    keys = make(true);
    EXPECT_EQ(hotKeys.keysOf(SelectionKeys::owner).size(), 2u);
    hotKeys.deliver(SelectionKeys::owner, 1, true);
    EXPECT_EQ(cancels, 1);
}

} // namespace
} // namespace vimble::test
