#pragma once

#include <QRectF>

#include <cstdint>
#include <variant>

namespace vimble {

// What a still capture aims at: a whole display, an area of a display or a window. Display ids
// are RandR output ids; an area is in the display's points (Qt's device-independent pixels), from
// the display's top-left corner, y down; a window id is the X window the window picker lists (the
// client, or the window manager's frame).
class CaptureTarget {
public:
    struct Display {
        std::uint32_t displayId = 0;
    };
    struct Area {
        std::uint32_t displayId = 0;
        QRectF rect;
    };
    struct Window {
        std::uint32_t windowId = 0;
        bool shadow = true; // false leaves a client-side decorated window's shadow margin out
    };

    [[nodiscard]] static CaptureTarget display(std::uint32_t displayId) {
        return CaptureTarget(Display{displayId});
    }
    [[nodiscard]] static CaptureTarget area(std::uint32_t displayId, const QRectF& rect) {
        return CaptureTarget(Area{displayId, rect});
    }
    [[nodiscard]] static CaptureTarget window(std::uint32_t windowId, bool shadow) {
        return CaptureTarget(Window{windowId, shadow});
    }

    [[nodiscard]] const Display* asDisplay() const { return std::get_if<Display>(&m_value); }
    [[nodiscard]] const Area* asArea() const { return std::get_if<Area>(&m_value); }
    [[nodiscard]] const Window* asWindow() const { return std::get_if<Window>(&m_value); }

private:
    explicit CaptureTarget(std::variant<Display, Area, Window> value)
        : m_value(value) {}
    std::variant<Display, Area, Window> m_value;
};

} // namespace vimble
