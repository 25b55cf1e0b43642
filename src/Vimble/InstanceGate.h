#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vimble {

class SessionInstance;
struct LaunchOptions;

// What the launch does after the one-instance check.
enum class GateOutcome {
    // Keep running (owning the name, or without a bus, or exempt).
    run,
    // A running instance was activated: end with success, having built nothing.
    yielded,
    // A running instance holds the name but does not answer: end with failure.
    ownerSilent,
};

struct GateContext {
    QString appID;
    QStringList arguments;
    qint64 ownPid = 0;
    int activateTimeoutMs = 2000;
};

// Runs first in main, before any model or settings exist. Preview and probe runs keep away from
// the bus. Otherwise this process owns the app's bus name or activates the instance that does;
// a development build decides by launch order, through the development instance policy, over
// the owner's and its own process ids. `instance` is none when the session has no bus.
[[nodiscard]] GateOutcome applyInstanceGate(SessionInstance* instance, const LaunchOptions& options,
                                            const GateContext& context);

} // namespace vimble
