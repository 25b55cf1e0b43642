/*
 * Plays the selection picker for surface tests, with public fields standing for its state.
 * Surfaces are held as QPointer, so a destroyed panel comes back null from surfaces() and is
 * skipped by spaceKey and refresh. The clock moves only through advance. continueRecording,
 * spaceKey and refresh carry a reduced form of the picker's decisions and record what they were
 * asked.
 */
#pragma once

#include "VimbleCapture/CaptureCameraCursor.h"
#include "VimbleCapture/SelectionPicking.h"
#include "VimbleCapture/SelectionSurface.h"

#include <QPointer>

#include <chrono>
#include <vector>

namespace vimble {

// A picker for tests: settable state, a clock that moves only when told, and a record of what the
// surfaces reported. Space moves the first dragging surface, else switches the mode when windows
// are permitted, as the real picker does.
class FakeSelectionPicking : public SelectionPicking {
public:
    using SelectionPicking::SelectionPicking;

    bool windowMode = false;
    std::optional<CaptureWindow> hovered;
    bool windowsPermitted = true;
    bool preparingRecording = false;
    bool pointerHeld = true;
    SelectionLegendTimer timer;
    CaptureCameraCursor camera;
    SelectionLegendTimer::Instant clock{};
    QList<QPointer<SelectionSurface>> panels;
    QImage frame;
    std::shared_ptr<RecordingSelectionOptions> options;
    std::vector<RecordingCaptureMode> continued;

    std::vector<std::optional<CaptureTarget>> finished;
    std::vector<bool> spaceKeys;
    int refreshes = 0;
    int legendStops = 0;

    // Moves only this picker's clock, which now() returns and spaceKey passes to the legend timer.
    void advance(std::chrono::nanoseconds by) { clock += by; }

    [[nodiscard]] bool isWindowMode() const override { return windowMode; }
    [[nodiscard]] std::optional<CaptureWindow> hoveredWindow() const override { return hovered; }
    [[nodiscard]] bool permitsWindows() const override { return windowsPermitted; }
    [[nodiscard]] bool isPreparingRecording() const override { return preparingRecording; }
    [[nodiscard]] bool holdsPointer() const override { return pointerHeld; }
    [[nodiscard]] std::shared_ptr<RecordingSelectionOptions> recordingOptions() const override {
        return options;
    }
    [[nodiscard]] SelectionLegendTimer& legendTimer() override { return timer; }
    [[nodiscard]] CaptureCameraCursor& cameraCursor() override { return camera; }
    [[nodiscard]] SelectionLegendTimer::Instant now() const override { return clock; }
    [[nodiscard]] QList<SelectionSurface*> surfaces() const override {
        QList<SelectionSurface*> list;
        for (const auto& panel : panels) {
            // A destroyed panel gives a null entry here; it is not dropped from the list.
            list << panel.data();
        }
        return list;
    }
    [[nodiscard]] QImage frozenFrame(const SelectionSurface&) const override { return frame; }

    void finish(std::optional<CaptureTarget> target) override { finished.push_back(target); }
    // Records the mode; `area` leaves the preparing state, `screen` finishes with the display.
    std::optional<CaptureTarget> continueRecording(RecordingCaptureMode mode,
                                                   const SelectionSurface& surface) override {
        // Outside the preparing state nothing is recorded and no target is returned.
        if (!preparingRecording) {
            return std::nullopt;
        }
        continued.push_back(mode);
        preparingRecording = false;
        // Area mode leaves the preparing state without finishing, so the test can go on to draw an
        // area.
        if (mode == RecordingCaptureMode::area) {
            return std::nullopt;
        }
        std::optional<CaptureTarget> target;
        // A surface without a display id finishes with no target, which appears as an empty entry
        // in finished.
        if (surface.displayId()) {
            target = CaptureTarget::display(*surface.displayId());
        }
        finish(target);
        return target;
    }
    void spaceKey(bool pressed) override {
        spaceKeys.push_back(pressed);
        // While a recording is being prepared, Space is only recorded.
        if (preparingRecording) {
            return;
        }
        for (const auto& panel : panels) {
            // The first live panel with a drag gets both the press and the release as setMoving,
            // and the mode stays as it is.
            if (panel && panel->hasDrag()) {
                panel->setMoving(pressed);
                return;
            }
        }
        // Only a press toggles the mode; the legend is shown at the current clock and the panels
        // are redrawn.
        if (pressed && windowsPermitted) {
            windowMode = !windowMode;
            timer.show(clock);
            refresh();
        }
    }
    void refresh() override {
        // Calls from spaceKey are counted here too.
        ++refreshes;
        for (const auto& panel : panels) {
            if (panel) {
                panel->updateAdornments();
            }
        }
    }
    void stopLegendTimer() override {
        ++legendStops;
        timer.hide();
    }
};

} // namespace vimble
