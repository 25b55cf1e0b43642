/*
 * Runs one on-screen selection at a time over every usable screen. open() records the mode,
 * freezes each screen's picture, shows a SelectionPanel per screen, takes the pointer and keyboard
 * in a background task, and waits on a OneShot that finish() fills. choose() and chooseRecording()
 * are the entry points. chooseRecording() first checks microphone authorization and gives the key
 * panel a recording bar, whose choice continues through continueRecording(). Cancellation, the
 * destructor, Escape and the microphone checks all end the selection through finish(), and a
 * delivered result is followed by restorePreviousApp.
 */
#include "VimbleCapture/AreaPicker.h"

#include "VimbleCapture/CaptureCameraCursor.h"
#include "VimbleCapture/CaptureService.h"
#include "VimbleCapture/RecordingSelectionOptions.h"
#include "VimbleCapture/SelectionDesktop.h"
#include "VimbleCapture/SelectionKeys.h"
#include "VimbleCapture/SelectionPanel.h"
#include "VimbleCapture/SelectionSurface.h"
#include "VimblePlatform/CaptureNotice.h"
#include "VimblePlatform/MicrophoneAccessProviding.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace vimble {

using namespace std::chrono_literals;

AreaPicker::AreaPicker(SelectionDesktop& desktop, HotKeyDispatching& hotKeys,
                       CaptureService* capture, ContinuousClock& clock, Executor& executor,
                       QObject* parent)
    : SelectionPicking(parent)
    , m_desktop(desktop)
    , m_hotKeys(hotKeys)
    , m_capture(capture)
    , m_clock(clock)
    , m_executor(executor) {
    m_cameraCursor.prepare();
}

AreaPicker::~AreaPicker() {
    // Ends any open selection, so a caller still waiting receives none instead of waiting on a
    // picker that is gone.
    finish(std::nullopt);
}

void AreaPicker::setMicrophoneGate(MicrophoneGate gate) {
    m_microphoneGate = std::move(gate);
}

QCoro::Task<std::optional<CaptureTarget>> AreaPicker::choose(bool window, bool permitsWindows,
                                                             CancellationToken token) {
    // A plain selection: with no recording options, open() does not treat it as recording
    // preparation.
    return open(window, permitsWindows, nullptr, std::move(token));
}

QCoro::Task<RecordingSelectionOutcome>
AreaPicker::chooseRecording(std::shared_ptr<RecordingSelectionOptions> options,
                            CancellationToken token) {
    // If a selection is already open, the token is cancelled or the options are missing, the
    // result is cancelled at once, before any microphone check.
    if (m_completion || token.isCancelled() || !options) {
        co_return RecordingSelectionOutcome::cancelled();
    }
    if (options->microphone()) {
        // Without an access provider, the microphone counts as authorized.
        const MicrophoneAuthorization status = m_microphoneGate.access != nullptr
                                                   ? m_microphoneGate.access->status()
                                                   : MicrophoneAuthorization::authorized;
        switch (status) {
        case MicrophoneAuthorization::denied:
        case MicrophoneAuthorization::restricted:
            // Denied or restricted: the microphone is turned off in the options, the user is told
            // and sent toward settings, and no panels open.
            options->setMicrophone(false);
            reportMicrophoneDenied();
            co_return RecordingSelectionOutcome::cancelled();
        case MicrophoneAuthorization::notDetermined:
            // An undetermined permission is returned for the caller to request, and no panels
            // open.
            co_return RecordingSelectionOutcome::needsMicrophonePermission();
        case MicrophoneAuthorization::authorized:
            break;
        }
    }
    // Reset here; microphoneEnabled sets it when the user turns the microphone on in the open bar
    // while the permission is still undetermined.
    m_recordingPermissionNeeded = false;
    // The callback holds only weak references, so it keeps neither the picker nor the options
    // alive, and it does nothing once either is gone.
    options->setOnMicrophoneEnable(
        [self = QPointer<AreaPicker>(this),
         weakOptions = std::weak_ptr<RecordingSelectionOptions>(options)] {
            const auto held = weakOptions.lock();
            if (self && held) {
                self->microphoneEnabled(held);
            }
        });
    const QPointer<AreaPicker> self(this);
    const std::optional<CaptureTarget> target = co_await open(false, false, options, token);
    // Cleared once the selection has ended, so later microphone toggles no longer reach this
    // picker.
    options->setOnMicrophoneEnable({});
    // Cancellation wins over a chosen target and over a pending permission request.
    if (token.isCancelled()) {
        co_return RecordingSelectionOutcome::cancelled();
    }
    // self is checked because the picker may have been destroyed while open() waited; reading the
    // member would then touch a dead object.
    if (self && m_recordingPermissionNeeded) {
        co_return RecordingSelectionOutcome::needsMicrophonePermission();
    }
    if (target) {
        co_return RecordingSelectionOutcome::chosen(*target);
    }
    co_return RecordingSelectionOutcome::cancelled();
}

