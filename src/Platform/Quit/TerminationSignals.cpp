/*
 * Turns SIGTERM and SIGINT into the `received` Qt signal on the main thread through a pipe. The
 * signal handler writes the signal number as one byte into the nonblocking write end, which sits
 * in a process-wide atomic so the handler can reach it. A QSocketNotifier watches the read end,
 * and `drain` emits one `received` per byte. A second instance finds the write end taken and
 * installs nothing. If setup fails part way, what was opened is closed and the defaults come back,
 * so `isWatching` stays false.
 */
#include "Platform/Quit/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vimble {
namespace {

// Both the install loop and `restoreDefaults` walk this list, so adding a signal here covers both.
constexpr std::array<int, 2> watchedSignals = {SIGTERM, SIGINT};

// -1 means no pipe. It is atomic because the handler reads it at whatever point the signal
// interrupts.
std::atomic<int> writeFd{-1};

// Saves and restores errno around the write, so the interrupted code never sees a value the
// handler left behind.
void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const int fd = writeFd.load();
    if (fd >= 0) {
        // One byte per signal, which holds the number of either watched signal.
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe drops the byte: enough requests are already waiting.
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

// Used when installing the second handler fails, so the first one does not stay pointed at a pipe
// that is about to close.
void restoreDefaults() {
    for (const int signalNumber : watchedSignals) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent) {
    std::array<int, 2> fds = {-1, -1};
    // O_NONBLOCK keeps the handler from ever blocking and lets `drain` stop once the pipe is
    // empty. O_CLOEXEC keeps both ends out of programs started later.
    if (writeFd.load() >= 0 || ::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_readFd = fds[0];
    writeFd.store(fds[1]);
    for (const int signalNumber : watchedSignals) {
        struct sigaction action = {};
        action.sa_handler = &onSignal;
        sigemptyset(&action.sa_mask);
        // System calls interrupted by the signal are restarted instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            restoreDefaults();
            ::close(writeFd.exchange(-1));
            ::close(m_readFd);
            m_readFd = -1;
            return;
        }
    }
    // The notifier is created only after both handlers are installed, so `isWatching` is true only
    // for a complete setup.
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

TerminationSignals::~TerminationSignals() {
    // A failed constructor either opened nothing or already closed what it opened.
    if (m_notifier == nullptr) {
        return;
    }
    // The handler stays, with nowhere to write. Not ignored: a program started later gets the
    // defaults back, as exec resets caught signals only.
    ::close(writeFd.exchange(-1));
    ::close(m_readFd);
}

void TerminationSignals::drain() {
    std::array<unsigned char, 16> bytes{};
    for (;;) {
        // Reads up to 16 bytes per call until read returns 0, or -1 once the nonblocking pipe is
        // empty. For example, 20 waiting bytes are read as 16, then 4, then -1.
        const auto count = ::read(m_readFd, bytes.data(), bytes.size());
        if (count <= 0) {
            return;
        }
        for (ssize_t i = 0; i < count; ++i) {
            emit received(bytes[static_cast<std::size_t>(i)]);
        }
    }
}

} // namespace vimble
