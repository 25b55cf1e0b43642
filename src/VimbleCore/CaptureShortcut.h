#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vimble {

// A key combination: a virtual key code of the design's keyboard (0 is the A key) and a modifier
// mask. Key code 0 without modifiers is `none`, the absence of a shortcut.
class CaptureShortcut {
public:
    static constexpr std::uint32_t commandKey = 0x100;
    static constexpr std::uint32_t shiftKey = 0x200;
    static constexpr std::uint32_t optionKey = 0x800;
    static constexpr std::uint32_t controlKey = 0x1000;
    static constexpr std::uint32_t allModifiers = 0x1B00;
    static constexpr std::uint32_t requiredModifiers = 0x1900; // Command, Option or Control

    constexpr CaptureShortcut() = default;
    constexpr CaptureShortcut(std::uint32_t keyCode, std::uint32_t modifiers)
        : m_keyCode(keyCode)
        , m_modifiers(modifiers) {}

    [[nodiscard]] static constexpr CaptureShortcut none() { return {}; }

    [[nodiscard]] constexpr std::uint32_t keyCode() const { return m_keyCode; }
    [[nodiscard]] constexpr std::uint32_t modifiers() const { return m_modifiers; }
    [[nodiscard]] constexpr bool isNone() const { return m_keyCode == 0 && m_modifiers == 0; }

    // Whether it may be bound and registered: key code below 128, only the four modifier bits,
    // and at least one of Command, Option and Control.
    [[nodiscard]] constexpr bool isValid() const {
        return m_keyCode < 128 && (m_modifiers & ~allModifiers) == 0 &&
               (m_modifiers & requiredModifiers) != 0;
    }

    // One label per key cap: modifier symbols (Control, Option, Shift, Command), then the key.
    [[nodiscard]] QStringList displayParts() const;

    // The key's label, or none when the key code is not in the key-name table.
    [[nodiscard]] static std::optional<QString> keyName(std::uint32_t keyCode);
    // Every key code of the key-name table, ascending.
    [[nodiscard]] static QList<std::uint32_t> namedKeyCodes();

    // Stored as {"keyCode": n, "modifiers": n}.
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<CaptureShortcut> fromJson(const QJsonObject& object);

    constexpr bool operator==(const CaptureShortcut&) const = default;

private:
    std::uint32_t m_keyCode = 0;
    std::uint32_t m_modifiers = 0;
};

[[nodiscard]] inline size_t qHash(const CaptureShortcut& shortcut, size_t seed = 0) noexcept {
    return qHashMulti(seed, shortcut.keyCode(), shortcut.modifiers());
}

} // namespace vimble
