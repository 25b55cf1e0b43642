#include "Platform/Tray/TrayHost.h"

#include "Platform/Tray/PopupPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace vimble {

TrayPopup::TrayPopup(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::NoDropShadowWindowHint) {
    // The click that closes the popup must not reach the tray icon and reopen it.
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TrayPopup::setContent(QWidget* content) {
    if (m_content != nullptr) {
        delete m_content;
    }
    m_content = content;
    if (content != nullptr) {
        layout()->addWidget(content);
    }
}

void TrayPopup::openAt(const std::optional<QRect>& icon, QPoint pointer) {
    const QPoint anchor = icon ? icon->center() : pointer;
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    layout()->activate();
    adjustSize();
    if (screen != nullptr) {
        move(PopupPlacement::origin(icon, pointer, size(), screen->geometry(),
                                    screen->availableGeometry()));
    }
    show();
    raise();
    activateWindow();
    if (m_content != nullptr && focusWidget() == nullptr) {
        m_content->setFocus(Qt::PopupFocusReason);
    }
}

void TrayPopup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit shown();
}

void TrayPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit hidden();
}

TrayHost::TrayHost(const QIcon& icon, const QString& toolTip, QObject* parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(icon, this))
    , m_popup(new TrayPopup) {
    m_icon->setToolTip(toolTip);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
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
    const QRect geometry = iconGeometry().value_or(QRect());
    if (geometry.isValid()) {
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
