/*
 * Installs itself as an application-wide event filter between start and stop, and calls the stored
 * handler for key events that count as keyboard use; the destructor calls stop.
 */
#include "OrlinUI/KeyboardUseMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace vimble {

KeyboardUseMonitor::KeyboardUseMonitor(QObject* parent)
    : QObject(parent) {}

KeyboardUseMonitor::~KeyboardUseMonitor() {
    stop();
}

void KeyboardUseMonitor::start(std::function<void()> handler) {
    // A second start while installed keeps the first handler; call stop first to replace it.
    if (m_installed || QCoreApplication::instance() == nullptr) {
        return;
    }
    m_handler = std::move(handler);
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void KeyboardUseMonitor::stop() {
    if (m_installed && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    m_installed = false;
}

bool KeyboardUseMonitor::countsAsKeyboardUse(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
        return false;
    default:
        return true;
    }
}

bool KeyboardUseMonitor::eventFilter(QObject*, QEvent* event) {
    // The cast relies on both event types arriving as QKeyEvent. The handler is checked because
    // start may have been given an empty function.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        m_handler && countsAsKeyboardUse(*static_cast<QKeyEvent*>(event))) {
        m_handler();
    }
    return false;
}

} // namespace vimble
