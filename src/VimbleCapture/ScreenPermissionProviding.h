#pragma once

#include "Platform/Async/Cancellation.h"

#include <QCoro/QCoroTask>

namespace vimble {

// Whether this process may read the screen. Main thread only.
class ScreenPermissionProviding {
public:
    virtual ~ScreenPermissionProviding() = default;

    // Never prompts; read at start and whenever the application becomes active.
    [[nodiscard]] virtual bool hasAccess() const = 0;
    // Whether capture is allowed now, after asking or guiding the user when it is not. Callers
    // that arrive while a check runs share its answer; `token` ends only the caller's own wait.
    virtual QCoro::Task<bool> ensureAccess(CancellationToken token = {}) = 0;
};

} // namespace vimble
