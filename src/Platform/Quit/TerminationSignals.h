#pragma once

#include <QObject>

class QSocketNotifier;

namespace vimble {

// SIGTERM and SIGINT (logout, kill, Ctrl+C) as a signal on the main thread: the handler only
// writes the number into a pipe, and the event loop reads it. One instance per process. Once it
// goes the signals do nothing: it goes as the process ends, and a late one (logout sends more
// than one) must not turn that orderly end into a kill.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up: the signals keep their defaults.
    [[nodiscard]] bool isWatching() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void drain();

    int m_readFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace vimble
