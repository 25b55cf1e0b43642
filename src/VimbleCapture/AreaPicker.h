#pragma once

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/Executor.h"
#include "Platform/Async/OneShot.h"
#include "Platform/Async/TaskHandle.h"
#include "VimbleCapture/AreaSelecting.h"
#include "VimbleCapture/CaptureCameraCursor.h"
#include "VimbleCapture/SelectionPicking.h"

#include <QHash>

#include <functional>
#include <memory>

namespace vimble {

class CaptureService;
class HotKeyDispatching;
class MicrophoneAccessProviding;
class SelectionDesktop;
class SelectionKeys;
class SelectionPanel;

// The area and window selection: freezes every screen under an overlay panel per screen, lets the
// user drag an area or click a window (Space switches), and hands back the target. It takes the
// keyboard and the pointer unless another program shows a notification, in which case Escape and
// Space become temporary hot keys; either way Escape always has a way to reach it. The window that
// had the focus gets it back afterwards. Main thread only.
class AreaPicker : public SelectionPicking, public AreaSelecting {
    Q_OBJECT
public:
    static constexpr int activationRounds = 20;
    static constexpr std::chrono::milliseconds activationPause{25};
    static constexpr std::chrono::milliseconds restoreWait{500};
    static constexpr std::chrono::milliseconds restorePoll{10};
    static constexpr std::chrono::milliseconds restoreSettle{50};
    // A notification of another program at least this tall keeps the selection from taking
    // the input.
    static constexpr double notificationHeight = 60;
    static constexpr int notificationLayer = 25;

    // `capture`: its prepared frames are painted under the overlay when it is prepared.
    AreaPicker(SelectionDesktop& desktop, HotKeyDispatching& hotKeys,
               CaptureService* capture = nullptr, ContinuousClock& clock = systemContinuousClock(),
               Executor& executor = mainExecutor(), QObject* parent = nullptr);
    ~AreaPicker() override;

    // What a recording selection asks about the microphone, and how it tells the user that
    // access was refused. Unset, the microphone counts as allowed and nothing is opened.
    struct MicrophoneGate {
        MicrophoneAccessProviding* access = nullptr;
        std::function<void()> openSettings;
        // The notice shown for a refused microphone; the capture notice unless set.
        std::function<void(const QString& message)> notify;
    };
    void setMicrophoneGate(MicrophoneGate gate);

    QCoro::Task<std::optional<CaptureTarget>> choose(bool window, bool permitsWindows,
                                                     CancellationToken token = {}) override;
    QCoro::Task<RecordingSelectionOutcome>
    chooseRecording(std::shared_ptr<RecordingSelectionOptions> options,
                    CancellationToken token = {}) override;
    void cancel() override;
    void dismiss() override;
    // Resumes once the camera cursor's background rendering has ended: for the end of a run.
    [[nodiscard]] QCoro::Task<> stop() const { return m_cameraCursor.finished(); }

    [[nodiscard]] bool isOpen() const { return m_completion.has_value(); }
    [[nodiscard]] const QList<CaptureWindow>& windows() const { return m_windows; }
    [[nodiscard]] QList<SelectionPanel*> panels() const { return m_panels; }
    [[nodiscard]] const SelectionKeys* keys() const { return m_keys.get(); }
    [[nodiscard]] bool holdsKeyboard() const { return m_holdsKeyboard; }
    // Whether the selection was opened without taking the input (a notification was up).
    [[nodiscard]] bool isActivating() const { return m_activating; }

    // SelectionPicking
    [[nodiscard]] bool isWindowMode() const override { return m_windowMode; }
    [[nodiscard]] std::optional<CaptureWindow> hoveredWindow() const override { return m_hovered; }
    [[nodiscard]] bool permitsWindows() const override { return m_permitsWindows; }
    [[nodiscard]] bool isPreparingRecording() const override { return m_preparingRecording; }
    [[nodiscard]] std::shared_ptr<RecordingSelectionOptions> recordingOptions() const override {
        return m_recordingOptions;
    }
    [[nodiscard]] bool holdsPointer() const override { return m_holdsPointer; }
    [[nodiscard]] SelectionLegendTimer& legendTimer() override { return m_legendTimer; }
    [[nodiscard]] CaptureCameraCursor& cameraCursor() override { return m_cameraCursor; }
    [[nodiscard]] SelectionLegendTimer::Instant now() const override;
    [[nodiscard]] QList<SelectionSurface*> surfaces() const override;
    [[nodiscard]] QImage frozenFrame(const SelectionSurface& surface) const override;
    void finish(std::optional<CaptureTarget> target) override;
    std::optional<CaptureTarget> continueRecording(RecordingCaptureMode mode,
                                                   const SelectionSurface& surface) override;
    void spaceKey(bool pressed) override;
    void refresh() override;
    void stopLegendTimer() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The panels are up and the input is settled: grabs held (or given up for the pointer), or
    // the hot keys registered.
    void ready();

private:
    QCoro::Task<std::optional<CaptureTarget>>
    open(bool window, bool permitsWindows, std::shared_ptr<RecordingSelectionOptions> options,
         CancellationToken token);
    void presentPanels(bool window);
    [[nodiscard]] std::unique_ptr<SelectionKeys> makeKeys(bool includesSpace);
    // The options bar switched the microphone on: may it be?
    void microphoneEnabled(const std::shared_ptr<RecordingSelectionOptions>& options);
    void reportMicrophoneDenied();
    // A pop-up list took the grabs and let them go when it closed: take them again.
    void retakeInput();
    void startInputTask();
    // One round of grabs; true when nothing more is to be tried.
    bool takeInput(bool pointerRound);
    void showLegend();
    void expireLegend();
    QCoro::Task<> restorePreviousApp(bool hadResult, CancellationToken token);

    SelectionDesktop& m_desktop;
    HotKeyDispatching& m_hotKeys;
    CaptureService* m_capture;
    ContinuousClock& m_clock;
    Executor& m_executor;
    // Rendered in the background from the picker's making on, so it is ready when first shown.
    CaptureCameraCursor m_cameraCursor;

    QList<SelectionPanel*> m_panels;
    std::optional<OneShot<std::optional<CaptureTarget>>> m_completion;
    std::optional<std::uint32_t> m_previousWindow;
    QList<CaptureWindow> m_windows;
    std::unique_ptr<SelectionKeys> m_keys;
    TaskHandle<> m_activation;
    bool m_windowMode = false;
    std::optional<CaptureWindow> m_hovered;
    bool m_permitsWindows = true;
    SelectionLegendTimer m_legendTimer;
    TaskHandle<> m_legendExpiry;
    std::shared_ptr<RecordingSelectionOptions> m_recordingOptions;
    bool m_preparingRecording = false;
    bool m_recordingPermissionNeeded = false;
    MicrophoneGate m_microphoneGate;

    QHash<std::uint32_t, QImage> m_frames;
    SelectionPanel* m_keyPanel = nullptr;
    bool m_activating = false;
    bool m_wantsPointer = false;
    bool m_wantsKeyboard = false;
    bool m_holdsPointer = false;
    bool m_holdsKeyboard = false;
};

} // namespace vimble
