#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace vimble {

// A plain single window for a welcome view that has a size of its own: made on first use, never
// deleted (closing hides it), centred on the screen under the mouse when shown hidden. No size
// logic and no keys of its own.
namespace WelcomeWindow {

void show(const QString& title, const std::function<QWidget*()>& content);
void close();
// The window once made, else null.
[[nodiscard]] QWidget* window();

} // namespace WelcomeWindow
} // namespace vimble
