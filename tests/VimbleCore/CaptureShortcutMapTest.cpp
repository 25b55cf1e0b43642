/*
 * Tests capture actions, the shortcuts that trigger them and the map that binds one to the other.
 * A shortcut pairs a key code with modifier bits and is valid only with a key code up to 127, no
 * extra bit and some modifier other than shift alone. Its display parts list the modifiers in a
 * fixed order, then a key name. CaptureShortcutMap is built from stored bindings, falls back to
 * defaults for invalid ones and keeps each shortcut on at most one action, which assign preserves
 * by moving a shortcut rather than copying it.
 */
#include "VimbleCore/CaptureShortcutMap.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

constexpr std::uint32_t cmd = CaptureShortcut::commandKey;
constexpr std::uint32_t shift = CaptureShortcut::shiftKey;
constexpr std::uint32_t option = CaptureShortcut::optionKey;
constexpr std::uint32_t control = CaptureShortcut::controlKey;
// Key code 20 displays as 3 and 23 as 5, so key codes do not follow the digits.
constexpr CaptureShortcut shiftCmd3{20, shift | cmd};
constexpr CaptureShortcut shiftCmd4{21, shift | cmd};
constexpr CaptureShortcut shiftCmd5{23, shift | cmd};
const CaptureShortcut none = CaptureShortcut::none();

// Matches what a default-constructed CaptureShortcutMap holds, as the assign test checks first.
CaptureShortcutMap::Bindings defaults() {
    return {{CaptureAction::screen, shiftCmd3},
            {CaptureAction::area, shiftCmd4},
            {CaptureAction::window, none},
            {CaptureAction::videoScreen, none},
            {CaptureAction::videoArea, shiftCmd5}};
}

TEST(CaptureActionTest, OrderAndRawValues) {
    const auto cases = allCases<CaptureAction>();
    const QStringList names{"screen", "area", "window", "videoScreen", "videoArea"};
    ASSERT_EQ(cases.size(), 5u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rawValue(cases[i]), names[static_cast<qsizetype>(i)]);
        EXPECT_EQ(fromRawValue<CaptureAction>(names[static_cast<qsizetype>(i)]), cases[i]);
    }
    // Raw values match case-sensitively and in full, so neither a capitalised form nor a prefix
    // parses.
    EXPECT_EQ(fromRawValue<CaptureAction>(u"Screen"), std::nullopt);
    EXPECT_EQ(fromRawValue<CaptureAction>(u"video"), std::nullopt);
}

struct ShortcutValidityCase {
    const char* name;
    CaptureShortcut shortcut;
    bool valid;
};

class ShortcutValidityTest : public testing::TestWithParam<ShortcutValidityCase> {};

TEST_P(ShortcutValidityTest, Validity) {
    EXPECT_EQ(GetParam().shortcut.isValid(), GetParam().valid);
}

// Validity needs a key code of at most 127, some modifier besides shift alone, and no extra bit;
// the caps lock bit alone spoils an otherwise valid shortcut.
INSTANTIATE_TEST_SUITE_P(Cases, ShortcutValidityTest,
                         testing::Values(ShortcutValidityCase{"none", none, false},
                                         ShortcutValidityCase{"command A", {0, cmd}, true},
                                         ShortcutValidityCase{"option only", {5, option}, true},
                                         ShortcutValidityCase{"control only", {5, control}, true},
                                         ShortcutValidityCase{"shift only", {5, shift}, false},
                                         ShortcutValidityCase{"no modifier", {5, 0}, false},
                                         ShortcutValidityCase{"key code 127", {127, cmd}, true},
                                         ShortcutValidityCase{"key code 128", {128, cmd}, false},
                                         ShortcutValidityCase{
                                             "caps lock bit", {5, cmd | 0x400}, false},
                                         ShortcutValidityCase{"all four", {5, 0x1B00}, true}),
                         test::caseName);

struct DisplayCase {
    const char* name;
    CaptureShortcut shortcut;
    QStringList parts;
};

class DisplayPartsTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayPartsTest, Labels) {
    EXPECT_EQ(GetParam().shortcut.displayParts(), GetParam().parts);
}

// Modifiers come first, in the order control, option, shift, command. A key code without a name
// shows as # and its number, and bits that make a shortcut invalid are dropped silently from the
// display.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayPartsTest,
    testing::Values(DisplayCase{"none is empty", none, {}},
                    DisplayCase{"default screen", shiftCmd3, {"⇧", "⌘", "3"}},
                    DisplayCase{
                        "control option space", {49, control | option}, {"⌃", "⌥", "Space"}},
                    DisplayCase{"unknown key", {10, cmd}, {"⌘", "#10"}},
                    DisplayCase{"command A", {0, cmd}, {"⌘", "A"}},
                    DisplayCase{"all modifiers in order", {53, 0x1B00}, {"⌃", "⌥", "⇧", "⌘", "⎋"}},
                    DisplayCase{"key without modifier", {122, 0}, {"F1"}},
                    DisplayCase{"other bits show nothing", {126, cmd | 0x400}, {"⌘", "↑"}},
                    DisplayCase{"reverse solidus", {42, cmd}, {"⌘", "\\"}}),
    test::caseName);

