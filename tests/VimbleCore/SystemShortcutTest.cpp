/*
 * Tests helpers around system-wide keyboard shortcuts. SystemShortcut holds a key code with its
 * modifier bits reduced to the ones capture bindings use. SystemShortcutConflicts::actions reports
 * which capture actions, from stored or default bindings, equal an enabled system shortcut.
 * SystemShortcutWatch is a small state machine fed with front-app, activation, wake, session and
 * screen-sleep events. Each apply says whether to read the system shortcuts now, and pollDelay
 * says whether to keep polling while the settings app is in front.
 */
#include "VimbleCore/SystemShortcut.h"
#include "VimbleCore/SystemShortcutWatch.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

using namespace std::chrono_literals;
using Actions = std::set<CaptureAction>;
using Watch = SystemShortcutWatch;

// Command and shift come from CaptureShortcut; capsLock and functionKey are bits outside the kept
// set, used to check that they are masked off.
constexpr std::uint32_t cmdKey = CaptureShortcut::commandKey;
constexpr std::uint32_t shiftKey = CaptureShortcut::shiftKey;
constexpr std::uint32_t capsLock = 0x400;
constexpr std::uint32_t functionKey = 0x800000;
// System shortcuts that the default capture bindings collide with, as the first conflict case
// shows.
const SystemShortcut sys3{20, shiftKey | cmdKey};
const SystemShortcut sys4{21, shiftKey | cmdKey};
const SystemShortcut sys5{23, shiftKey | cmdKey};

TEST(SystemShortcutTest, MasksToTheFourModifiers) {
    // The caps lock and function bits are dropped at construction, so this shortcut equals sys4.
    const SystemShortcut shortcut{21, shiftKey | cmdKey | capsLock | functionKey};
    EXPECT_EQ(shortcut.modifiers, shiftKey | cmdKey);
    EXPECT_EQ(shortcut, sys4);
}

struct ConflictCase {
    const char* name;
    CaptureShortcutMap::Bindings stored;
    std::set<SystemShortcut> enabled;
    Actions expected;
};

class SystemShortcutConflictTest : public testing::TestWithParam<ConflictCase> {};

// An empty stored map means every action falls back to its default binding.
TEST_P(SystemShortcutConflictTest, Collisions) {
    EXPECT_EQ(
        SystemShortcutConflicts::actions(CaptureShortcutMap(GetParam().stored), GetParam().enabled),
        GetParam().expected);
}

// A match needs the same key and exactly the same masked modifiers, so key 20 with command alone
// misses a default that also needs shift. A none binding is skipped even against a {0, 0} system
// entry, and a stored custom binding replaces the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemShortcutConflictTest,
    testing::Values(
        ConflictCase{"defaults against screenshot keys",
                     {},
                     {sys3, sys4, sys5},
                     {CaptureAction::screen, CaptureAction::area, CaptureAction::videoArea}},
        ConflictCase{"only what is enabled", {}, {sys4}, {CaptureAction::area}},
        ConflictCase{"extra bits masked off",
                     {},
                     {SystemShortcut{23, shiftKey | cmdKey | functionKey | capsLock}},
                     {CaptureAction::videoArea}},
        ConflictCase{"empty system set", {}, {}, {}},
        ConflictCase{"modifiers must match exactly", {}, {SystemShortcut{20, cmdKey}}, {}},
        ConflictCase{"none never collides",
                     {{CaptureAction::screen, CaptureShortcut::none()}},
                     {SystemShortcut{0, 0}},
                     {}},
        ConflictCase{"custom binding",
                     {{CaptureAction::window, {49, cmdKey}}},
                     {{49, cmdKey}},
                     {CaptureAction::window}}),
    test::caseName);

// Identifier the watch treats as the system settings app; the front-app comparison is exact and
// case-sensitive.
const QString settings = QStringLiteral("gnome-control-center");
const QString editor = QStringLiteral("org.example.Editor");

