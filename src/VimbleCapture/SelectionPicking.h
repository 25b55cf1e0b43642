#pragma once

#include "VimbleCapture/CaptureTarget.h"
#include "VimbleCapture/RecordingCaptureMode.h"
#include "VimbleCore/CaptureWindow.h"
#include "VimbleCore/SelectionLegendTimer.h"

#include <QImage>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace vimble {

class CaptureCameraCursor;
class RecordingSelectionOptions;
class SelectionSurface;

// What a selection surface reads of the picker that owns the selection, and what it reports to
// it. The selection's mode, the hovered window and the legend's timer live in the picker, which
// spans every screen; a surface keeps only the drag of its own screen. Surfaces hold their picker
// weakly (QPointer): every use checks that it is still there. Main thread only.
class SelectionPicking : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual bool isWindowMode() const = 0;
    // The window under the pointer in window mode; its frame in global points from the primary
    // screen's top-left corner, y down.
    [[nodiscard]] virtual std::optional<CaptureWindow> hoveredWindow() const = 0;
    // Space may switch between area and window mode.
    [[nodiscard]] virtual bool permitsWindows() const = 0;
    // The recording options bar is up: presses and drags are ignored, no legend shows.
    [[nodiscard]] virtual bool isPreparingRecording() const = 0;
    // The options of a recording selection; none for a still capture.
    [[nodiscard]] virtual std::shared_ptr<RecordingSelectionOptions> recordingOptions() const = 0;
    // Whether our overlay holds the pointer, so that the window system shows the surface's
    // cursor. When it does not (another program keeps the pointer), the surface draws it itself.
    [[nodiscard]] virtual bool holdsPointer() const = 0;

    // When the legend hides; a surface extends it while the pointer moves.
    [[nodiscard]] virtual SelectionLegendTimer& legendTimer() = 0;
    // The present reading of the continuous clock, the timer's time line.
    [[nodiscard]] virtual SelectionLegendTimer::Instant now() const = 0;

    // The pointer of window mode.
    [[nodiscard]] virtual CaptureCameraCursor& cameraCursor() = 0;

    // The surfaces of every screen, in screen order.
    [[nodiscard]] virtual QList<SelectionSurface*> surfaces() const = 0;
    // The still picture of the surface's screen that the capture will crop; null for none.
    [[nodiscard]] virtual QImage frozenFrame(const SelectionSurface& surface) const = 0;

    // Ends the selection with a target, or with none (cancelled, or nothing to capture).
    virtual void finish(std::optional<CaptureTarget> target) = 0;
    // The options bar's Continue (or Return) on a surface, only while preparing a recording:
    // `screen` ends the selection with that surface's display (none when it has no id) and
    // returns it; `area` takes the bar down everywhere for an area drag and returns none.
    virtual std::optional<CaptureTarget> continueRecording(RecordingCaptureMode mode,
                                                           const SelectionSurface& surface) = 0;
    // Space pressed or released: moves a drag while held, else may switch the mode.
    virtual void spaceKey(bool pressed) = 0;
    // Finds the hovered window again, sets the cursor and updates every surface.
    virtual void refresh() = 0;
    virtual void stopLegendTimer() = 0;
};

} // namespace vimble
