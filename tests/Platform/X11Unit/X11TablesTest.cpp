// The X11 layer's fixed tables: window types to layers, design modifiers to X modifiers, and the
// key codes' physical positions.

#include "Platform/X11/X11KeyMap.h"
#include "Platform/X11/X11WindowKind.h"
#include "VimbleCore/CaptureShortcut.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <xcb/xproto.h>

#include <set>

namespace vimble::test {
namespace {

// One row of the layer table: the window's kind, whether it asks to stay above, whether it is
// override-redirect, and the expected layer.
struct LayerCase {
    const char* name;
    X11WindowKind kind;
    bool above;
    bool overrideRedirect;
    int layer;
};

class WindowLayerTest : public testing::TestWithParam<LayerCase> {};

TEST_P(WindowLayerTest, MapsTypeAndStateToLayer) {
    const LayerCase& c = GetParam();
    EXPECT_EQ(windowLayer(c.kind, c.above, c.overrideRedirect), c.layer);
}

// Plain kinds give 0 and 3 when above; notifications give 25 whether above or not; menu-like kinds
// and any override-redirect window give 101, even with the normal kind; docks and desktops are
// refused even when above.
const LayerCase kLayerCases[] = {
    {"normal", X11WindowKind::normal, false, false, 0},
    {"dialog", X11WindowKind::dialog, false, false, 0},
    {"utility", X11WindowKind::utility, false, false, 0},
    {"toolbar", X11WindowKind::toolbar, false, false, 0},
    {"normal above", X11WindowKind::normal, true, false, 3},
    {"dialog above", X11WindowKind::dialog, true, false, 3},
    {"notification", X11WindowKind::notification, false, false, 25},
    {"notification above", X11WindowKind::notification, true, false, 25},
    {"menu", X11WindowKind::menu, false, false, 101},
    {"dropdown menu", X11WindowKind::dropdownMenu, false, true, 101},
    {"popup menu", X11WindowKind::popupMenu, false, true, 101},
    {"tooltip", X11WindowKind::tooltip, false, true, 101},
    {"combo", X11WindowKind::combo, false, true, 101},
    {"override redirect without type", X11WindowKind::normal, false, true, 101},
    {"dock", X11WindowKind::dock, false, false, kRefusedLayer},
    {"dock above", X11WindowKind::dock, true, false, kRefusedLayer},
    {"desktop", X11WindowKind::desktop, false, false, kRefusedLayer},
};

INSTANTIATE_TEST_SUITE_P(Cases, WindowLayerTest, testing::ValuesIn(kLayerCases), caseName);

struct ModifierCase {
    const char* name;
    std::uint32_t modifiers;
    X11ModifierMasks masks;
    std::uint16_t x;
};

class ModifierMapTest : public testing::TestWithParam<ModifierCase> {};

TEST_P(ModifierMapTest, MapsDesignModifiersToX) {
    const ModifierCase& c = GetParam();
    EXPECT_EQ(X11KeyMap::xModifiers(c.modifiers, c.masks), c.x);
}

// Short names for the X modifier masks the cases expect.
constexpr std::uint16_t kMod1 = XCB_MOD_MASK_1;
constexpr std::uint16_t kMod3 = XCB_MOD_MASK_3;
constexpr std::uint16_t kMod4 = XCB_MOD_MASK_4;
constexpr std::uint16_t kMod5 = XCB_MOD_MASK_5;
constexpr std::uint16_t kControl = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t kShift = XCB_MOD_MASK_SHIFT;
constexpr X11ModifierMasks kUsual{};
// Masks as a server with a different modifier map would give, with alt and super on other Mod bits
// than usual.
constexpr X11ModifierMasks kUnusual{kMod5, XCB_MOD_MASK_2, kMod3};

// Single-bit cases fix the map: 0x100 gives control, 0x800 Mod1 and 0x1000 Mod4, and 0x300 adds
// shift; 0x1B00 is those bits together; in 0x500 the 0x400 bit is dropped; the last case takes alt
// and super from the masks instead of Mod1 and Mod4.
const ModifierCase kModifierCases[] = {
    {"shift command", 0x300, kUsual, kControl | kShift},
    {"command", 0x100, kUsual, kControl},
    {"control is super", 0x1000, kUsual, kMod4},
    {"option is alt", 0x800, kUsual, kMod1},
    {"all four", 0x1B00, kUsual, kControl | kShift | kMod1 | kMod4},
    {"caps lock bit dropped", 0x500, kUsual, kControl},
    {"none", 0, kUsual, 0},
    {"alt and super where the server puts them", 0x1800, kUnusual, kMod5 | kMod3},
};

INSTANTIATE_TEST_SUITE_P(Cases, ModifierMapTest, testing::ValuesIn(kModifierCases), caseName);

TEST(KeyMapTest, EveryNamedKeyHasItsOwnXKeycode) {
    std::set<std::uint8_t> seen;
    for (std::uint32_t code : CaptureShortcut::namedKeyCodes()) {
        const auto x = X11KeyMap::xKeycode(code);
        ASSERT_TRUE(x.has_value()) << "key code " << code;
        // Each X keycode is its evdev code plus 8; the set catches two named keys sharing a
        // keycode, and keyCode must map back to the same key.
        EXPECT_EQ(*x, *X11KeyMap::evdevCode(code) + 8) << "key code " << code;
        EXPECT_TRUE(seen.insert(*x).second) << "key code " << code << " shares X keycode " << *x;
        EXPECT_EQ(X11KeyMap::keyCode(*x), code);
    }
}

TEST(KeyMapTest, KeysWithoutAPlaceMapToNothing) {
    // Codes with no physical position, including the largest 32-bit value, have no X keycode, and
    // X keycode 0 has no key.
    for (std::uint32_t code : {52u, 127u, 128u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(X11KeyMap::xKeycode(code).has_value()) << code;
    }
    EXPECT_FALSE(X11KeyMap::keyCode(0).has_value());
}

} // namespace
} // namespace vimble::test
