#pragma once

#include <QStringList>

namespace vimble {

// Key-cap labels as a Linux desktop writes them.
namespace KeyCapLabels {

// Turns the model's labels (modifier glyphs, then the key) into words, ordered Ctrl, Alt,
// Shift, Super, then the key: the model's Command is Ctrl, Option Alt, Control Super. Keys named
// by a glyph get their word (Enter, Tab, Esc, Backspace); other labels stay as they are.
[[nodiscard]] QStringList linux(const QStringList& parts);

} // namespace KeyCapLabels
} // namespace vimble
