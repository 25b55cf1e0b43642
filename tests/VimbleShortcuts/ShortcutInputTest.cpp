/*
 * Tests how the shortcut recorder turns single key presses into outcomes: record a binding,
 * cancel, beep, or ignore. Recorder builds a window around the input with a Ctrl+Q window action,
 * counts beeps and quits, and puts the settings into recording for area. Its type method sends
 * keys the way the application would, giving shortcuts a chance first. Separate tests cover taking
 * a key from another action, moving focus, and the recorder taking focus one event-loop turn after
 * it is shown.
 */
#include "VimbleShortcuts/ShortcutInput.h"

#include "Platform/Storage/InMemoryUserDefaults.h"
#include "Platform/X11/X11KeyMap.h"
#include "VimbleShortcuts/CaptureShortcuts.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include "Platform/HotKeys/FakeHotKeys.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace vimble::test {
namespace {

constexpr CaptureAction kAreaAction = CaptureAction::area;

// A window as the menu's popup has it: a button, the recorder, a button, and a window shortcut.
struct Recorder {
    // Settings are started and put into recording before the window is shown and activated, so the
    // recorder is ready when it receives focus.
    Recorder()
        : settings(
              defaults, nullptr,
              [] { return Result<std::set<SystemShortcut>, SystemShortcutReadError>({}); },
              CaptureShortcuts::factory(hotKeys)) {
        auto* layout = new QVBoxLayout(&window);
        before = new QPushButton(QStringLiteral("before"));
        input = new ShortcutInput(kAreaAction, settings);
        after = new QPushButton(QStringLiteral("after"));
        layout->addWidget(before);
        layout->addWidget(input);
        layout->addWidget(after);
        auto* quit = new QAction(&window);
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        window.addAction(quit);
        // Counts quits so a test can tell whether Ctrl+Q reached the window or the recorder.
        QObject::connect(quit, &QAction::triggered, [this] { ++quits; });
        input->setBeep([this] { ++beeps; });
        settings.start([](CaptureAction) {});
        settings.setEditingAction(kAreaAction);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QApplication::processEvents();
    }

    // Delivers a key press as the application does: shortcuts get their chance first, unless
    // the focused widget overrides them.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers, std::optional<std::uint32_t> code) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        if (qt_sendShortcutOverrideEvent(target, 0, key, modifiers)) {
            return;
        }
        // The optional code is mapped to an X keycode for the scan code, and no code sends 0.
        const quint32 scanCode = code ? *X11KeyMap::xKeycode(*code) : 0;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
        QApplication::sendEvent(target, &press);
    }

    InMemoryUserDefaults defaults;
    FakeHotKeys hotKeys;
    ShortcutSettings settings;
    QWidget window;
    QPushButton* before;
    ShortcutInput* input;
    QPushButton* after;
    int quits = 0;
    int beeps = 0;
};

// recorded changes the binding and ends recording; cancelled ends recording without a change;
// beeped keeps recording and beeps once; ignored does nothing.
enum class Outcome { recorded, cancelled, beeped, ignored };

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::optional<std::uint32_t> code;
    Outcome outcome;
    // Used only when the outcome is recorded.
    CaptureShortcut recorded = {};
};

class KeyRule : public testing::TestWithParam<KeyCase> {};

// Each case starts from the default bindings, so any change other than the expected one shows up
// as a mismatch.
TEST_P(KeyRule, TurnsOneKeyIntoOneOutcome) {
    const KeyCase& c = GetParam();
    Recorder recorder;
    ASSERT_EQ(QApplication::focusWidget(), recorder.input) << "focused once shown";
    const CaptureShortcutMap before = recorder.settings.bindings();

    recorder.type(c.key, c.modifiers, c.code);

    CaptureShortcutMap expected = before;
    if (c.outcome == Outcome::recorded) {
        expected.assign(c.recorded, kAreaAction);
    }
    EXPECT_EQ(recorder.settings.bindings(), expected);
    // Only recorded and cancelled end recording; a beep or an ignored key leaves area still
    // recording.
    const bool ends = c.outcome == Outcome::recorded || c.outcome == Outcome::cancelled;
    EXPECT_EQ(recorder.settings.editingAction(), ends ? std::nullopt : std::optional(kAreaAction));
    EXPECT_EQ(recorder.beeps, c.outcome == Outcome::beeped ? 1 : 0);
    EXPECT_EQ(recorder.quits, 0);
}

constexpr auto kNoMods = Qt::NoModifier;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kShift = Qt::ShiftModifier;

