/*
 * Serves the last desktop answer at once: each read returns the cached answer and asks again
 * through m_question. An answer that differs is stored and announced by changed(), and reads made
 * during that announcement skip asking again.
 */
#include "VimbleShortcuts/SystemShortcutCache.h"

#include <QPointer>

namespace vimble {

SystemShortcutCache::SystemShortcutCache(Asking ask, QObject* parent)
    : QObject(parent)
    , m_question([this, ask = std::move(ask)] {
        ask(this, [this](Answer answer) { answered(std::move(answer)); });
    }) {}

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
        m_question.ask();
    }
    return m_answer;
}

void SystemShortcutCache::answered(Answer answer) {
    // An equal answer changes nothing but still closes the question.
    if (answer != m_answer) {
        m_answer = std::move(answer);
        m_announcing = true;
        emit changed();
        m_announcing = false;
    }
    m_question.answered();
}

} // namespace vimble
