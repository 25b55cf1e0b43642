#pragma once

#include "Platform/Async/Cancellation.h"
#include "VimbleCapture/CaptureTarget.h"
#include "VimbleCapture/RecordingSelectionOutcome.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vimble {

class RecordingSelectionOptions;

// The interactive choice of an area or a window to capture. Main thread only.
class AreaSelecting {
public:
    virtual ~AreaSelecting() = default;

    // Opens a selection, in window mode when `window`; Space switches modes when
    // `permitsWindows`. None when cancelled, when a selection is already open (that one is left
    // alone) or when no screen can be chosen from. Cancelling `token` ends the selection.
    virtual QCoro::Task<std::optional<CaptureTarget>> choose(bool window, bool permitsWindows,
                                                             CancellationToken token = {}) = 0;
    // A recording selection: the options bar over the screen under the pointer, then for an area
    // a drag. Asks nothing of the user: a microphone that is switched on but not yet allowed
    // ends it with `needsMicrophonePermission` before anything shows; one that is refused is
    // switched off and the user told where to allow it. `cancelled` also when a selection is
    // already open.
    virtual QCoro::Task<RecordingSelectionOutcome>
    chooseRecording(std::shared_ptr<RecordingSelectionOptions> options,
                    CancellationToken token = {}) = 0;
    // Ends an open selection with no result; with none open it only cleans up.
    virtual void cancel() = 0;
    virtual void dismiss() = 0;

    // An area, with windows permitted.
    QCoro::Task<std::optional<CaptureTarget>> chooseArea(CancellationToken token = {}) {
        return choose(false, true, std::move(token));
    }
};

} // namespace vimble
