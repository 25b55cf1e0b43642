#pragma once

#include <QCoreApplication>

namespace vimble::test {

// Lets posted work run for a few rounds, for checks that something did not happen.
inline void spinBriefly() {
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace vimble::test