// Makes the same check as chooseRecording, but at the moment the user turns the microphone on in
// the open bar. Denied or restricted ends the selection with none and reports the denial.
// Undetermined ends it and sets m_recordingPermissionNeeded, so chooseRecording returns
// needsMicrophonePermission. Authorized only turns the microphone on.
void AreaPicker::microphoneEnabled(const std::shared_ptr<RecordingSelectionOptions>& options) {
    const MicrophoneAuthorization status = m_microphoneGate.access != nullptr
                                               ? m_microphoneGate.access->status()
                                               : MicrophoneAuthorization::authorized;
    switch (status) {
    case MicrophoneAuthorization::denied:
    case MicrophoneAuthorization::restricted:
        options->setMicrophone(false);
        // finish runs before the report, so the overlay is already closed when the notice shows
        // and the settings open.
        finish(std::nullopt);
        reportMicrophoneDenied();
        return;
    case MicrophoneAuthorization::notDetermined:
        m_recordingPermissionNeeded = true;
        finish(std::nullopt);
        return;
    case MicrophoneAuthorization::authorized:
        options->setMicrophone(true);
        return;
    }
    // Reached only for a status outside the enum's named values.
    finish(std::nullopt);
}

// An injected notify or openSettings replaces the default. Without openSettings, the access
// provider opens its own settings; without either, nothing opens.
void AreaPicker::reportMicrophoneDenied() {
    const QString message = tr("Allow Microphone access in Settings to record your voice.");
    if (m_microphoneGate.notify) {
        m_microphoneGate.notify(message);
    } else {
        CaptureNotice::show(message);
    }
    if (m_microphoneGate.openSettings) {
        m_microphoneGate.openSettings();
    } else if (m_microphoneGate.access != nullptr) {
        m_microphoneGate.access->openSettings();
    }
}

QCoro::Task<std::optional<CaptureTarget>>
AreaPicker::open(bool window, bool permitsWindows,
                 std::shared_ptr<RecordingSelectionOptions> options, CancellationToken token) {
    // Only one selection runs at a time: a call made while m_completion is set gets none at once
    // and leaves the open selection untouched.
    if (m_completion) {
        co_return std::nullopt;
    }
    m_permitsWindows = permitsWindows;
    // Options mark recording preparation: the keys are made without Space, and the legend waits
    // until continueRecording.
    m_preparingRecording = options != nullptr;
    m_recordingOptions = std::move(options);
    const QPointer<AreaPicker> self(this);
    std::optional<CaptureTarget> result;
    if (!token.isCancelled()) {
        // m_completion holds the OneShot, so finish() can deliver the target whichever path ends
        // the selection.
        const OneShot<std::optional<CaptureTarget>> completion(m_executor);
        m_completion = completion;
        // Cancellation may come from any thread; the selection ends on ours.
        const CancellationRegistration onCancel =
            token.onCancel([self = QPointer<AreaPicker>(this), &executor = m_executor] {
                executor.post([self] {
                    if (self) {
                        self->finish(std::nullopt);
                    }
                });
            });
        // Pop-up lists of the options bar take the grabs while they are open.
        qApp->installEventFilter(this);
        // presentPanels may call finish() at once when no screen gets a panel.
        presentPanels(window);
        result = co_await completion.wait();
    }
    // The picker may have gone while the caller waited; its end delivered none.
    if (!self) {
        co_return result;
    }
    // Reactivation runs only for a live picker, after finish() has removed the panels.
    co_await restorePreviousApp(result.has_value(), token);
    co_return result;
}

