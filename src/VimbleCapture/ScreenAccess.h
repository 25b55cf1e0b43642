#pragma once

#include "Platform/Async/TaskHandle.h"
#include "VimbleCapture/ScreenPermissionProviding.h"

#include <functional>

namespace vimble {

// Screen access from four operations: a silent check, an asynchronous probe, the one request a
// run may make, and the way to the settings. On X11 every client may read the screen, so the live
// operations all ask whether this X display can be read (not on Wayland, not without a display);
// the request and settings paths matter where a system asks the user, and are exercised with
// fakes. Main thread only.
class ScreenAccess : public ScreenPermissionProviding {
public:
    struct Operations {
        std::function<bool()> preflight;
        std::function<QCoro::Task<bool>()> probe;
        std::function<bool()> request;
        std::function<void()> openSettings;
    };

    explicit ScreenAccess(Operations operations);

    // Whether this X display can be read; the running app's instance is LiveServices'.
    [[nodiscard]] static Operations liveOperations();

    [[nodiscard]] bool hasAccess() const override;
    // Preflight, then the probe; the first failing check of a run makes the request and answers
    // with it, every later one opens the settings and answers false. One check runs at a time.
    QCoro::Task<bool> ensureAccess(CancellationToken token = {}) override;

    // Whether the request has been made in this run.
    [[nodiscard]] bool hasRequested() const { return m_hasRequested; }

private:
    QCoro::Task<bool> check();

    Operations m_operations;
    bool m_hasRequested = false;
    TaskHandle<bool> m_pending;
};

} // namespace vimble
