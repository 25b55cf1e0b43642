/*
 * Builds and runs the floating recording bar's window. The constructor finds the screen whose
 * display id matches, reads the stored offset and places a frame sized from the view's hint,
 * rounded up to multiples of 4. orderFront marks the X11 window sticky and off the taskbar before
 * mapping it, then reports its root-pixel frame through onPlaced. The window passes each move to
 * moved, which separates the program's own placements (the last eight are kept by ownMove) from
 * the user's drags and stores a drag as an offset in the defaults. Size changes from the view come
 * back through resize, which keeps the bar's centre and bottom edge.
 */
#include "VimbleRecording/RecordingControls.h"

#include "Platform/Storage/UserDefaults.h"
#include "Platform/X11/X11PanelWindow.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/XcbConnection.h"
#include "VimbleCore/RecordingPlacement.h"
#include "VimblePlatform/DesignFrame.h"
#include "VimblePlatform/ScreenLookup.h"
#include "VimbleRecording/RecordingControlsView.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vimble {

// The bar's top-level window: a tool window that stays on top, never takes the focus, and is
// dragged by any place that is not a button.
class RecordingControlsWindow final : public QWidget {
public:
    explicit RecordingControlsWindow(RecordingControls& owner)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus)
        , m_owner(owner) {
        // Showing the bar leaves the keyboard focus with whatever window had it.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("Recording controls"));
    }

protected:
    // Presses on a visible button are left to the button. Any other left press starts a drag by
    // remembering the pointer's offset from the window's top-left corner.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton ||
            m_owner.m_view->isOnButton(event->position().toPoint())) {
            return;
        }
        // Moved here, by each event's own position. A move handed to the window manager starts
        // from wherever the pointer is once the press is handled: on a busy machine the bar
        // would then stay behind the pointer by what it travelled meanwhile.
        m_dragFrom = event->globalPosition().toPoint() - pos();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_dragFrom && (event->buttons() & Qt::LeftButton)) {
            // For example, a press at global (500, 300) with the window at (400, 280) stores (100,
            // 20); a move to (520, 310) then puts the window at (420, 290).
            move(event->globalPosition().toPoint() - *m_dragFrom);
        }
    }
    // A release ends the drag, so later moves without a new press do nothing.
    void mouseReleaseEvent(QMouseEvent*) override { m_dragFrom.reset(); }
    // Set on every paint, but only the first matters: until then moved treats every position as
    // the window manager's own.
    void paintEvent(QPaintEvent*) override { m_owner.m_onScreen = true; }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        // Every move reaches moved, whether it comes from the program's setGeometry, the window
        // manager or a drag; moved sorts them.
        m_owner.moved(event->pos());
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Keeps the view filling the window; the view's own Resize handling then lays out the
        // buttons again.
        m_owner.m_view->setGeometry(rect());
    }

private:
    RecordingControls& m_owner;
    std::optional<QPoint> m_dragFrom;
};

RecordingControls::RecordingControls(RecordingControlling& controller, std::uint32_t displayId,
                                     UserDefaults& defaults)
    : m_defaults(defaults)
    , m_window(std::make_unique<RecordingControlsWindow>(*this)) {
    // The view is a child of the window, so Qt deletes it with the window; m_view does not own it.
    m_view = new RecordingControlsView(controller, m_window.get());
    const auto connection = XcbConnection::fromApplication();
    // The window is translucent only while a compositor runs. Otherwise the view paints opaque and
    // the window is masked to the capsule.
    const bool translucent = connection && X11PanelWindow::compositorRunning(*connection);
    m_window->setAttribute(Qt::WA_TranslucentBackground, translucent);
    m_view->setOpaque(!translucent);

    const QScreen* primary = QGuiApplication::primaryScreen();
    // With no primary screen, an empty rect is the reference for the design-frame conversions.
    m_primary = primary != nullptr ? primary->geometry() : QRect();
    // For example, a hint of 203 x 41 gives 204 x 44.
    const QSize size = roundedUp(m_view->sizeHint());
    QScreen* screen = nullptr;
    // The first screen with a matching display id wins. When none matches, m_available stays empty
    // and the stored offset is not read, so placedFrame uses the design frame's origin.
    for (QScreen* candidate : QGuiApplication::screens()) {
        if (vimble::displayId(candidate) == displayId) {
            screen = candidate;
            break;
        }
    }
    std::optional<QPointF> offset;
    if (screen != nullptr) {
        m_available = screen->availableGeometry();
        // offsetFrom turns anything but two finite numbers into none, and RecordingPlacement then
        // picks the default place.
        offset = offsetFrom(m_defaults.object(QString::fromLatin1(offsetKey)));
    }
    const QRect frame = placedFrame(offset, size, m_available.value_or(QRect()), m_primary);
    m_window->setGeometry(frame);
    // m_placedAt is still empty here, so moved ignores any move notice caused by this first
    // placement.
    m_view->setGeometry(m_window->rect());
    m_shaped = !translucent;
    if (m_shaped) {
        shapeToCapsule();
    }
    // Set last: the view recorded its first size while it was being built, so only later changes
    // of its hint arrive here.
    m_view->onSizeChange = [this](QSize changed) { resize(changed); };
}