TEST(SystemShortcutWatchTest, StartsFromTheFrontApp) {
    EXPECT_TRUE(Watch(settings, settings).systemSettingsInFront());
    EXPECT_FALSE(Watch(settings, QStringLiteral("Gnome-Control-Center")).systemSettingsInFront());
    EXPECT_FALSE(Watch(settings, std::nullopt).systemSettingsInFront());
    // Polling every 2000ms runs only while the settings app is in front.
    EXPECT_EQ(Watch(settings, settings).pollDelay(), 2000ms);
    EXPECT_EQ(Watch(settings, editor).pollDelay(), std::nullopt);
    // A non-settings front app and an unknown one produce watches that compare equal.
    EXPECT_EQ(Watch(settings, editor), Watch(settings, std::nullopt));
}

struct WatchCase {
    const char* name;
    std::optional<QString> front;
    std::vector<Watch::Event> before; // applied first, results ignored
    Watch::Event event;
    bool readNow;
    std::optional<std::chrono::milliseconds> pollDelay;
};

class SystemShortcutWatchTest : public testing::TestWithParam<WatchCase> {};

TEST_P(SystemShortcutWatchTest, Decides) {
    Watch watch(settings, GetParam().front);
    for (const Watch::Event& event : GetParam().before) {
        watch.apply(event);
    }
    // apply returns true when the system shortcuts should be read at once; pollDelay is then
    // checked on the state that results.
    EXPECT_EQ(watch.apply(GetParam().event), GetParam().readNow);
    EXPECT_EQ(watch.pollDelay(), GetParam().pollDelay);
}

const Watch::Event toEditor = Watch::FrontAppChanged{editor};
const Watch::Event toSettings = Watch::FrontAppChanged{settings};
const Watch::Event sessionOff = Watch::Session{false};

// Reads happen when settings loses the front (including to an unknown app), on activation and on
// wake, but not while the session is inactive. Session and screen events only switch polling: it
// stops while the session is off or the screens sleep, and it resumes with no read when they come
// back. Leaving settings while asleep still reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemShortcutWatchTest,
    testing::Values(
        WatchCase{"leaving settings reads", settings, {}, toEditor, true, std::nullopt},
        WatchCase{
            "between other apps", editor, {}, Watch::FrontAppChanged{"other"}, false, std::nullopt},
        WatchCase{"settings to settings", settings, {}, toSettings, false, 2000ms},
        WatchCase{"entering settings polls", editor, {}, toSettings, false, 2000ms},
        WatchCase{"unknown front app leaves settings",
                  settings,
                  {},
                  Watch::FrontAppChanged{std::nullopt},
                  true,
                  std::nullopt},
        WatchCase{"app became active", editor, {}, Watch::AppBecameActive{}, true, std::nullopt},
        WatchCase{"wake", editor, {}, Watch::MacWoke{}, true, std::nullopt},
        WatchCase{"inactive session leaving settings",
                  settings,
                  {sessionOff},
                  toEditor,
                  false,
                  std::nullopt},
        WatchCase{"inactive session activation",
                  editor,
                  {sessionOff},
                  Watch::AppBecameActive{},
                  false,
                  std::nullopt},
        WatchCase{
            "inactive session wake", editor, {sessionOff}, Watch::MacWoke{}, false, std::nullopt},
        WatchCase{"inactive session in settings", settings, {}, sessionOff, false, std::nullopt},
        WatchCase{"session back resumes polling",
                  settings,
                  {sessionOff},
                  Watch::Session{true},
                  false,
                  2000ms},
        WatchCase{"asleep stops polling", settings, {}, Watch::Screens{true}, false, std::nullopt},
        WatchCase{"awake resumes polling without read",
                  settings,
                  {Watch::Screens{true}},
                  Watch::Screens{false},
                  false,
                  2000ms},
        WatchCase{"asleep still reads on leaving",
                  settings,
                  {Watch::Screens{true}},
                  toEditor,
                  true,
                  std::nullopt}),
    test::caseName);

} // namespace
} // namespace vimble
