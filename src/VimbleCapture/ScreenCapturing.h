#pragma once

#include "Base/Result.h"
#include "Platform/Async/Cancellation.h"
#include "VimbleCapture/CaptureFailure.h"
#include "VimbleCapture/CaptureTarget.h"

#include <QImage>

#include <QCoro/QCoroTask>

namespace vimble {

// Still captures. Main thread only. For one capture the session calls, in order: prepare() once
// access is confirmed (never for a recording), capture() with the picked target, pixelScale()
// after a success, and discardPreparation() when the operation ends, however it ends.
class ScreenCapturing {
public:
    virtual ~ScreenCapturing() = default;

    // The picture of the target as Format_RGB32 (a window with an alpha channel keeps it), or why
    // there is none. Cancellation throws CancellationError.
    virtual QCoro::Task<Result<QImage, CaptureFailure>> capture(CaptureTarget target,
                                                                CancellationToken token = {}) = 0;
    // Pixels per point of the most recent capture (1 before any).
    [[nodiscard]] virtual double pixelScale(const CaptureTarget& target) const = 0;
    // Freezes the screen now, before a picker maps its overlay; see CaptureService.
    virtual void prepare() = 0;
    virtual void discardPreparation() = 0;
};

} // namespace vimble
