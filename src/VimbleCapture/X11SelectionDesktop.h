#pragma once

#include "VimbleCapture/SelectionDesktop.h"

#include <QList>
#include <QRect>

#include <memory>

namespace vimble {

class X11Grabber;
class X11InputGrab;
class X11Screens;
class X11Windows;
class XcbConnection;

// The selection's desktop on X: the window list with our windows known by id, the screens Qt
// shows, grabs of the root with our windows left out, the active window, and active grabs of
// the pointer and the keyboard. Off xcb it lists nothing, and grabs count as held.
class X11SelectionDesktop : public SelectionDesktop {
public:
    X11SelectionDesktop();
    ~X11SelectionDesktop() override;

    [[nodiscard]] QList<CaptureWindow> windows() override;
    [[nodiscard]] std::int32_t processId() const override;
    [[nodiscard]] QList<SelectionScreen> screens() override;
    [[nodiscard]] QPointF pointer() override;
    [[nodiscard]] QImage grabScreen(const SelectionScreen& screen) override;
    [[nodiscard]] std::optional<std::uint32_t> activeWindow() override;
    [[nodiscard]] bool isOwnWindow(std::uint32_t windowId) override;
    void activate(std::uint32_t windowId) override;
    bool grabPointer(QWidget* panel) override;
    bool grabKeyboard(QWidget* panel) override;
    void releaseInput() override;

    // One screen in X pixels and in the global points Qt shows it at, at its own scale.
    struct ScaledScreen {
        QRect pixels;
        QRect points;
        double ratio = 1.0;
    };
    // A frame in X pixels in global points: Qt scales each screen about its own corner, so the
    // frame goes by the screen that holds most of it (the first one when it is on none).
    [[nodiscard]] static QRectF framePoints(const QRect& pixels,
                                            const QList<ScaledScreen>& screens);

private:
    [[nodiscard]] QList<ScaledScreen> scaledScreens() const;

    std::unique_ptr<XcbConnection> m_connection;
    std::unique_ptr<X11Screens> m_screens;
    std::unique_ptr<X11Windows> m_windows;
    std::unique_ptr<X11Grabber> m_grabber;
    std::unique_ptr<X11InputGrab> m_input;
};

} // namespace vimble
