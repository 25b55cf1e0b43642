#include "VimbleShelf/ShelfPanel.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"
#include "Platform/X11/X11PanelWindow.h"
#include "Platform/X11/XcbConnection.h"
#include "VimbleShelf/CaptureShelfView.h"
#include "VimbleShelf/ShelfLayout.h"
#include "VimbleShelf/ShelfPlacement.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace vimble {

ShelfPanel::ShelfPanel(CaptureShelf& shelf)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::NoDropShadowWindowHint)
    , m_shelf(shelf) {
    setWindowTitle(tr("Vimble Shelf"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt shows tooltips only in the active window, and the shelf is never one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    if (const auto connection = XcbConnection::fromApplication()) {
        m_translucent = X11PanelWindow::compositorRunning(*connection);
    }
    // Only a compositor blends a translucent window; without one it would show black.
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    m_view = new CaptureShelfView(shelf, 800, this);
    m_view->setTranslucent(m_translucent);
    m_view->move(0, 0);
    if (!m_translucent) {
        connect(m_view, &CaptureShelfView::cardsMoved, this, &ShelfPanel::shapeToCards);
    }
}

void ShelfPanel::place(QScreen* screen) {
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect area = ShelfPlacement::usableArea(screen->availableGeometry(), m_shelf.trayIcon());
    m_view->setMaximumColumnHeight(ShelfLayout::maximumHeight(area.height()));
    const QRect frame = ShelfPlacement::frame(area, m_view->sizeHint());
    setFixedSize(frame.size());
    move(frame.topLeft());
    shapeToCards();
}

void ShelfPanel::shapeToCards() {
    if (m_translucent) {
        return;
    }
    // An empty region would lift the shape: the panel is hidden then anyway.
    const QRegion cards = m_view->cardRegion();
    if (!cards.isEmpty() && cards != mask()) {
        setMask(cards);
    }
}

void ShelfPanel::present(QScreen* screen) {
    const bool shown = isVisible();
    place(screen);
    if (!shown) {
        if (const auto connection = XcbConnection::fromApplication()) {
            X11PanelWindow::addStatesBeforeMap(
                *connection, std::uint32_t(winId()),
                {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
        }
        show();
    }
    raise();
    if (shown) {
        // A new card is painted now, not on a later turn of the loop: the capture's file is
        // encoded on every core once this returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        repaint();
    }
}

void ShelfPanel::dismiss() {
    hide();
}

void ShelfPanel::paintEvent(QPaintEvent*) {
    if (m_translucent) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), PlatformColors::window().in(Environment::colorScheme(this)));
}

} // namespace vimble
