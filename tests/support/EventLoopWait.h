#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace vimble::test {

// Runs the event loop until the condition holds; false once the time-out has passed. The bound is
// generous: a loaded machine may take seconds to deliver what an idle one delivers at once.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace vimble::test
