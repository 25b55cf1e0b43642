#pragma once

// The one way C++ tests wait on the event loop.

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

// Runs the event loop for a while, to let anything that would arrive arrive: for checks that
// something did not happen.
inline void pumpEvents(int durationMs) {
    waitUntil([] { return false; }, durationMs);
}

// Lets posted work run for a few rounds, for checks that something did not happen.
inline void spinBriefly() {
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace vimble::test