void AreaPicker::cancel() {
    finish(std::nullopt);
}

void AreaPicker::dismiss() {
    finish(std::nullopt);
}

void AreaPicker::presentPanels(bool window) {
    // Windows of this process, and windows that are not selectable, are dropped; m_windows is what
    // window mode hovers over.
    const QList<CaptureWindow> all = m_desktop.windows();
    const std::int32_t ownProcess = m_desktop.processId();
    m_windows.clear();
    std::copy_if(all.begin(), all.end(), std::back_inserter(m_windows),
                 [ownProcess](const CaptureWindow& w) { return w.isSelectable(ownProcess); });
    m_windowMode = window;

    // A notification of another program stays usable: the selection then leaves the input
    // where it is and listens through hot keys.
    const bool notificationUp = std::any_of(all.begin(), all.end(), [ownProcess](const auto& w) {
        // A window counts as a notification when another process owns it, it sits on
        // notificationLayer, it is visible (alpha above 0) and it is at least notificationHeight
        // tall.
        return w.owner != ownProcess && w.layer == notificationLayer && w.alpha > 0 &&
               w.frame.height() >= notificationHeight;
    });
    // Without a notification the overlay takes focus and remembers the active window, so
    // restorePreviousApp can give it back afterwards.
    m_activating = !notificationUp;
    m_previousWindow = m_activating ? m_desktop.activeWindow() : std::nullopt;

    QList<SelectionScreen> screens = m_desktop.screens();
    // Screens with no display id or no QScreen are dropped, since later code dereferences both.
    screens.removeIf([](const SelectionScreen& s) { return !s.displayId || s.screen == nullptr; });

    // Frozen before anything of ours maps.
    m_frames.clear();
    for (const SelectionScreen& screen : screens) {
        QImage frame;
        // The prepared capture service's frozen frame is preferred; a null frame falls back to
        // grabbing the screen directly.
        if (m_capture != nullptr && m_capture->isPrepared()) {
            frame = m_capture->frozenFrame(*screen.displayId);
        }
        if (frame.isNull()) {
            frame = m_desktop.grabScreen(screen);
        }
        m_frames.insert(*screen.displayId, frame);
    }

    const QPointF mouse = m_desktop.pointer();
    m_keyPanel = nullptr;
    for (const SelectionScreen& screen : screens) {
        auto* panel = new SelectionPanel(screen.screen, *screen.displayId, this);
        m_panels.append(panel);
        panel->show();
        panel->raise();
        // The key panel is the first panel whose screen contains the pointer, otherwise the first
        // panel. It receives the grabs and the recording bar.
        if (m_keyPanel == nullptr && QRectF(screen.screen->geometry()).contains(mouse)) {
            m_keyPanel = panel;
        }
    }
    if (m_keyPanel == nullptr && !m_panels.isEmpty()) {
        m_keyPanel = m_panels.first();
    }
    if (m_recordingOptions && m_keyPanel != nullptr) {
        m_keyPanel->surface()->showRecordingBar(m_recordingOptions);
    }

    m_holdsPointer = false;
    m_holdsKeyboard = false;
    // When activating, both grabs are wanted and no hot keys are made. Otherwise Escape, plus
    // Space outside recording preparation, arrive as hot keys and the pointer stays free.
    if (m_activating) {
        m_wantsPointer = true;
        m_wantsKeyboard = true;
    } else {
        m_keys = makeKeys(!m_preparingRecording);
        m_wantsPointer = false;
        // Without Escape the overlay could only be left by capturing: take the keyboard.
        m_wantsKeyboard = !m_keys->hasEscape();
    }

    // During recording preparation, the legend waits until continueRecording moves past the bar.
    if (!m_preparingRecording) {
        showLegend();
    }
    refresh();
    // With no usable screen, the selection ends at once with none.
    if (m_panels.isEmpty()) {
        finish(std::nullopt);
        return;
    }
    // ready is emitted here only when no grab is wanted; otherwise the input task emits it.
    if (m_wantsPointer || m_wantsKeyboard) {
        startInputTask();
    } else {
        emit ready();
    }
}

