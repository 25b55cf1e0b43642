/*
 * Maps shortcut labels, given as modifier glyphs plus a key, to Linux-style words using two fixed
 * glyph-to-word tables.
 */
#include "OrlinUI/KeyCapLabels.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vimble::KeyCapLabels {
namespace {

// In display order.
const std::array<std::pair<QString, QString>, 4>& modifierWords() {
    static const std::array<std::pair<QString, QString>, 4> words{{
        {QStringLiteral("⌘"), QStringLiteral("Ctrl")},
        {QStringLiteral("⌥"), QStringLiteral("Alt")},
        {QStringLiteral("⇧"), QStringLiteral("Shift")},
        {QStringLiteral("⌃"), QStringLiteral("Super")},
    }};
    return words;
}

QString keyWord(const QString& label) {
    static const std::array<std::pair<QString, QString>, 4> words{{
        {QStringLiteral("↩"), QStringLiteral("Enter")},
        {QStringLiteral("⇥"), QStringLiteral("Tab")},
        {QStringLiteral("⎋"), QStringLiteral("Esc")},
        {QStringLiteral("⌫"), QStringLiteral("Backspace")},
    }};
    for (const auto& [glyph, word] : words) {
        if (label == glyph) {
            return word;
        }
    }
    return label;
}

} // namespace

QStringList linux(const QStringList& parts) {
    QStringList labels;
    // Modifiers come out in table order whatever the input order, each once even if repeated. For
    // example, ⇧, ⌘, K gives Ctrl, Shift, K.
    for (const auto& [glyph, word] : modifierWords()) {
        if (parts.contains(glyph)) {
            labels << word;
        }
    }
    // Every non-modifier part then follows in input order through keyWord, which returns a label
    // unchanged unless it is one of the four key glyphs.
    for (const QString& part : parts) {
        const bool isModifier = std::any_of(modifierWords().begin(), modifierWords().end(),
                                            [&](const auto& entry) { return entry.first == part; });
        if (!isModifier) {
            labels << keyWord(part);
        }
    }
    return labels;
}

} // namespace vimble::KeyCapLabels
