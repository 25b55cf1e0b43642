#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

namespace vimble {

// Watches the application's key presses while installed and runs a handler for each, leaving
// every event as it came. A key that fires a shortcut arrives only as a shortcut override, so
// those count too; modifier keys pressed alone do not. Main thread only.
class KeyboardUseMonitor : public QObject {
    Q_OBJECT
public:
    explicit KeyboardUseMonitor(QObject* parent = nullptr);
    ~KeyboardUseMonitor() override;

    // Installs the monitor with the handler unless one is installed.
    void start(std::function<void()> handler);
    // Removes the monitor, if installed.
    void stop();
    [[nodiscard]] bool isInstalled() const { return m_installed; }

    [[nodiscard]] static bool countsAsKeyboardUse(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_handler;
    bool m_installed = false;
};

} // namespace vimble
