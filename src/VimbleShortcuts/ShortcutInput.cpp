/*
 * Records one action's shortcut from raw key presses. While focused it claims shortcut overrides
 * and every key press. keyPressed lets Tab and Shift+Tab move focus and ignores lone modifier
 * keys, then handleKey turns the physical key code and modifier bits into a change on the settings
 * or a beep. The key code comes from the X keycode in the native scan code through X11KeyMap, not
 * from Qt's key. The widget takes focus on a click and one turn after it is shown.
 */
#include "VimbleShortcuts/ShortcutInput.h"

#include "Platform/X11/X11KeyMap.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace vimble {
namespace {

constexpr std::uint32_t kTab = 48;
constexpr std::uint32_t kDelete = 51;
constexpr std::uint32_t kEscape = 53;
constexpr std::uint32_t kForwardDelete = 117;

// The key's design code, by its physical place (the X keycode in the native scan code).
std::optional<std::uint32_t> keyCodeOf(const QKeyEvent& event) {
    const quint32 scanCode = event.nativeScanCode();
    // Zero and anything above one byte give no code, which handleKey answers with a beep.
    if (scanCode == 0 || scanCode > 0xFF) {
        return std::nullopt;
    }
    return X11KeyMap::keyCode(static_cast<std::uint8_t>(scanCode));
}

} // namespace

ShortcutInput::ShortcutInput(CaptureAction action, ShortcutSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_action(action)
    , m_settings(settings)
    , m_beep([] { QApplication::beep(); }) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

std::uint32_t ShortcutInput::modifierBits(Qt::KeyboardModifiers modifiers) {
    // Qt's Meta sets controlKey and Qt's Control sets commandKey; Shift and Alt map to shiftKey
    // and optionKey.
    std::uint32_t bits = 0;
    if (modifiers & Qt::ShiftModifier) {
        bits |= CaptureShortcut::shiftKey;
    }
    if (modifiers & Qt::MetaModifier) {
        bits |= CaptureShortcut::controlKey;
    }
    if (modifiers & Qt::AltModifier) {
        bits |= CaptureShortcut::optionKey;
    }
    if (modifiers & Qt::ControlModifier) {
        bits |= CaptureShortcut::commandKey;
    }
    return bits;
}

void ShortcutInput::handleKey(std::optional<std::uint32_t> keyCode, std::uint32_t modifiers,
                              CaptureAction action, ShortcutSettings& settings, const Beep& beep) {
    // Escape and Delete act only without modifiers; with enough modifiers they fall through and
    // are recorded like any other key. An absent code never equals them.
    if (keyCode == kEscape && modifiers == 0) {
        if (settings.editingAction()) {
            settings.setEditingAction(std::nullopt);
        }
        return;
    }
    if ((keyCode == kDelete || keyCode == kForwardDelete) && modifiers == 0) {
        settings.setShortcut(CaptureShortcut::none(), action);
        return;
    }
    // A code of 128 or more, or one with none of the required modifiers, is refused and beeps.
    if (keyCode && *keyCode < 128 && (modifiers & CaptureShortcut::requiredModifiers) != 0) {
        settings.setShortcut(CaptureShortcut(*keyCode, modifiers), action);
        return;
    }
    if (beep) {
        beep();
    }
}

bool ShortcutInput::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Combinations bound elsewhere reach the recorder as key presses instead of firing.
        if (hasFocus()) {
            // Accepting the override stops application shortcuts, the Cancel button's Escape among
            // them, so the press arrives here instead.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        keyPressed(*static_cast<QKeyEvent*>(event));
        // Every press is consumed here, so none reaches the parent.
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

void ShortcutInput::keyPressed(const QKeyEvent& event) {
    const std::uint32_t modifiers = modifierBits(event.modifiers());
    const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
    if (tab && (modifiers == 0 || modifiers == CaptureShortcut::shiftKey)) {
        // Tab moves forward and Shift+Tab, delivered as Backtab, moves back; Tab with any other
        // modifiers is recorded as kTab.
        focusNextPrevChild(modifiers == 0);
        return;
    }
    // Modifier keys alone wait for the key they go with.
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return;
    default:
        break;
    }
    handleKey(tab ? std::optional(kTab) : keyCodeOf(event), modifiers, m_action, m_settings,
              m_beep);
}

void ShortcutInput::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void ShortcutInput::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // One turn later, when the popup is up; not if the recorder has moved to another window.
    const QPointer<QWidget> shownIn = window();
    QMetaObject::invokeMethod(
        this,
        [this, shownIn] {
            // The QPointer is null if that window was destroyed in the meantime.
            if (shownIn && window() == shownIn && isVisible()) {
                setFocus(Qt::OtherFocusReason);
            }
        },
        Qt::QueuedConnection);
}

} // namespace vimble
