#pragma once

#include "Platform/Async/OneQuestionAtATime.h"
#include "VimbleShortcuts/SystemShortcutReading.h"

#include <QObject>

#include <functional>
#include <optional>
#include <set>

namespace vimble {

// The desktop's shortcuts as last read, for readers that must not wait: a read costs a run of the
// desktop's settings tool, and the settings read whenever the menu opens. Each reading answers at
// once with what is known and asks the desktop again; `changed` says when the answer differs.
// Main thread only.
class SystemShortcutCache final : public QObject {
    Q_OBJECT
public:
    using Answer = Result<std::set<SystemShortcut>, SystemShortcutReadError>;
    // Starts a read; its answer goes to the callback later, unless `context` is gone first.
    using Asking = std::function<void(QObject* context, std::function<void(Answer)> answer)>;

    explicit SystemShortcutCache(Asking ask, QObject* parent = nullptr);

    // What the desktop last answered, `unreadable` before its first answer.
    [[nodiscard]] SystemShortcutReading reading();

signals:
    // An answer differs from the one before: read again.
    void changed();

private:
    Answer read();
    void answered(Answer answer);

    Answer m_answer = SystemShortcutReadError::unreadable;
    OneQuestionAtATime m_question;
    bool m_announcing = false;
};

} // namespace vimble
