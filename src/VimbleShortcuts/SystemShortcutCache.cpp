#include "VimbleShortcuts/SystemShortcutCache.h"

#include <QPointer>

namespace vimble {

SystemShortcutCache::SystemShortcutCache(Asking ask, QObject* parent)
    : QObject(parent)
    , m_ask(std::move(ask)) {}

SystemShortcutReading SystemShortcutCache::reading() {
    return [self = QPointer<SystemShortcutCache>(this)]() -> Answer {
        if (!self) {
            return SystemShortcutReadError::unreadable;
        }
        return self->read();
    };
}

SystemShortcutCache::Answer SystemShortcutCache::read() {
    // The reading that follows an announced answer needs no fresh one.
    if (!m_announcing) {
        ask();
    }
    return m_answer;
}

void SystemShortcutCache::ask() {
    // The answer under way may predate what prompted this reading: asked once more after it.
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    m_asking = true;
    m_ask(this, [this](Answer answer) { answered(std::move(answer)); });
}

void SystemShortcutCache::answered(Answer answer) {
    m_asking = false;
    if (answer != m_answer) {
        m_answer = std::move(answer);
        m_announcing = true;
        emit changed();
        m_announcing = false;
    }
    if (m_askAgain) {
        m_askAgain = false;
        ask();
    }
}

} // namespace vimble
