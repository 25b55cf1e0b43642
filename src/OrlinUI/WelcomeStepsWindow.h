#pragma once

#include "OrlinUI/FixedWindow.h"

namespace vimble {

// The one guided-welcome window: 560 points wide, as tall as its content reports; Ctrl+W
// closes it.
namespace WelcomeStepsWindow {

inline constexpr int width = 560;

// The shared window's owner, made on first use and kept for the life of the process.
[[nodiscard]] FixedWindow& shared();

void show(const QString& title, std::function<void()> onClose,
          const FixedWindowContentBuilder& content);
// The window without showing or placing it.
QWidget* window(const QString& title, std::function<void()> onClose,
                const FixedWindowContentBuilder& content);
void close();

} // namespace WelcomeStepsWindow
} // namespace vimble
