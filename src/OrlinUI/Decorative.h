#pragma once

class QWidget;

namespace vimble {

// Hides a purely decorative widget (a symbol, the app icon) from assistive technology: it is
// reported invisible and nameless.
void markDecorative(QWidget* widget);
[[nodiscard]] bool isDecorative(const QWidget* widget);

} // namespace vimble
