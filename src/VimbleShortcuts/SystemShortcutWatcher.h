#pragma once

#include "Platform/Async/Executor.h"
#include "Platform/Async/TaskHandle.h"
#include "VimbleCore/SystemShortcutWatch.h"

#include <QObject>
#include <QString>

#include <functional>

namespace vimble {

class ContinuousClock;
class DesktopEventSource;

// Tells the application when the desktop's shortcuts may have changed: on leaving the desktop's
// settings app, when this app becomes active, on wake, and every 2 s while the settings app is in
// front. SystemShortcutWatch decides; this feeds it the desktop's events and runs the poll.
class SystemShortcutWatcher final : public QObject {
    Q_OBJECT
public:
    // The poll runs on `executor` (tests hand a ManualExecutor with a fake clock).
    SystemShortcutWatcher(DesktopEventSource& source, ContinuousClock& clock, QString settingsAppID,
                          Executor& executor = mainExecutor(), QObject* parent = nullptr);
    ~SystemShortcutWatcher() override;

    // Starts following the desktop; `read` runs whenever the shortcuts should be read again.
    // Starting never reads. A second start while started does nothing.
    void start(std::function<void()> read);
    // Stops following and polling; start() works again afterwards.
    void stop();

    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool isPolling() const { return m_repeating.valid(); }
    [[nodiscard]] const SystemShortcutWatch& watch() const { return m_watch; }

private:
    void handle(const SystemShortcutWatch::Event& event);
    void updatePolling();

    DesktopEventSource& m_source;
    ContinuousClock& m_clock;
    Executor& m_executor;
    QString m_settingsAppID;
    SystemShortcutWatch m_watch;
    bool m_started = false;
    TaskHandle<> m_repeating;
    std::function<void()> m_read = [] {};
};

} // namespace vimble
