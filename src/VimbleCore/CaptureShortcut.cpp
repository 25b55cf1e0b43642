/*
 * Turns a shortcut into key-cap labels and reads and writes it as JSON. Labels come from a single
 * table of key codes built on first use. displayParts prefixes modifier symbols, keyName and
 * namedKeyCodes expose the table, and fromJson accepts only whole numbers in the unsigned 32-bit
 * range for both fields.
 */
#include "VimbleCore/CaptureShortcut.h"

#include <QJsonValue>

#include <map>

namespace vimble {
namespace {

// A std::map keeps the codes sorted, which namedKeyCodes relies on to return them in ascending
// order; codes missing from the map have no name.
const std::map<std::uint32_t, QString>& keyNames() {
    // Built once, on first use (thread-safe static initialisation), read-only afterwards.
    static const std::map<std::uint32_t, QString> names{
        // Letters
        {0, QStringLiteral("A")},
        {1, QStringLiteral("S")},
        {2, QStringLiteral("D")},
        {3, QStringLiteral("F")},
        {4, QStringLiteral("H")},
        {5, QStringLiteral("G")},
        {6, QStringLiteral("Z")},
        {7, QStringLiteral("X")},
        {8, QStringLiteral("C")},
        {9, QStringLiteral("V")},
        {11, QStringLiteral("B")},
        {12, QStringLiteral("Q")},
        {13, QStringLiteral("W")},
        {14, QStringLiteral("E")},
        {15, QStringLiteral("R")},
        {16, QStringLiteral("Y")},
        {17, QStringLiteral("T")},
        {31, QStringLiteral("O")},
        {32, QStringLiteral("U")},
        {34, QStringLiteral("I")},
        {35, QStringLiteral("P")},
        {37, QStringLiteral("L")},
        {38, QStringLiteral("J")},
        {40, QStringLiteral("K")},
        {45, QStringLiteral("N")},
        {46, QStringLiteral("M")},
        // Digits
        {18, QStringLiteral("1")},
        {19, QStringLiteral("2")},
        {20, QStringLiteral("3")},
        {21, QStringLiteral("4")},
        {22, QStringLiteral("6")},
        {23, QStringLiteral("5")},
        {25, QStringLiteral("9")},
        {26, QStringLiteral("7")},
        {28, QStringLiteral("8")},
        {29, QStringLiteral("0")},
        // Punctuation
        {24, QStringLiteral("=")},
        {27, QStringLiteral("-")},
        {30, QStringLiteral("]")},
        {33, QStringLiteral("[")},
        {39, QStringLiteral("'")},
        {41, QStringLiteral(";")},
        {42, QStringLiteral("\\")},
        {43, QStringLiteral(",")},
        {44, QStringLiteral("/")},
        {47, QStringLiteral(".")},
        {50, QStringLiteral("`")},
        // Special keys
        {36, QStringLiteral("↩")},
        {48, QStringLiteral("⇥")},
        {49, QStringLiteral("Space")},
        {51, QStringLiteral("⌫")},
        {53, QStringLiteral("⎋")},
        // Function keys
        {122, QStringLiteral("F1")},
        {120, QStringLiteral("F2")},
        {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},
        {96, QStringLiteral("F5")},
        {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")},
        {100, QStringLiteral("F8")},
        {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")},
        {103, QStringLiteral("F11")},
        {111, QStringLiteral("F12")},
        // Arrows
        {123, QStringLiteral("←")},
        {124, QStringLiteral("→")},
        {125, QStringLiteral("↓")},
        {126, QStringLiteral("↑")},
    };
    return names;
}

} // namespace

QStringList CaptureShortcut::displayParts() const {
    if (isNone()) {
        return {};
    }
    QStringList parts;
    // The symbols follow a fixed order, not the bit order, and bits outside the four modifiers add
    // no symbol. For example, shiftKey | commandKey with key code 20 gives ⇧, ⌘, 3.
    if (m_modifiers & controlKey) {
        parts << QStringLiteral("⌃");
    }
    if (m_modifiers & optionKey) {
        parts << QStringLiteral("⌥");
    }
    if (m_modifiers & shiftKey) {
        parts << QStringLiteral("⇧");
    }
    if (m_modifiers & commandKey) {
        parts << QStringLiteral("⌘");
    }
    // A code not in the table shows as its number, so key code 10 gives #10.
    parts << keyName(m_keyCode).value_or(QStringLiteral("#%1").arg(m_keyCode));
    return parts;
}

std::optional<QString> CaptureShortcut::keyName(std::uint32_t keyCode) {
    const auto& names = keyNames();
    if (auto it = names.find(keyCode); it != names.end()) {
        return it->second;
    }
    return std::nullopt;
}

QList<std::uint32_t> CaptureShortcut::namedKeyCodes() {
    QList<std::uint32_t> codes;
    for (const auto& entry : keyNames()) {
        codes << entry.first;
    }
    return codes;
}

QJsonObject CaptureShortcut::toJson() const {
    // The values are cast to qint64 so the whole unsigned 32-bit range is written as a JSON number
    // without turning negative.
    return {{QStringLiteral("keyCode"), static_cast<qint64>(m_keyCode)},
            {QStringLiteral("modifiers"), static_cast<qint64>(m_modifiers)}};
}

std::optional<CaptureShortcut> CaptureShortcut::fromJson(const QJsonObject& object) {
    const auto readUInt32 = [&](const char* key) -> std::optional<std::uint32_t> {
        const QJsonValue value = object.value(QLatin1String(key));
        // A missing key yields an undefined value, which is not a double, so absent and
        // non-numeric fields both fail.
        if (!value.isDouble()) {
            return std::nullopt;
        }
        const double number = value.toDouble();
        // The range is checked before the cast because converting an out-of-range double to an
        // unsigned integer is undefined. The round trip then rejects fractions: 1.5 casts to 1,
        // and 1.0 differs from 1.5.
        if (number < 0 || number > 0xFFFFFFFFu ||
            number != static_cast<double>(static_cast<std::uint32_t>(number))) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(number);
    };
    const auto keyCode = readUInt32("keyCode");
    const auto modifiers = readUInt32("modifiers");
    // Both fields are required. Validity is not checked here; an invalid pair is left for
    // CaptureShortcutMap to replace or refuse.
    if (!keyCode || !modifiers) {
        return std::nullopt;
    }
    return CaptureShortcut(*keyCode, *modifiers);
}

} // namespace vimble
