#pragma once

#include <QCoreApplication>

namespace vimble::test {

// Runs the event loop until `done` holds, or gives up after a generous number of rounds.
template <class Predicate>
bool spinUntil(Predicate done) {
    for (int round = 0; round < 2000 && !done(); ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Lets posted work run: a few rounds, for checks that something did not happen.
inline void spinBriefly() {
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace vimble::test