// Escape ends the selection with none and Space goes to spaceKey. Both callbacks check self,
// because the keys may fire after the picker has gone.
std::unique_ptr<SelectionKeys> AreaPicker::makeKeys(bool includesSpace) {
    const QPointer<AreaPicker> self(this);
    return std::make_unique<SelectionKeys>(
        m_hotKeys,
        [self] {
            if (self) {
                self->finish(std::nullopt);
            }
        },
        [self](bool pressed) {
            if (self) {
                self->spaceKey(pressed);
            }
        },
        includesSpace);
}

// Acts only once, during recording preparation. Screen mode finishes at once with the surface's
// display, or with none if the surface has no id. Area mode hides every bar, remakes the keys with
// Space, moves focus and the key panel to the chosen surface and shows the legend. It returns none
// so the selection carries on.
std::optional<CaptureTarget> AreaPicker::continueRecording(RecordingCaptureMode mode,
                                                           const SelectionSurface& surface) {
    if (!m_preparingRecording || !m_recordingOptions) {
        return std::nullopt;
    }
    m_preparingRecording = false;
    if (mode == RecordingCaptureMode::screen) {
        std::optional<CaptureTarget> target;
        if (surface.displayId()) {
            target = CaptureTarget::display(*surface.displayId());
        }
        finish(target);
        return target;
    }
    for (SelectionSurface* each : surfaces()) {
        each->hideRecordingBar();
    }
    if (m_keys) {
        // The old keys go first: registering Escape again before they let go would be refused,
        // and their end would then take the new registration with them.
        m_keys.reset();
        m_keys = makeKeys(true);
    }
    // Falls back to the first panel when the surface belongs to none of them; if several match,
    // the last one wins.
    SelectionPanel* keyPanel = m_panels.isEmpty() ? nullptr : m_panels.first();
    for (SelectionPanel* panel : m_panels) {
        if (panel->surface() == &surface) {
            keyPanel = panel;
        }
    }
    if (keyPanel != nullptr) {
        keyPanel->surface()->setFocus();
        // The grabs follow the key panel, so moving the key panel retakes them.
        if (keyPanel != m_keyPanel) {
            m_keyPanel = keyPanel;
            retakeInput();
        }
    }
    showLegend();
    refresh();
    return std::nullopt;
}

// Watches every object in the application while installed. Only the hide of a pop-up window while
// the selection is open triggers a retake, and every event still goes on to the base filter.
bool AreaPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && isOpen()) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->isWindow() && widget->windowType() == Qt::Popup) {
            // After the toolkit has let go of the pointer and the keyboard for the pop-up.
            m_executor.post([self = QPointer<AreaPicker>(this)] {
                if (self) {
                    self->retakeInput();
                }
            });
        }
    }
    return SelectionPicking::eventFilter(watched, event);
}

// Skipped while the selection is closed, while another pop-up holds the grabs, or when no grab is
// wanted. Otherwise the old input task is cancelled and the grabs released before a fresh task
// starts, so two tasks never grab at once.
void AreaPicker::retakeInput() {
    if (!isOpen() || QApplication::activePopupWidget() != nullptr ||
        (!m_wantsPointer && !m_wantsKeyboard)) {
        return;
    }
    m_activation.cancel();
    m_desktop.releaseInput();
    m_holdsPointer = false;
    m_holdsKeyboard = false;
    startInputTask();
}

