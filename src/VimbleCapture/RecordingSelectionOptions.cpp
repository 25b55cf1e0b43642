/*
 * Holds the choices of one recording action. Each setter hands the new value, this object and the
 * matching change signal to the field's ObservableValue, so the setters differ only in field and
 * signal. requestMicrophone is the user's path to the microphone and sends a switch-on through the
 * installed hook.
 */
#include "VimbleCapture/RecordingSelectionOptions.h"

namespace vimble {

RecordingSelectionOptions::RecordingSelectionOptions(bool microphone, bool showClicks,
                                                     qint64 countdown, QString selectedMicrophoneID,
                                                     RecordingCaptureMode captureMode,
                                                     QObject* parent)
    : QObject(parent)
    , m_microphone(microphone)
    , m_showClicks(showClicks)
    , m_countdown(countdown)
    , m_selectedMicrophoneID(std::move(selectedMicrophoneID))
    , m_captureMode(captureMode) {}

void RecordingSelectionOptions::setMicrophone(bool microphone) {
    m_microphone.set(microphone, this, &RecordingSelectionOptions::microphoneChanged);
}

void RecordingSelectionOptions::setShowClicks(bool showClicks) {
    m_showClicks.set(showClicks, this, &RecordingSelectionOptions::showClicksChanged);
}

void RecordingSelectionOptions::setCountdown(qint64 countdown) {
    m_countdown.set(countdown, this, &RecordingSelectionOptions::countdownChanged);
}

void RecordingSelectionOptions::setSelectedMicrophoneID(const QString& id) {
    m_selectedMicrophoneID.set(id, this, &RecordingSelectionOptions::selectedMicrophoneIDChanged);
}

void RecordingSelectionOptions::setCaptureMode(RecordingCaptureMode mode) {
    m_captureMode.set(mode, this, &RecordingSelectionOptions::captureModeChanged);
}

// Only switching on consults the hook; switching off, or switching on with no hook, goes straight
// to setMicrophone. After the hook runs the value is left alone, so it changes only if the hook
// sets it.
void RecordingSelectionOptions::requestMicrophone(bool on) {
    if (on && m_onMicrophoneEnable) {
        // Copied: the hook may end the selection, which removes it.
        const std::function<void()> hook = m_onMicrophoneEnable;
        hook();
        return;
    }
    setMicrophone(on);
}

} // namespace vimble
