#include "Platform/Tray/TrayHost.h"

#include "Platform/Tray/PopupPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace vimble {

TrayPopup::TrayPopup(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::NoDropShadowWindowHint) {
    // The click that closes the popup must not reach the tray icon and reopen it.
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    create();
    windowHandle()->installEventFilter(this);
}

void TrayPopup::setContent(QWidget* content) {
    m_makeContent = {};
    if (m_content != nullptr) {
        delete m_content;
    }
    m_content = content;
    if (content != nullptr) {
        layout()->addWidget(content);
    }
}

void TrayPopup::setContentFactory(std::function<QWidget*()> make) {
    setContent(nullptr);
    m_makeContent = std::move(make);
}

QWidget* TrayPopup::content() {
    if (m_content == nullptr && m_makeContent) {
        // Taken first: whatever the factory does, it runs once.
        const auto make = std::exchange(m_makeContent, {});
        setContent(make());
    }
    return m_content;
}

void TrayPopup::openAt(const std::optional<QRect>& icon, QPoint pointer) {
    content();
    m_icon = icon;
    m_pointer = pointer;
    layout()->activate();
    adjustSize();
    place();
    show();
    raise();
    activateWindow();
    if (m_content != nullptr && focusWidget() == nullptr) {
        m_content->setFocus(Qt::PopupFocusReason);
    }
}

void TrayPopup::place() {
    const QPoint anchor = m_icon ? m_icon->center() : m_pointer;
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        move(PopupPlacement::origin(m_icon, m_pointer, size(), screen->geometry(),
                                    screen->availableGeometry()));
    }
}

void TrayPopup::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Content that grows or shrinks while open stays beside the icon.
    if (isVisible()) {
        place();
    }
}

bool TrayPopup::eventFilter(QObject* watched, QEvent* event) {
    // Shown once on screen: mapped, holding the pointer and the keyboard.
    if (watched == windowHandle() && event->type() == QEvent::Expose && !m_announced &&
        windowHandle()->isExposed()) {
        m_announced = true;
        emit shown();
    }
    return QWidget::eventFilter(watched, event);
}

void TrayPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_announced) {
        m_announced = false;
        emit hidden();
    }
}

TrayHost::TrayHost(const QIcon& icon, const QString& toolTip, QObject* parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(icon, this))
    , m_popup(new TrayPopup) {
    m_icon->setToolTip(toolTip);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A click soon after the one that closed the popup arrives as a double click.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    toggle();
                }
            });
    m_icon->show();
    // The tray embeds the icon some time after show and says nothing when it has; a click reads
    // the geometry afresh, so the wait ends once it is known.
    m_poll = new QTimer(this);
    m_poll->setInterval(100);
    connect(m_poll, &QTimer::timeout, this, &TrayHost::pollGeometry);
    m_poll->start();
}

TrayHost::~TrayHost() {
    delete m_popup;
}

void TrayHost::setContent(QWidget* content) {
    m_popup->setContent(content);
}

void TrayHost::setContentFactory(std::function<QWidget*()> make) {
    m_popup->setContentFactory(std::move(make));
}

void TrayHost::setIcon(const QIcon& icon) {
    m_icon->setIcon(icon);
}

bool TrayHost::isInTray() const {
    return QSystemTrayIcon::isSystemTrayAvailable() && m_icon->isVisible();
}

std::optional<QRect> TrayHost::iconGeometry() const {
    const QRect geometry = m_icon->geometry();
    if (!geometry.isValid() || geometry.isEmpty()) {
        return std::nullopt;
    }
    return geometry;
}

void TrayHost::pollGeometry() {
    // The icon first sits where it was made; embedded, it moves into the tray and stays. Known
    // once it has held still for a few polls.
    constexpr int stillPolls = 3;
    const QRect geometry = iconGeometry().value_or(QRect());
    m_stillPolls = geometry.isValid() && geometry == m_lastGeometry ? m_stillPolls + 1 : 0;
    m_lastGeometry = geometry;
    if (m_stillPolls == stillPolls) {
        m_poll->stop();
        emit iconGeometryKnown(geometry);
    }
}

void TrayHost::toggle() {
    if (m_popup->isVisible()) {
        m_popup->hide();
        return;
    }
    m_popup->openAt(iconGeometry(), QCursor::pos());
}

void TrayHost::showAtPointer() {
    m_popup->openAt(std::nullopt, QCursor::pos());
}

void TrayHost::hide() {
    m_popup->hide();
}

} // namespace vimble