RecordingControls::~RecordingControls() {
    // Closing first detaches the view's size callback before m_window destroys the window and,
    // with it, the view.
    close();
}

QWidget* RecordingControls::window() const {
    return m_window.get();
}

RecordingControlsView* RecordingControls::view() const {
    return m_view;
}

void RecordingControls::orderFront() {
    // Once closed, the controls are never shown again.
    if (m_closed) {
        return;
    }
    // The window-manager states are added only while the window is unmapped, before show maps it.
    if (!m_window->isVisible()) {
        if (const auto connection = XcbConnection::fromApplication()) {
            const auto window = static_cast<std::uint32_t>(m_window->winId());
            X11PanelWindow::addStatesBeforeMap(
                *connection, window,
                {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
            X11PanelWindow::showOnAllDesktopsBeforeMap(*connection, window);
        }
    }
    m_window->show();
    m_window->raise();
    // The shown position counts as both the known place and one of the program's own moves, so its
    // late move notice is not taken for a drag.
    m_placedAt = m_window->pos();
    ownMove(*m_placedAt);
    if (onPlaced) {
        onPlaced(rootFrame());
    }
}

void RecordingControls::ownMove(QPoint to) {
    // Only the eight latest own placements are kept; the oldest is dropped first.
    constexpr std::size_t remembered = 8;
    if (m_ownMoves.size() == remembered) {
        m_ownMoves.erase(m_ownMoves.begin());
    }
    m_ownMoves.push_back(to);
}

void RecordingControls::close() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    // A late size report from the view no longer reaches resize; resize also checks m_closed.
    m_view->onSizeChange = nullptr;
    m_window->close();
}

void RecordingControls::moved(QPoint to) {
    // Moves are ignored after close, before the first show, and when they repeat the known
    // position.
    if (m_closed || !m_placedAt || to == *m_placedAt) {
        return;
    }
    m_placedAt = to;
    // While the window manager takes the window in, it passes through places of its own.
    if (!m_onScreen) {
        return;
    }
    // The notices of our own placing come late, and may come after a later one of ours: those
    // are no moves of the user's.
    if (const auto own = std::find(m_ownMoves.begin(), m_ownMoves.end(), to);
        own != m_ownMoves.end()) {
        // Notices arrive in order, so the matching entry and every older one are dropped. For
        // example, with [A, B, C] a notice of B leaves [C].
        m_ownMoves.erase(m_ownMoves.begin(), own + 1);
        return;
    }
    // What remains is the user's move: it is reported, then remembered.
    if (onPlaced) {
        onPlaced(rootFrame());
    }
    // When the recorded display was not found at creation, the place is not stored.
    if (!m_available) {
        return;
    }
    const QRectF visible = DesignFrame::fromQt(QRectF(*m_available), QRectF(m_primary));
    const QRectF frame =
        DesignFrame::fromQt(QRectF(QRect(to, m_window->size())), QRectF(m_primary));
    // The offset is derived from the frame's corner and the visible area, both in the design
    // frame, and stored as a two-number array that offsetFrom reads back when the next bar is
    // created.
    const QPointF offset = RecordingPlacement::offset(frame.topLeft(), visible);
    m_defaults.setObject(
        QString::fromLatin1(offsetKey),
        StoredValue(StoredArray{StoredValue(offset.x()), StoredValue(offset.y())}));
}

// Maps Qt's logical geometry to root pixels through the native screen of the same name. For
// example, Qt screen at (1280, 0) with ratio 2, native screen at (2560, 0), window at (1380, 50)
// sized 200 x 44: the corner becomes (2560 + 100 * 2, 50 * 2) = (2760, 100) and the size 400 x 88.
QRect RecordingControls::rootFrame() const {
    const QRect frame = m_window->geometry();
    const QScreen* screen = m_window->screen();
    const auto connection = XcbConnection::fromApplication();
    if (screen == nullptr || !connection) {
        return frame;
    }
    // Qt scales a screen's contents about that screen's own corner.
    for (const X11Screen& native : X11Screens(*connection).screens()) {
        if (native.name == screen->name()) {
            const double ratio = screen->devicePixelRatio();
            const QPointF corner = QPointF(native.geometry.topLeft()) +
                                   QPointF(frame.topLeft() - screen->geometry().topLeft()) * ratio;
            return {QPoint(int(std::lround(corner.x())), int(std::lround(corner.y()))),
                    (QSizeF(frame.size()) * ratio).toSize()};
        }
    }
    // When no native screen has that name, Qt's geometry is returned unchanged.
    return frame;
}

void RecordingControls::resize(QSize size) {
    // Empty or negative sizes are ignored.
    if (m_closed || size.width() <= 0 || size.height() <= 0) {
        return;
    }
    const QSize rounded = roundedUp(QSizeF(size));
    // Sizes are compared after rounding, so a hint that grows from 201 to 203 wide (both 204)
    // leaves the window alone.
    if (rounded == m_window->size()) {
        return;
    }
    std::optional<QRect> available;
    if (const QScreen* screen = m_window->screen()) {
        available = screen->availableGeometry();
    }
    // Clamped to the screen the window is on now, not to the area found at creation.
    const QRect frame = resizedFrame(m_window->geometry(), rounded, available);
    // Our own move keeps the bar about its centre: remembering it would walk the next
    // recording's bar sideways by half of every change of width.
    const bool shown = m_placedAt.has_value();
    // Before the first show no place is remembered and nothing is reported.
    if (shown) {
        m_placedAt = frame.topLeft();
        ownMove(frame.topLeft());
    }
    m_window->setGeometry(frame);
    if (m_shaped) {
        shapeToCapsule();
    }
    m_view->update();
    if (shown && onPlaced) {
        onPlaced(rootFrame());
    }
}

// The mask is the capsule inset by outerInset with a radius of half its height; it must be rebuilt
// after every size change, as resize does.
void RecordingControls::shapeToCapsule() {
    QPainterPath shape;
    const QRectF capsule =
        QRectF(QPointF(), QSizeF(m_window->size()))
            .adjusted(RecordingControlsView::outerInset, RecordingControlsView::outerInset,
                      -RecordingControlsView::outerInset, -RecordingControlsView::outerInset);
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    // The filled polygon approximates the curve in whole pixels.
    m_window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

RecordingControlsFactory RecordingControls::factory(UserDefaults& defaults,
                                                    std::function<void(const QRect&)> onPlaced) {
    // defaults is captured by reference and onPlaced by copy; every bar made by the factory gets
    // the same callback.
    return
        [&defaults, onPlaced](RecordingControlling& controller,
                              std::uint32_t displayId) -> std::unique_ptr<RecordingControlsPanel> {
            auto controls = std::make_unique<RecordingControls>(controller, displayId, defaults);
            controls->onPlaced = onPlaced;
            return controls;
        };
}

// Integers and doubles are both accepted. For example, [12, -3.5] gives (12, -3.5), while three
// elements, a non-number, NaN or infinity give none.
std::optional<QPointF> RecordingControls::offsetFrom(const std::optional<StoredValue>& value) {
    const std::optional<StoredArray> array = value ? value->toArray() : std::nullopt;
    if (!array || array->size() != 2) {
        return std::nullopt;
    }
    double numbers[2];
    for (std::size_t i = 0; i < 2; ++i) {
        const StoredValue& element = (*array)[i];
        if (const auto real = element.toDouble()) {
            numbers[i] = *real;
        } else if (const auto whole = element.toInteger()) {
            numbers[i] = double(*whole);
        } else {
            return std::nullopt;
        }
        if (!std::isfinite(numbers[i])) {
            return std::nullopt;
        }
    }
    return QPointF(numbers[0], numbers[1]);
}

QSize RecordingControls::roundedUp(const QSizeF& size) {
    // For example, 41 gives ceil(10.25) * 4 = 44, while 40 stays 40.
    const auto up = [](double side) { return int(std::ceil(side / 4)) * 4; };
    return {up(size.width()), up(size.height())};
}

QRect RecordingControls::placedFrame(std::optional<QPointF> offset, QSize size,
                                     const QRect& available, const QRect& primary) {
    // The origin is worked out in the design frame (y up) and converted back to Qt's frame
    // afterwards.
    QPointF origin; // y up, the design frame's; (0, 0) when the display is unknown
    if (available.isValid()) {
        const QRectF visible = DesignFrame::fromQt(QRectF(available), QRectF(primary));
        origin = RecordingPlacement::origin(offset, QSizeF(size), visible);
    }
    const QRectF frame = DesignFrame::toQt(QRectF(origin, QSizeF(size)), QRectF(primary));
    // Only the position is rounded, to the nearest pixel; the size stays as given.
    return QRect(QPoint(int(std::lround(frame.x())), int(std::lround(frame.y()))), size);
}

QRect RecordingControls::resizedFrame(const QRect& frame, QSize size,
                                      std::optional<QRect> available) {
    const double w = size.width();
    const double h = size.height();
    // For example, a frame at (100, 900) sized 200 x 44 resized to 240 x 44 gets x = 200 - 120 =
    // 80 and top = 944 - 44 = 900.
    double x = QRectF(frame).center().x() - w / 2;
    double top = double(frame.y() + frame.height()) - h; // the bottom edge stays
    if (available) {
        const QRectF area(*available);
        // A bar wider than the area ends up at its left edge, because max is applied last.
        x = std::max(area.left(), std::min(area.right() - w, x));
        // Too tall for the area: the bottom wins, as the lower bound does in the design frame.
        top = std::min(area.bottom() - h, std::max(area.top(), top));
    }
    return QRect(QPoint(int(std::lround(x)), int(std::lround(top))), size);
}

} // namespace vimble
