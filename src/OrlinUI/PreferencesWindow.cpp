/*
 * Forwards showing, building and closing of the preferences window to one FixedWindow made on
 * first use, picking the wide or normal width from the flag. Every call goes through that same
 * instance, so showing the window again reuses it rather than making another.
 */
#include "OrlinUI/PreferencesWindow.h"

namespace vimble::PreferencesWindow {

FixedWindow& shared() {
    // Never deleted: the window outlives every caller.
    static FixedWindow* instance =
        new FixedWindow({.closesWithCommandW = true, .anchorsTop = true, .scrollsContent = true});
    return *instance;
}

void show(const QString& title, bool wide, std::function<void()> onClose,
          const FixedWindowContentBuilder& content) {
    shared().show(title, wide ? wideWidth : width, std::move(onClose), content);
}

QWidget* window(const QString& title, bool wide, std::function<void()> onClose,
                const FixedWindowContentBuilder& content) {
    return shared().makeWindow(title, wide ? wideWidth : width, std::move(onClose), content);
}

void close() {
    shared().close();
}

} // namespace vimble::PreferencesWindow