// Returns whether the input is settled. With no key panel there is nothing to grab, so it counts
// as done. After the last pointer round the pointer is no longer tried and counts as settled,
// leaving only the keyboard to decide.
bool AreaPicker::takeInput(bool pointerRound) {
    if (m_keyPanel == nullptr) {
        return true;
    }
    if (m_wantsPointer && !m_holdsPointer && pointerRound) {
        m_holdsPointer = m_desktop.grabPointer(m_keyPanel);
    }
    if (m_wantsKeyboard && !m_holdsKeyboard) {
        m_holdsKeyboard = m_desktop.grabKeyboard(m_keyPanel);
    }
    const bool pointerSettled = !m_wantsPointer || m_holdsPointer || !pointerRound;
    const bool keyboardSettled = !m_wantsKeyboard || m_holdsKeyboard;
    return pointerSettled && keyboardSettled;
}

void AreaPicker::startInputTask() {
    // The pointer is tried for a bounded time, then the surfaces draw it themselves; the keyboard
    // is tried until it is free, since Escape must reach the overlay.
    auto body = [self = QPointer<AreaPicker>(this),
                 &clock = m_clock](CancellationToken token) -> QCoro::Task<> {
        bool pointerSettled = false;
        // Each round first checks that the picker is alive and open and that the token is live,
        // then grabs. refresh() runs once, in the round where the pointer becomes settled, so the
        // surfaces redraw for its final state.
        for (int round = 1;; ++round) {
            if (!self || !self->isOpen() || token.isCancelled()) {
                co_return;
            }
            const bool pointerRound = round <= activationRounds;
            const bool done = self->takeInput(pointerRound);
            const bool pointerDone =
                !self->m_wantsPointer || self->m_holdsPointer || round >= activationRounds;
            if (pointerDone && !pointerSettled) {
                pointerSettled = true;
                self->refresh();
            }
            // ready is emitted only once, when the task ends because both inputs are settled.
            if (done || (pointerDone && (!self->m_wantsKeyboard || self->m_holdsKeyboard))) {
                emit self->ready();
                co_return;
            }
            co_await clock.sleep(activationPause, token);
        }
    };
    // m_activation keeps the handle, so retakeInput and finish can cancel the task.
    m_activation = startTask(std::move(body), m_executor);
}

void AreaPicker::finish(std::optional<CaptureTarget> target) {
    // m_completion is taken first, so a second call tears down an already empty state and delivers
    // nothing. Delivery comes last, after the grabs, keys, timers and panels are gone, so the
    // caller resumes with the overlay closed.
    auto completion = std::exchange(m_completion, std::nullopt);
    qApp->removeEventFilter(this);
    m_activation.cancel();
    m_activation = {};
    stopLegendTimer();
    m_keys.reset();
    m_desktop.releaseInput();
    m_holdsPointer = false;
    m_holdsKeyboard = false;
    m_wantsPointer = false;
    m_wantsKeyboard = false;
    // Closed now, deleted later: finish may run inside one of the surface's own events.
    for (SelectionPanel* panel : std::exchange(m_panels, {})) {
        panel->hide();
        panel->deleteLater();
    }
    m_keyPanel = nullptr;
    m_windows.clear();
    m_hovered.reset();
    m_recordingOptions.reset();
    m_preparingRecording = false;
    m_frames.clear();
    if (completion) {
        completion->deliver(target);
    }
}

void AreaPicker::spaceKey(bool pressed) {
    // Ignored while the recording bar is up. During a drag, pressing and releasing Space moves the
    // selection; otherwise a press toggles window mode when windows are permitted, and a release
    // does nothing.
    if (m_preparingRecording) {
        return;
    }
    for (SelectionSurface* surface : surfaces()) {
        if (surface->hasDrag()) {
            surface->setMoving(pressed);
            return;
        }
    }
    if (!pressed || !m_permitsWindows || !isOpen()) {
        return;
    }
    m_windowMode = !m_windowMode;
    showLegend();
    refresh();
}

