#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace vimble::EditorIcons {

// A symbol of the kit as a 16-pixel icon in the colour; a blank 16 × 16 icon when the symbol set
// has no such name.
[[nodiscard]] QIcon symbol(const QString& name, const QColor& color);

} // namespace vimble::EditorIcons
