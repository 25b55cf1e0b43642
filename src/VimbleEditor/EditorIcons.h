#pragma once

#include "OrlinUI/ColorScheme.h"

#include <QColor>
#include <QIcon>
#include <QString>

namespace vimble::EditorIcons {

// Light or dark, as the application's palette is: the editor follows the desktop.
[[nodiscard]] ColorScheme scheme();

// A symbol of the kit as a 16-pixel icon in the colour; a blank 16 × 16 icon when the symbol set
// has no such name.
[[nodiscard]] QIcon symbol(const QString& name, const QColor& color);

} // namespace vimble::EditorIcons
