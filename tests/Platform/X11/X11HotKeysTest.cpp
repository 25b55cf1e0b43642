// Global hot keys driven by xdotool against a private X server.

#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/X11KeyMap.h"
#include "VimbleCore/CaptureShortcut.h"

#include "X11Support.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <xcb/xcb_keysyms.h>

#include <QThread>

#include <vector>

namespace vimble::test {
namespace {

constexpr std::uint32_t kCaptureKeys = 0x56425132;   // "VBQ2"
constexpr std::uint32_t kSelectionKeys = 0x56423253; // "VB2S"
// Owner of the barrier key that press() sends after each action, to know when earlier events have
// all arrived.
constexpr std::uint32_t kBarrier = 0x56424252;       // "VBBR"
const HotKey kBarrierKey{122, 0};                    // F1
// Pressed in these tests through xdotool as ctrl+shift+3.
const HotKey kShiftCommand3{20, 0x300};

// One recorded handler call; tests compare the whole sequence in arrival order.
struct Event {
    std::uint32_t owner;
    std::uint32_t id;
    bool pressed;
    bool operator==(const Event&) const = default;
};

class HotKeysE2E : public testing::Test {
protected:
    void SetUp() override {
        m_connection = XcbConnection::fromApplication();
        ASSERT_TRUE(m_connection) << "not running on xcb";
        m_hotKeys = std::make_unique<X11HotKeys>(*m_connection);
        // Both test owners record into m_events, while the barrier owner only counts releases, so
        // barrier presses never appear in m_events.
        for (std::uint32_t owner : {kCaptureKeys, kSelectionKeys}) {
            m_hotKeys->setHandler(owner, [this, owner](std::uint32_t id, bool pressed) {
                m_events.push_back({owner, id, pressed});
            });
        }
        // The barrier is registered before any test key, so every test can rely on press()
        // finishing.
        ASSERT_EQ(m_hotKeys->registerKey(kBarrier, 1, kBarrierKey), HotKeyRegistration::registered);
        m_hotKeys->setHandler(
            kBarrier, [this](std::uint32_t, bool pressed) { m_barriers += pressed ? 0 : 1; });
    }

    // Runs xdotool, then waits until every event it caused has been dispatched: the server sends
    // a client its events in order, so once a later key of our own arrives, nothing more comes.
    void press(const QStringList& args) {
        ASSERT_TRUE(xdotool(args));
        // The count is read before F1 is sent, so only a release that arrives after this action's
        // events ends the wait.
        const int barriers = m_barriers;
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("F1")}));
        ASSERT_TRUE(waitUntil([&] { return m_barriers > barriers; })) << "events never came";
    }

    std::unique_ptr<XcbConnection> m_connection;
    std::unique_ptr<X11HotKeys> m_hotKeys;
    std::vector<Event> m_events;
    int m_barriers = 0;
};

// An X client of its own, as another application would be.
class OtherClient {
public:
    // A null display name connects to the display named by DISPLAY, and the grabs use the first
    // screen's root window.
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root) {}
    ~OtherClient() { xcb_disconnect(m_connection); }

    // True when the server granted the grab.
    bool grab(std::uint8_t keycode, std::uint16_t modifiers) {
        // A checked grab lets xcb_request_check return the server's refusal as an error, for
        // example when another client already holds the combination; no error means the grab was
        // granted.
        XcbReply<xcb_generic_error_t> error(xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        return !error;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

struct LockCase {
    const char* name;
    QStringList locks; // keys toggled on before the press
};

class HotKeyLocksE2E : public HotKeysE2E, public testing::WithParamInterface<LockCase> {};

// The one registration must give exactly one press and one release whether Caps Lock, Num Lock,
// both or neither are on.
TEST_P(HotKeyLocksE2E, FiresOnceWhateverTheLocks) {
    ASSERT_EQ(m_hotKeys->registerKey(kCaptureKeys, 1, kShiftCommand3),
              HotKeyRegistration::registered);
    for (const QString& lock : GetParam().locks) {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), lock}));
    }
    press({QStringLiteral("key"), QStringLiteral("ctrl+shift+3")});
    EXPECT_EQ(m_events, (std::vector<Event>{{kCaptureKeys, 1, true}, {kCaptureKeys, 1, false}}));
}

