#pragma once

#include "Platform/Async/Cancellation.h"
#include "VimbleCapture/CaptureTarget.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace vimble {

// The interactive choice of a window (or, after Space, an area). Main thread only.
class WindowSelecting {
public:
    virtual ~WindowSelecting() = default;

    // Throws CancellationError when `token` was cancelled before anything showed.
    virtual QCoro::Task<std::optional<CaptureTarget>> select(CancellationToken token = {}) = 0;
    virtual void cancel() = 0;
};

} // namespace vimble
