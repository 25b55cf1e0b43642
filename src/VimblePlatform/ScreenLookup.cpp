#include "VimblePlatform/ScreenLookup.h"

#include "Platform/X11/X11Screens.h"
#include "Platform/X11/XcbConnection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace vimble {

std::optional<std::uint32_t> displayId(const QScreen* screen) {
    if (screen == nullptr) {
        return std::nullopt;
    }
    const auto connection = XcbConnection::fromApplication();
    if (!connection) {
        return std::nullopt;
    }
    for (const X11Screen& entry : X11Screens(*connection).screens()) {
        if (entry.displayId != 0 && entry.name == screen->name()) {
            return entry.displayId;
        }
    }
    return std::nullopt;
}

QScreen* screenUnderMouse() {
    // With one screen the answer needs no trip to the server for the pointer, which can take
    // milliseconds while the server is busy (the shelf asks right after a capture).
    if (const QList<QScreen*> screens = QGuiApplication::screens(); screens.size() == 1) {
        return screens.first();
    }
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace vimble