const LockCase kLockCases[] = {
    {"no lock", {}},
    {"caps lock", {QStringLiteral("Caps_Lock")}},
    {"num lock", {QStringLiteral("Num_Lock")}},
    {"both locks", {QStringLiteral("Caps_Lock"), QStringLiteral("Num_Lock")}},
};

INSTANTIATE_TEST_SUITE_P(Cases, HotKeyLocksE2E, testing::ValuesIn(kLockCases), caseName);

TEST_F(HotKeysE2E, HeldKeyActsOncePerPress) {
    ASSERT_EQ(m_hotKeys->registerKey(kCaptureKeys, 1, kShiftCommand3),
              HotKeyRegistration::registered);
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+3")}));
    settle(1000); // the server repeats a key held this long
    // Only the release goes through press(), whose barrier also waits out any auto-repeated
    // presses; the expected list holds a single press, so repeats must be dropped.
    press({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+3")});
    EXPECT_EQ(m_events, (std::vector<Event>{{kCaptureKeys, 1, true}, {kCaptureKeys, 1, false}}));
}

TEST_F(HotKeysE2E, TakenCombinationIsAConflictAndLeavesNoGrabBehind) {
    // The X keycode for key code 20, the one that kShiftCommand3 binds.
    const std::uint8_t keycode = *X11KeyMap::xKeycode(20);
    const std::uint16_t controlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    OtherClient holder;
    // Only the CapsLock variant is taken, so the plain variant is granted first and must be
    // given back.
    ASSERT_TRUE(holder.grab(keycode, controlShift | XCB_MOD_MASK_LOCK));
    // The result must be conflict even though the first variant was granted.
    EXPECT_EQ(m_hotKeys->registerKey(kCaptureKeys, 1, kShiftCommand3),
              HotKeyRegistration::conflict);

    // A fresh client can grab the plain and Num Lock variants only if registerKey released them
    // after the conflict.
    OtherClient probe;
    EXPECT_TRUE(probe.grab(keycode, controlShift)) << "a variant of the refused binding is held";
    EXPECT_TRUE(probe.grab(keycode, controlShift | m_hotKeys->modifierMasks().numLock));
}

TEST_F(HotKeysE2E, DispatchesByOwnerAndIdentifier) {
    // Registration order differs from press order and identifiers repeat across owners, so only
    // dispatch by both owner and identifier yields the expected list.
    ASSERT_EQ(m_hotKeys->registerKey(kCaptureKeys, 2, HotKey{21, 0x300}),
              HotKeyRegistration::registered);
    ASSERT_EQ(m_hotKeys->registerKey(kSelectionKeys, 1, HotKey{53, 0}),
              HotKeyRegistration::registered);
    ASSERT_EQ(m_hotKeys->registerKey(kSelectionKeys, 2, HotKey{49, 0}),
              HotKeyRegistration::registered);
    press({QStringLiteral("key"), QStringLiteral("space")});
    press({QStringLiteral("key"), QStringLiteral("ctrl+shift+4")});
    press({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_EQ(m_events, (std::vector<Event>{{kSelectionKeys, 2, true},
                                            {kSelectionKeys, 2, false},
                                            {kCaptureKeys, 2, true},
                                            {kCaptureKeys, 2, false},
                                            {kSelectionKeys, 1, true},
                                            {kSelectionKeys, 1, false}}));
}

TEST_F(HotKeysE2E, SameCombinationTwiceInOneProcessIsAConflict) {
    ASSERT_EQ(m_hotKeys->registerKey(kCaptureKeys, 1, kShiftCommand3),
              HotKeyRegistration::registered);
    // A different identifier under the same owner cannot take a combination that is already bound.
    EXPECT_EQ(m_hotKeys->registerKey(kCaptureKeys, 3, kShiftCommand3),
              HotKeyRegistration::conflict);
    // Registering an identifier again replaces its binding.
    EXPECT_EQ(m_hotKeys->registerKey(kCaptureKeys, 1, HotKey{21, 0x300}),
              HotKeyRegistration::registered);
    // Moving identifier 1 to another binding released the combination, so identifier 3 can now
    // take it.
    EXPECT_EQ(m_hotKeys->registerKey(kCaptureKeys, 3, kShiftCommand3),
              HotKeyRegistration::registered);
}

TEST_F(HotKeysE2E, UnregisteredKeysAreFreeAndSilent) {
    ASSERT_EQ(m_hotKeys->registerKey(kSelectionKeys, 1, HotKey{53, 0}),
              HotKeyRegistration::registered);
    ASSERT_EQ(m_hotKeys->registerKey(kSelectionKeys, 2, HotKey{49, 0}),
              HotKeyRegistration::registered);
    // Afterwards Escape must produce no event, and another client must be able to grab both keys,
    // with Caps Lock too, so every grabbed variant has been released.
    m_hotKeys->unregisterAll(kSelectionKeys);
    press({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(m_events.empty());
    OtherClient other;
    EXPECT_TRUE(other.grab(*X11KeyMap::xKeycode(53), 0));
    EXPECT_TRUE(other.grab(*X11KeyMap::xKeycode(49), XCB_MOD_MASK_LOCK));
}

TEST_F(HotKeysE2E, UnmappedKeyIsReported) {
    // A key code with no X keycode is answered with unmapped rather than conflict or registered.
    EXPECT_EQ(m_hotKeys->registerKey(kCaptureKeys, 1, HotKey{127, 0x100}),
              HotKeyRegistration::unmapped);
}

// The key-name table's labels are what a US layout prints on the key at that position.
TEST_F(HotKeysE2E, EveryNamedKeySitsWhereItsLabelIsOnAUsLayout) {
    // Labels whose keysym is not simply the character itself are mapped to their keysyms here.
    const std::map<QString, xcb_keysym_t> special{
        {QStringLiteral("↩"), 0xff0d},   {QStringLiteral("⇥"), 0xff09},
        {QStringLiteral("Space"), 0x20}, {QStringLiteral("⌫"), 0xff08},
        {QStringLiteral("⎋"), 0xff1b},   {QStringLiteral("←"), 0xff51},
        {QStringLiteral("↑"), 0xff52},   {QStringLiteral("→"), 0xff53},
        {QStringLiteral("↓"), 0xff54},
    };
    // The symbol table reflects the server's current keyboard mapping; column 0 below is the
    // unshifted keysym.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection->get());
    for (std::uint32_t code : CaptureShortcut::namedKeyCodes()) {
        const QString label = *CaptureShortcut::keyName(code);
        xcb_keysym_t expected = 0;
        if (special.count(label) != 0) {
            expected = special.at(label);
        } else if (label.size() > 1 && label.startsWith(QLatin1Char('F'))) {
            // For example, "F5" gives 0xffbe + 5 - 1.
            expected = 0xffbe + label.mid(1).toUInt() - 1; // F1 is 0xffbe
        } else {
            // Every other label must be a single character, so an unexpected longer label fails
            // here.
            ASSERT_EQ(label.size(), 1) << label.toStdString();
            expected = label.toLower().at(0).unicode(); // Latin-1 keysyms are the characters
        }
        const auto keycode = X11KeyMap::xKeycode(code);
        ASSERT_TRUE(keycode.has_value()) << code;
        EXPECT_EQ(xcb_key_symbols_get_keysym(symbols, *keycode, 0), expected)
            << "key code " << code << " labelled " << label.toStdString();
    }
    xcb_key_symbols_free(symbols);
}

} // namespace
} // namespace vimble::test