// A key without a modifier, or with Shift only, beeps. Escape alone cancels, and Backspace or
// Delete alone clear the binding, but with Ctrl each of these is recorded as a key. Ctrl+Q is
// recorded rather than quitting, and a press that is only a modifier is ignored.
const KeyCase kKeyCases[] = {
    {"Super Alt K", Qt::Key_K, Qt::MetaModifier | Qt::AltModifier, 40, Outcome::recorded,
     CaptureShortcut(40, 0x1800)},
    {"Ctrl Shift 3", Qt::Key_NumberSign, kCtrl | kShift, 20, Outcome::recorded,
     CaptureShortcut(20, 0x300)},
    {"Ctrl Shift 4 on the keypad state", Qt::Key_Dollar, kCtrl | kShift | Qt::KeypadModifier, 21,
     Outcome::recorded, CaptureShortcut(21, 0x300)},
    {"Shift K", Qt::Key_K, kShift, 40, Outcome::beeped},
    {"K", Qt::Key_K, kNoMods, 40, Outcome::beeped},
    {"Ctrl on a key without a place", Qt::Key_F13, kCtrl, std::nullopt, Outcome::beeped},
    {"Escape", Qt::Key_Escape, kNoMods, 53, Outcome::cancelled},
    {"Ctrl Escape", Qt::Key_Escape, kCtrl, 53, Outcome::recorded, CaptureShortcut(53, 0x100)},
    {"BackSpace", Qt::Key_Backspace, kNoMods, 51, Outcome::recorded, CaptureShortcut::none()},
    {"Delete", Qt::Key_Delete, kNoMods, 117, Outcome::recorded, CaptureShortcut::none()},
    {"Ctrl BackSpace", Qt::Key_Backspace, kCtrl, 51, Outcome::recorded, CaptureShortcut(51, 0x100)},
    {"Shift BackSpace", Qt::Key_Backspace, kShift, 51, Outcome::beeped},
    {"Ctrl Tab", Qt::Key_Tab, kCtrl, 48, Outcome::recorded, CaptureShortcut(48, 0x100)},
    {"Ctrl Q", Qt::Key_Q, kCtrl, 12, Outcome::recorded, CaptureShortcut(12, 0x100)},
    {"Caps Lock alone", Qt::Key_CapsLock, kNoMods, std::nullopt, Outcome::ignored},
    {"Ctrl alone", Qt::Key_Control, kCtrl, std::nullopt, Outcome::ignored},
};

INSTANTIATE_TEST_SUITE_P(Cases, KeyRule, testing::ValuesIn(kKeyCases), caseName);

// The key held by screen is taken, so screen is left unbound instead of both actions sharing it.
TEST(ShortcutInput, RecordingTakesTheKeyFromTheActionThatHeldIt) {
    Recorder recorder;
    recorder.type(Qt::Key_NumberSign, kCtrl | kShift, 20);
    EXPECT_EQ(recorder.settings.bindings().shortcut(CaptureAction::screen),
              CaptureShortcut::none());
    EXPECT_EQ(recorder.settings.bindings().shortcut(kAreaAction), CaptureShortcut(20, 0x300));
}

// Tab and Backtab move focus without recording anything. Ctrl+Q reaches the window action only
// once focus is away from the recorder, and recording stays active.
TEST(ShortcutInput, TabMovesTheFocusAndWindowShortcutsWorkOnlyAwayFromTheRecorder) {
    Recorder recorder;
    recorder.type(Qt::Key_Tab, kNoMods, 48);
    EXPECT_EQ(QApplication::focusWidget(), recorder.after);
    recorder.input->setFocus();
    recorder.type(Qt::Key_Backtab, kShift, 48);
    EXPECT_EQ(QApplication::focusWidget(), recorder.before);

    recorder.type(Qt::Key_Q, kCtrl, 12);
    EXPECT_EQ(recorder.quits, 1);
    EXPECT_EQ(recorder.settings.editingAction(), kAreaAction);
    EXPECT_EQ(recorder.settings.bindings(), CaptureShortcutMap());
    EXPECT_EQ(recorder.beeps, 0);

    QTest::mouseClick(recorder.input, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), recorder.input) << "a click focuses the recorder";
}

// Focus is requested when the recorder is shown and taken one turn later. The request is dropped
// if the recorder has moved to another window by then.
TEST(ShortcutInput, TakesTheFocusOneTurnAfterItIsShownInTheSameWindowOnly) {
    InMemoryUserDefaults defaults;
    DisconnectedHotKeys hotKeys;
    ShortcutSettings settings(
        defaults, nullptr,
        [] { return Result<std::set<SystemShortcut>, SystemShortcutReadError>({}); },
        CaptureShortcuts::factory(hotKeys));
    QWidget first;
    QWidget second;
    auto* button = new QPushButton(QStringLiteral("b"), &first);
    button->setFocus();
    auto* input = new ShortcutInput(kAreaAction, settings, &first);
    first.show();
    EXPECT_NE(first.focusWidget(), input) << "not before the turn";
    QApplication::processEvents();
    EXPECT_EQ(first.focusWidget(), input);

    // Moved to another window before its turn: the request is dropped.
    auto* moved = new ShortcutInput(kAreaAction, settings, &first);
    moved->show();
    moved->setParent(&second);
    QApplication::processEvents();
    EXPECT_NE(second.focusWidget(), moved);

    // Gone before its turn.
    auto* gone = new ShortcutInput(kAreaAction, settings, &first);
    gone->show();
    delete gone;
    QApplication::processEvents();
}

} // namespace
} // namespace vimble::test
