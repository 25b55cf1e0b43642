#pragma once

#include <QStringList>

namespace vimble {

// What the command line asks of a launch. Arguments are matched as they are (case-sensitive);
// unknown ones are ignored.
struct LaunchOptions {
    // Off with the first argument beginning "--live-" or "--probe", and in preview mode.
    bool syncEnabled = true;
    // An argument beginning "--snapshot-": emptied preview defaults, no hot keys, no welcome.
    bool preview = false;
    // "--snapshot-" or "--probe-": the run keeps away from the session bus, so it neither takes
    // the one-instance name nor yields to a running instance.
    bool skipsInstanceCheck = false;
    // Exactly "--welcome": the welcome opens even when it was seen before.
    bool welcomeRequested = false;

    // `arguments` without the program's own name.
    [[nodiscard]] static LaunchOptions fromArguments(const QStringList& arguments);

    bool operator==(const LaunchOptions&) const = default;
};

} // namespace vimble
