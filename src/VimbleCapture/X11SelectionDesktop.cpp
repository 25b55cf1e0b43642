/*
 * Serves the selection overlay on X: window frames converted from device pixels to Qt points, the
 * screens with their ids, screen grabs that leave out this process's windows, and pointer and
 * keyboard grabs. scaledScreens pairs each Qt screen with the native screen of the same name, and
 * framePoints places each frame on the screen it overlaps most. Without an xcb connection no
 * helpers are built: windows is empty, grabs give null images, and input grabs report success
 * without grabbing.
 */
#include "VimbleCapture/X11SelectionDesktop.h"

#include "Platform/X11/X11Grabber.h"
#include "Platform/X11/X11InputGrab.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/X11Windows.h"
#include "Platform/X11/XcbConnection.h"
#include "VimblePlatform/ScreenLookup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <unistd.h>

namespace vimble {

X11SelectionDesktop::X11SelectionDesktop()
    : m_connection(XcbConnection::fromApplication()) {
    if (m_connection) {
        m_screens = std::make_unique<X11Screens>(*m_connection);
        m_windows = std::make_unique<X11Windows>(*m_connection);
        m_grabber = std::make_unique<X11Grabber>(*m_connection);
        m_input = std::make_unique<X11InputGrab>(*m_connection);
    }
}

X11SelectionDesktop::~X11SelectionDesktop() = default;

QList<CaptureWindow> X11SelectionDesktop::windows() {
    QList<CaptureWindow> list;
    if (!m_windows) {
        return list;
    }
    const QSet<std::uint32_t> own = X11Windows::ownVisibleWindowIds();
    const QList<ScaledScreen> screens = scaledScreens();
    for (const X11Window& window : m_windows->windows(own)) {
        // Foreign windows with no known process id (pid 0 or less) are dropped; this process's
        // windows stay and get its own pid.
        if (!window.ours && window.pid <= 0) {
            continue;
        }
        const QRectF frame = framePoints(window.frame, screens);
        list.append(CaptureWindow{window.id, frame, window.ours ? processId() : window.pid,
                                  window.layer, window.alpha});
    }
    return list;
}

QRectF X11SelectionDesktop::framePoints(const QRect& pixels, const QList<ScaledScreen>& screens) {
    // The first screen is taken even when it shares no area, so a frame outside every screen falls
    // to the first entry; ties keep the earlier screen.
    const ScaledScreen* home = nullptr;
    qint64 most = 0;
    for (const ScaledScreen& screen : screens) {
        const QRect shared = screen.pixels.intersected(pixels);
        // The area is computed in 64 bits so that width times height cannot overflow int.
        const qint64 area = qint64(shared.width()) * shared.height();
        if (home == nullptr || area > most) {
            home = &screen;
            most = area;
        }
    }
    // With no screens, or a ratio that is not positive, the pixel rectangle is used unchanged as
    // points.
    if (home == nullptr || home->ratio <= 0) {
        return QRectF(pixels);
    }
    // The offset from the screen's pixel corner is divided by its ratio: on a screen at pixels
    // (1920,0) and points (960,0) with ratio 2, a frame at (2120,100) sized 400x200 becomes
    // (1060,50) sized 200x100.
    const QPointF corner = QPointF(home->points.topLeft()) +
                           QPointF(pixels.topLeft() - home->pixels.topLeft()) / home->ratio;
    return {corner, QSizeF(pixels.size()) / home->ratio};
}

QList<X11SelectionDesktop::ScaledScreen> X11SelectionDesktop::scaledScreens() const {
    QList<ScaledScreen> list;
    if (!m_screens) {
        return list;
    }
    const QList<X11Screen> native = m_screens->screens();
    // The primary first: a frame on no screen goes by its scale.
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeOne(primary);
        screens.prepend(primary);
    }
    for (QScreen* screen : std::as_const(screens)) {
        for (const X11Screen& pixels : native) {
            // Screens are matched by output name; a Qt screen with no native screen of that name
            // is left out of the list.
            if (pixels.name == screen->name()) {
                list.append({pixels.geometry, screen->geometry(), screen->devicePixelRatio()});
                break;
            }
        }
    }
    return list;
}

std::int32_t X11SelectionDesktop::processId() const {
    return static_cast<std::int32_t>(::getpid());
}

QList<SelectionScreen> X11SelectionDesktop::screens() {
    QList<SelectionScreen> list;
    for (QScreen* screen : QGuiApplication::screens()) {
        list.append({screen, displayId(screen)});
    }
    return list;
}

QPointF X11SelectionDesktop::pointer() {
    return QCursor::pos();
}

QImage X11SelectionDesktop::grabScreen(const SelectionScreen& screen) {
    if (!m_grabber || screen.screen == nullptr) {
        return {};
    }
    // The screen's own pixels, which Qt scales about the screen's corner.
    const double ratio = screen.screen->devicePixelRatio();
    const QRect geometry = screen.screen->geometry();
    // Fallback used when no native screen has the same name: the point corner, with the size
    // scaled by the ratio, so 1280x720 at ratio 1.5 gives 1920x1080.
    QRect pixels(geometry.topLeft(),
                 QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio)));
    for (const X11Screen& native : m_screens->screens()) {
        if (native.name == screen.screen->name()) {
            pixels = native.geometry;
            break;
        }
    }
    auto grabbed = m_grabber->grabRectLeavingOut(pixels, X11Windows::ownVisibleWindowIds());
    return grabbed ? grabbed.value() : QImage();
}

std::optional<std::uint32_t> X11SelectionDesktop::activeWindow() {
    return m_windows ? m_windows->activeWindow() : std::nullopt;
}

bool X11SelectionDesktop::isOwnWindow(std::uint32_t windowId) {
    return X11Windows::ownVisibleWindowIds().contains(windowId);
}

void X11SelectionDesktop::activate(std::uint32_t windowId) {
    if (m_windows) {
        m_windows->activate(windowId);
    }
}

bool X11SelectionDesktop::grabPointer(QWidget* panel) {
    // With no input grabber this returns true, as if the grab had succeeded.
    return !m_input || m_input->grabPointer(static_cast<std::uint32_t>(panel->winId()));
}

bool X11SelectionDesktop::grabKeyboard(QWidget* panel) {
    return !m_input || m_input->grabKeyboard(static_cast<std::uint32_t>(panel->winId()));
}

void X11SelectionDesktop::releaseInput() {
    if (m_input) {
        m_input->release();
    }
}

} // namespace vimble
