/*
 * Forwards show, window and close to one process-wide FixedWindow, always passing the fixed width
 * of 560, so every caller shares one window.
 */
#include "OrlinUI/WelcomeStepsWindow.h"

namespace vimble::WelcomeStepsWindow {

FixedWindow& shared() {
    // Never deleted: the window outlives every caller.
    static FixedWindow* instance =
        new FixedWindow({.closesWithCommandW = true, .anchorsTop = true, .scrollsContent = false});
    return *instance;
}

void show(const QString& title, std::function<void()> onClose,
          const FixedWindowContentBuilder& content) {
    shared().show(title, width, std::move(onClose), content);
}

QWidget* window(const QString& title, std::function<void()> onClose,
                const FixedWindowContentBuilder& content) {
    // Uses the same shared instance as show and close.
    return shared().makeWindow(title, width, std::move(onClose), content);
}

void close() {
    shared().close();
}

} // namespace vimble::WelcomeStepsWindow
