#pragma once

#include "VimbleCore/CaptureWindow.h"

#include <QImage>
#include <QList>
#include <QPointF>

#include <cstdint>
#include <optional>

class QScreen;
class QWidget;

namespace vimble {

// One screen as a selection sees it: the display id is none when the window system does not
// list the screen (it then gets no panel).
struct SelectionScreen {
    QScreen* screen = nullptr;
    std::optional<std::uint32_t> displayId;
};

// What the pickers read from and ask of the desktop. Main thread only; a fake stands in for it in
// tests.
class SelectionDesktop {
public:
    virtual ~SelectionDesktop() = default;

    // Every window on screen, front first, frames in global points; our own windows are owned by
    // processId().
    [[nodiscard]] virtual QList<CaptureWindow> windows() = 0;
    [[nodiscard]] virtual std::int32_t processId() const = 0;
    [[nodiscard]] virtual QList<SelectionScreen> screens() = 0;
    // The pointer in global points.
    [[nodiscard]] virtual QPointF pointer() = 0;
    // The screen's picture as it is now, our windows left out; null when it cannot be had.
    [[nodiscard]] virtual QImage grabScreen(const SelectionScreen& screen) = 0;

    // The window that has the focus, and a way to give it back.
    [[nodiscard]] virtual std::optional<std::uint32_t> activeWindow() = 0;
    [[nodiscard]] virtual bool isOwnWindow(std::uint32_t windowId) = 0;
    virtual void activate(std::uint32_t windowId) = 0;

    // Grabs for one of our panels; false while another client holds the device. Held until
    // releaseInput().
    virtual bool grabPointer(QWidget* panel) = 0;
    virtual bool grabKeyboard(QWidget* panel) = 0;
    virtual void releaseInput() = 0;
};

} // namespace vimble
