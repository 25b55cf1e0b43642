/*
 * Provides screen access over injected operations, and liveOperations answers every check with
 * whether the X display can be read. In ensureAccess, callers that arrive together share one check
 * task. check() moves from the preflight to the probe to the single request.
 */
#include "VimbleCapture/ScreenAccess.h"

#include "Platform/X11/XcbConnection.h"

namespace vimble {

ScreenAccess::ScreenAccess(Operations operations)
    : m_operations(std::move(operations)) {}

ScreenAccess::Operations ScreenAccess::liveOperations() {
    return {
        .preflight = [] { return XcbConnection::displayReadable(); },
        .probe = []() -> QCoro::Task<bool> { co_return XcbConnection::displayReadable(); },
        .request = [] { return XcbConnection::displayReadable(); },
        // No desktop has a setting that lets an X client read the screen: nothing to open.
        .openSettings = [] {},
    };
}

bool ScreenAccess::hasAccess() const {
    return m_operations.preflight();
}

QCoro::Task<bool> ScreenAccess::ensureAccess(CancellationToken token) {
    // A new check starts only when none has run or the last one has finished; otherwise this
    // caller joins the running check.
    if (!m_pending.valid() || m_pending.isFinished()) {
        m_pending = startTask([this]() -> QCoro::Task<bool> { return check(); });
    }
    const TaskHandle<bool> pending = m_pending;
    co_return co_await pending.result(std::move(token));
}

QCoro::Task<bool> ScreenAccess::check() {
    if (m_operations.preflight()) {
        co_return true;
    }
    const bool probed = co_await m_operations.probe();
    if (probed) {
        co_return true;
    }
    // The request is made at most once per instance; each later failure opens the settings and
    // answers false.
    if (m_hasRequested) {
        m_operations.openSettings();
        co_return false;
    }
    m_hasRequested = true;
    co_return m_operations.request();
}

} // namespace vimble
