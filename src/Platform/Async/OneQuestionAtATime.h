#pragma once

#include <functional>
#include <utility>

namespace vimble {

// Keeps one question out at a time for an answer that comes later (a process's output, a
// service's reply). A question asked while one is out is asked once more after it: the answer
// under way may predate what prompted it. Single-threaded.
class OneQuestionAtATime {
public:
    explicit OneQuestionAtATime(std::function<void()> ask)
        : m_ask(std::move(ask)) {}

    // Asks now, or once the question out is answered.
    void ask() {
        if (m_out) {
            m_again = true;
            return;
        }
        m_out = true;
        m_ask();
    }

    // The question out was answered; one asked meanwhile goes out now.
    void answered() {
        m_out = false;
        if (std::exchange(m_again, false)) {
            ask();
        }
    }

private:
    std::function<void()> m_ask;
    bool m_out = false;
    bool m_again = false;
};

} // namespace vimble