TEST(CaptureShortcutTest, KeyNameTableHasSixtyEightEntries) {
    EXPECT_EQ(CaptureShortcut::namedKeyCodes().size(), 68);
    // Code 10 has no name, which is why it shows as #10 above.
    EXPECT_EQ(CaptureShortcut::keyName(22), "6");
    EXPECT_EQ(CaptureShortcut::keyName(23), "5");
    EXPECT_EQ(CaptureShortcut::keyName(10), std::nullopt);
}

TEST(CaptureShortcutTest, JsonRoundTripAndRefusals) {
    const CaptureShortcut shortcut{21, shift | cmd};
    EXPECT_EQ(CaptureShortcut::fromJson(shortcut.toJson()), shortcut);
    // Both keys are required, and keyCode must be a non-negative whole number, not a fraction or a
    // string.
    EXPECT_EQ(CaptureShortcut::fromJson(QJsonObject{{"keyCode", 1}}), std::nullopt);
    EXPECT_EQ(CaptureShortcut::fromJson(QJsonObject{{"keyCode", -1}, {"modifiers", 256}}),
              std::nullopt);
    EXPECT_EQ(CaptureShortcut::fromJson(QJsonObject{{"keyCode", 1.5}, {"modifiers", 256}}),
              std::nullopt);
    EXPECT_EQ(CaptureShortcut::fromJson(QJsonObject{{"keyCode", "1"}, {"modifiers", 256}}),
              std::nullopt);
}

struct MapCase {
    const char* name;
    CaptureShortcutMap::Bindings stored;
    CaptureShortcutMap::Bindings expected;
};

class ShortcutMapInitTest : public testing::TestWithParam<MapCase> {};

TEST_P(ShortcutMapInitTest, BuildsFromStoredBindings) {
    EXPECT_EQ(CaptureShortcutMap(GetParam().stored).bindings(), GetParam().expected);
}

// Starts from defaults and overrides only the listed actions, so each expectation names just what
// differs.
CaptureShortcutMap::Bindings
with(std::initializer_list<std::pair<CaptureAction, CaptureShortcut>> changes) {
    auto bindings = defaults();
    for (const auto& [action, shortcut] : changes) {
        bindings[action] = shortcut;
    }
    return bindings;
}

// An invalid stored shortcut yields that action's default, while a stored none stays unbound. When
// two actions claim one shortcut, the later action keeps it and the earlier becomes none. Screen
// stored with videoArea's default loses it, and screen and area both stored with shift-command-4
// leave it on area.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutMapInitTest,
    testing::Values(
        MapCase{"empty gives defaults", {}, defaults()},
        MapCase{"stored none stays none",
                {{CaptureAction::screen, none}},
                with({{CaptureAction::screen, none}})},
        MapCase{"key code 128 takes default", {{CaptureAction::screen, {128, cmd}}}, defaults()},
        MapCase{"shift only takes default", {{CaptureAction::area, {7, shift}}}, defaults()},
        MapCase{"no modifier takes default", {{CaptureAction::area, {7, 0}}}, defaults()},
        MapCase{"caps lock bit takes default",
                {{CaptureAction::videoArea, {7, cmd | 0x400}}},
                defaults()},
        MapCase{"later default steals binding",
                {{CaptureAction::screen, shiftCmd5}},
                with({{CaptureAction::screen, none}})},
        MapCase{"duplicate stays with later action",
                {{CaptureAction::screen, shiftCmd4}, {CaptureAction::area, shiftCmd4}},
                with({{CaptureAction::screen, none}})},
        MapCase{"custom bindings kept",
                {{CaptureAction::window, {13, control | option}}},
                with({{CaptureAction::window, {13, control | option}}})}),
    test::caseName);

TEST(CaptureShortcutMapTest, AssignMovesAndIgnoresInvalid) {
    CaptureShortcutMap map;
    EXPECT_EQ(map, CaptureShortcutMap(defaults()));

    const CaptureShortcutMap before = map;
    // Invalid shortcuts, shift alone or key code 200, are ignored and leave the map unchanged.
    map.assign({5, shift}, CaptureAction::screen);
    map.assign({200, cmd}, CaptureAction::window);
    EXPECT_EQ(map, before);

    // Assigning a shortcut another action holds moves it, leaving screen unbound rather than
    // sharing shift-command-3.
    map.assign(shiftCmd3, CaptureAction::window);
    EXPECT_EQ(map.shortcut(CaptureAction::window), shiftCmd3);
    EXPECT_EQ(map.shortcut(CaptureAction::screen), none);

    // Assigning none unbinds area, and the with() expectation confirms every other binding is
    // untouched.
    map.assign(none, CaptureAction::area);
    EXPECT_EQ(map.bindings(), with({{CaptureAction::window, shiftCmd3},
                                    {CaptureAction::screen, none},
                                    {CaptureAction::area, none}}));

    // A second none never clears other unbound actions' state.
    map.assign(none, CaptureAction::videoArea);
    EXPECT_EQ(map.shortcut(CaptureAction::window), shiftCmd3);
}

} // namespace
} // namespace vimble
