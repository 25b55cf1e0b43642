#pragma once

#include "Platform/X11/XcbConnection.h"
#include "support/EventLoopWait.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QStringList>

#include <cstring>
#include <functional>

namespace vimble::test {

// Lets the event loop run for a while, so late events have a chance to arrive.
inline void settle(int ms) {
    waitUntil([] { return false; }, ms);
}

inline bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// A window filled with one colour.
class SolidWindow : public QRasterWindow {
public:
    SolidWindow(QColor color, const QRect& geometry, Qt::WindowFlags flags = Qt::Window)
        : m_color(color) {
        setFlags(flags);
        setGeometry(geometry);
    }

    [[nodiscard]] QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), m_color);
    }

private:
    QColor m_color;
};

// Where a window's top-left corner is on the root.
inline QPoint rootPosition(XcbConnection& connection, xcb_window_t window) {
    XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        connection.get(),
        xcb_translate_coordinates(connection.get(), window, connection.root(), 0, 0), nullptr));
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
}

// Whether the window shows its colour yet: the pixel at its centre, read from the window itself.
inline bool isPainted(XcbConnection& connection, const SolidWindow& window) {
    const QPoint centre(window.width() / 2, window.height() / 2);
    XcbReply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(connection.get(),
                            xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP,
                                          window.winId(), static_cast<std::int16_t>(centre.x()),
                                          static_cast<std::int16_t>(centre.y()), 1, 1, ~0u),
                            nullptr));
    if (!reply || xcb_get_image_data_length(reply.get()) < 4) {
        return false;
    }
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply.get()), 4);
    return (pixel & 0xFFFFFFu) == (window.color().rgb() & 0xFFFFFFu);
}

// Counts how many pixels of the image differ from the colour.
inline int pixelsNotOf(const QImage& image, const QRect& area, QRgb color) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixel(x, y) != color ? 1 : 0;
        }
    }
    return count;
}

} // namespace vimble::test
