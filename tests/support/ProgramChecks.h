#pragma once

// Running outside programs from end-to-end tests, and the movie checks several of them share.
// Every wait is bounded generously: the machine may be busy.

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/WorkerThread.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace vimble::test {

inline constexpr auto kProgramBound = std::chrono::seconds(120);

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program to its end (or the bound); -1 when it did not exit normally.
inline ProgramRun runProgram(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(int(std::chrono::milliseconds(kProgramBound).count()));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Polls until ready; false once the bound has passed.
inline bool waitFor(const std::function<bool()>& ready, ContinuousDuration bound = kProgramBound) {
    using namespace std::chrono_literals;
    const ContinuousInstant deadline = BootClock::now() + bound;
    while (!ready()) {
        if (BootClock::now() >= deadline) {
            return false;
        }
        sleepUntilBlocking(BootClock::now() + 20ms);
    }
    return true;
}

// The movie's length by ffprobe, in seconds.
inline double movieSeconds(const QString& file) {
    return runProgram(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"),
                       QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                       QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), file})
        .out.trimmed()
        .toDouble();
}

// What decoding the whole file reports: nothing for a clean movie.
inline QString decodeErrors(const QString& file) {
    return runProgram(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")})
        .err;
}

} // namespace vimble::test
