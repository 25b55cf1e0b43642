#pragma once

#include "OrlinUI/FixedWindow.h"

namespace vimble {

// The one preferences window: 560 points wide (768 when wide), its content scrolling when taller
// than the screen allows; Ctrl+W closes it.
namespace PreferencesWindow {

inline constexpr int width = 560;
inline constexpr int wideWidth = 768;

// The shared window's owner, made on first use and kept for the life of the process.
[[nodiscard]] FixedWindow& shared();

void show(const QString& title, bool wide, std::function<void()> onClose,
          const FixedWindowContentBuilder& content);
// The window without showing or placing it.
QWidget* window(const QString& title, bool wide, std::function<void()> onClose,
                const FixedWindowContentBuilder& content);
void close();

} // namespace PreferencesWindow
} // namespace vimble
