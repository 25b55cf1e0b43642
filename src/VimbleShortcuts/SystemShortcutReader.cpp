/*
 * Turns the desktop's screenshot accelerators into SystemShortcuts. parse takes the leading
 * angle-bracket modifier names off as bits, maps the remaining keysym name through the US layout
 * to an evdev code, adds 8 to get an X keycode and maps that to the model's key code. A bad
 * accelerator is skipped alone, and read and readLater differ only in whether the settings read
 * waits.
 */
#include "VimbleShortcuts/SystemShortcutReader.h"

#include "Platform/Desktop/GSettingsReader.h"
#include "Platform/Desktop/KeyboardSettings.h"
#include "Platform/Desktop/UsKeyboardLayout.h"
#include "Platform/X11/X11KeyMap.h"
#include "VimbleCore/CaptureShortcut.h"

#include <map>

namespace vimble::SystemShortcutReader {

namespace {

// Longer text is rejected before any scanning.
constexpr qsizetype maxAcceleratorLength = 256;
// X keycodes are evdev codes plus 8.
constexpr std::uint32_t evdevToXKeycode = 8;

// Modifier names in angle brackets, lower-cased: the bit we keep, or 0 for one we drop.
std::optional<std::uint32_t> modifierBit(const QString& name) {
    static const std::map<QString, std::uint32_t> bits = {
        {QStringLiteral("primary"), CaptureShortcut::commandKey},
        {QStringLiteral("control"), CaptureShortcut::commandKey},
        {QStringLiteral("ctrl"), CaptureShortcut::commandKey},
        {QStringLiteral("ctl"), CaptureShortcut::commandKey},
        {QStringLiteral("alt"), CaptureShortcut::optionKey},
        {QStringLiteral("mod1"), CaptureShortcut::optionKey},
        {QStringLiteral("super"), CaptureShortcut::controlKey},
        {QStringLiteral("shift"), CaptureShortcut::shiftKey},
        {QStringLiteral("shft"), CaptureShortcut::shiftKey},
        {QStringLiteral("meta"), 0},
        {QStringLiteral("hyper"), 0},
        {QStringLiteral("mod2"), 0},
        {QStringLiteral("mod3"), 0},
        {QStringLiteral("mod4"), 0},
        {QStringLiteral("mod5"), 0},
        {QStringLiteral("release"), 0},
    };
    // The lookup is lower-cased, so "<Primary>" and "<primary>" give the same bit.
    const auto found = bits.find(name.toLower());
    if (found == bits.end()) {
        return std::nullopt;
    }
    return found->second;
}

Result<std::set<SystemShortcut>, SystemShortcutReadError>
enabledShortcuts(const std::optional<GSettingsReader::StringLists>& values) {
    // An unread schema gives `unreadable`; lists that were read but are empty give an empty set.
    if (!values) {
        return SystemShortcutReadError::unreadable;
    }
    std::set<SystemShortcut> shortcuts;
    for (const auto& [key, accelerators] : *values) {
        for (const QString& accelerator : accelerators) {
            // An unparsable accelerator is skipped and does not fail the read.
            if (const auto shortcut = parse(accelerator)) {
                shortcuts.insert(*shortcut);
            }
        }
    }
    return shortcuts;
}

} // namespace

std::optional<SystemShortcut> parse(const QString& accelerator) {
    if (accelerator.size() > maxAcceleratorLength) {
        return std::nullopt;
    }
    std::uint32_t modifiers = 0;
    qsizetype at = 0;
    // For "<Primary><Shift>4": '>' at 8 gives "Primary" → commandKey and at = 9; '>' at 15 gives
    // "Shift" → shiftKey and at = 16; the key is "4".
    while (at < accelerator.size() && accelerator.at(at) == QLatin1Char('<')) {
        const qsizetype close = accelerator.indexOf(QLatin1Char('>'), at + 1);
        if (close < 0) {
            return std::nullopt;
        }
        const auto bit = modifierBit(accelerator.mid(at + 1, close - at - 1));
        // One unknown modifier name rejects the whole accelerator.
        if (!bit) {
            return std::nullopt;
        }
        modifiers |= *bit;
        at = close + 1;
    }
    const QString key = accelerator.mid(at);
    if (key.isEmpty()) {
        return std::nullopt;
    }
    const auto evdev = UsKeyboardLayout::evdevCode(key);
    // Checked before the cast so the X keycode cannot wrap past a byte.
    if (!evdev || *evdev + evdevToXKeycode > 255) {
        return std::nullopt;
    }
    const auto keyCode = X11KeyMap::keyCode(static_cast<std::uint8_t>(*evdev + evdevToXKeycode));
    // Only model key codes below 128 are kept.
    if (!keyCode || *keyCode >= 128) {
        return std::nullopt;
    }
    return SystemShortcut(*keyCode, modifiers);
}

Result<std::set<SystemShortcut>, SystemShortcutReadError> read() {
    return enabledShortcuts(GSettingsReader::stringLists(schemaId, keys));
}

void readLater(
    QObject* context,
    std::function<void(Result<std::set<SystemShortcut>, SystemShortcutReadError>)> done) {
    GSettingsReader::readStringLists(
        schemaId, keys, context,
        [done = std::move(done)](const std::optional<GSettingsReader::StringLists>& values) {
            done(enabledShortcuts(values));
        });
}

bool openKeyboardSettings() {
    return KeyboardSettings::open();
}

bool keyboardSettingsFound() {
    return KeyboardSettings::isInstalled();
}

} // namespace vimble::SystemShortcutReader
