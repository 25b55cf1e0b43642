#pragma once

#include <QDebug>
#include <QLoggingCategory>

#include <utility>

// Each module declares its one category, "app.orlin.vimble.<module>", in its <Module>Log.h...
#define VIMBLE_DECLARE_LOG_CATEGORY(function) Q_DECLARE_LOGGING_CATEGORY(function)
// ...and defines it in the matching source file:
//   VIMBLE_LOG_CATEGORY(lcShelf, "shelf")
//   qCWarning(lcShelf) << "Drag failed:" << error << "for" << vimble::logPrivate(url);
#define VIMBLE_LOG_CATEGORY(function, name) Q_LOGGING_CATEGORY(function, VIMBLE_APP_ID "." name)

// Timing marks for the benchmarks; debug only, and off unless QT_LOGGING_RULES turns it on
// ("app.orlin.vimble.timing.debug=true").
VIMBLE_DECLARE_LOG_CATEGORY(lcTiming)

namespace vimble {

// CLOCK_MONOTONIC in nanoseconds: the clock other processes stamp with, so that a timing mark can
// be set against theirs.
[[nodiscard]] qint64 monotonicNanoseconds();

// A value that must stay out of the log (paths, file names, device names, user text): it is
// written as "<private>". Wrap it with logPrivate(); everything not wrapped is public.
template <class T>
struct PrivateLogValue {
    const T& value;
};

template <class T>
[[nodiscard]] PrivateLogValue<T> logPrivate(const T& value) {
    return PrivateLogValue<T>{value};
}

template <class T>
QDebug operator<<(QDebug debug, const PrivateLogValue<T>&) {
    QDebugStateSaver saver(debug);
    debug.noquote() << "<private>";
    return debug;
}

} // namespace vimble
