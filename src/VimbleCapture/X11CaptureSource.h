#pragma once

#include "VimbleCapture/CaptureSource.h"

#include <memory>

namespace vimble {

class XcbConnection;
class X11Grabber;
class X11Screens;

// The capture source of an X display: RandR monitors with Qt's scale, the window list, and
// shared-memory grabs with this process's visible windows left out.
class X11CaptureSource : public CaptureSource {
public:
    // Qt's own connection; a source that has nothing (every capture fails as unavailable) when
    // the application does not run on xcb.
    [[nodiscard]] static std::unique_ptr<X11CaptureSource> fromApplication();
    explicit X11CaptureSource(std::unique_ptr<XcbConnection> connection);
    ~X11CaptureSource() override;

    [[nodiscard]] CaptureContent content(bool withScreen) override;
    [[nodiscard]] QList<CaptureDisplay> displays() override;
    [[nodiscard]] std::optional<QRect> windowFrame(std::uint32_t frameId) override;
    [[nodiscard]] QImage grabWindow(std::uint32_t windowId, bool shadow) override;

private:
    std::unique_ptr<XcbConnection> m_connection;
    std::unique_ptr<X11Grabber> m_grabber;
    std::unique_ptr<X11Screens> m_screens;
};

} // namespace vimble