void AreaPicker::refresh() {
    // Only window mode has a hovered window: the topmost selectable window under the pointer.
    m_hovered =
        m_windowMode ? CaptureWindow::topmost(m_windows, m_desktop.pointer()) : std::nullopt;
    for (SelectionSurface* surface : surfaces()) {
        surface->setCursor(surface->currentCursor());
        surface->updateAdornments();
        surface->update();
    }
}

SelectionLegendTimer::Instant AreaPicker::now() const {
    // The clock's time since its epoch, the form in which the legend timer stores instants.
    return m_clock.now().time_since_epoch();
}

QList<SelectionSurface*> AreaPicker::surfaces() const {
    QList<SelectionSurface*> list;
    for (SelectionPanel* panel : m_panels) {
        list << panel->surface();
    }
    return list;
}

QImage AreaPicker::frozenFrame(const SelectionSurface& surface) const {
    // A surface without a display id, or one with no stored frame, gets a null image.
    return surface.displayId() ? m_frames.value(*surface.displayId()) : QImage();
}

void AreaPicker::showLegend() {
    // show() sets the hide time. A new expiry task starts only when the previous one has finished,
    // because a running task rereads hidesAt and sleeps again.
    m_legendTimer.show(now());
    if (m_legendExpiry.isFinished()) {
        expireLegend();
    }
}

void AreaPicker::stopLegendTimer() {
    m_legendTimer.hide();
    m_legendExpiry.cancel();
    m_legendExpiry = {};
}

// Sleeps until hidesAt, and loops while a later show has pushed hidesAt forward. Once the time has
// passed for good, it clears the handle and fades the legend on every surface. A missing hide time
// at the start, a gone picker or a cancelled token ends the task without fading.
void AreaPicker::expireLegend() {
    auto body = [self = QPointer<AreaPicker>(this),
                 &clock = m_clock](CancellationToken token) -> QCoro::Task<> {
        for (;;) {
            if (!self || !self->m_legendTimer.hidesAt) {
                co_return;
            }
            const auto hidesAt = ContinuousInstant(*self->m_legendTimer.hidesAt);
            co_await clock.sleepUntil(hidesAt, token);
            if (!self || token.isCancelled()) {
                co_return;
            }
            // Pushed back by a later mode switch: sleep again.
            const auto& later = self->m_legendTimer.hidesAt;
            if (!later || ContinuousInstant(*later) <= clock.now()) {
                break;
            }
        }
        self->m_legendExpiry = {};
        for (SelectionSurface* surface : self->surfaces()) {
            surface->fadeLegend();
        }
    };
    m_legendExpiry = startTask(std::move(body), m_executor);
}

QCoro::Task<> AreaPicker::restorePreviousApp(bool hadResult, CancellationToken token) {
    // Acts only when a window was recorded and it is not one of ours, and reactivates it if it no
    // longer has focus. Without a result it returns at once; with one, it polls until that window
    // is active or restoreWait passes, then waits restoreSettle more.
    if (!m_previousWindow || m_desktop.isOwnWindow(*m_previousWindow)) {
        co_return;
    }
    // Cleared, so a second call does nothing.
    const std::uint32_t previous = *std::exchange(m_previousWindow, std::nullopt);
    if (m_desktop.activeWindow() != previous) {
        m_desktop.activate(previous);
    }
    if (!hadResult) {
        co_return;
    }
    // The capture that follows must not see the overlay's focus change half done.
    const QPointer<AreaPicker> self(this);
    // Locals keep the clock and the desktop reachable after self may have gone; polling stops as
    // soon as self is null.
    ContinuousClock& clock = m_clock;
    SelectionDesktop& desktop = m_desktop;
    const ContinuousInstant deadline = clock.now() + restoreWait;
    // A cancellation during either wait ends the restore quietly, and open() still returns the
    // selection's result.
    try {
        while (self && desktop.activeWindow() != previous && clock.now() < deadline) {
            co_await clock.sleep(restorePoll, token);
        }
        co_await clock.sleep(restoreSettle, token);
    } catch (const CancellationError&) {
    }
}

} // namespace vimble
