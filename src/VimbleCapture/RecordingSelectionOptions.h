#pragma once

#include "Platform/Async/ObservableValue.h"
#include "VimbleCapture/RecordingCaptureMode.h"

#include <QObject>
#include <QString>

#include <functional>

namespace vimble {

// The choices of one recording action: what to record, the microphone, clicks and countdown.
// Built by the capture session from the preferences, shared by the picker and the options bar,
// and read back into the preferences once a target is chosen. Values are kept as given: the
// preferences validate what they store. Each change signal is sent only on a real change. Main
// thread only.
class RecordingSelectionOptions : public QObject {
    Q_OBJECT
public:
    RecordingSelectionOptions(bool microphone, bool showClicks, qint64 countdown,
                              QString selectedMicrophoneID, RecordingCaptureMode captureMode,
                              QObject* parent = nullptr);

    [[nodiscard]] bool microphone() const { return m_microphone.get(); }
    [[nodiscard]] bool showClicks() const { return m_showClicks.get(); }
    // Seconds before the recording starts; the bar offers 0, 3, 5 and 10.
    [[nodiscard]] qint64 countdown() const { return m_countdown.get(); }
    // The input device's id; empty for the system's default input.
    [[nodiscard]] const QString& selectedMicrophoneID() const {
        return m_selectedMicrophoneID.get();
    }
    [[nodiscard]] RecordingCaptureMode captureMode() const { return m_captureMode.get(); }

    void setMicrophone(bool microphone);
    void setShowClicks(bool showClicks);
    void setCountdown(qint64 countdown);
    void setSelectedMicrophoneID(const QString& id);
    void setCaptureMode(RecordingCaptureMode mode);

    // Installed by the picker while its recording selection runs: it decides whether the
    // microphone may be switched on. Not observed.
    [[nodiscard]] const std::function<void()>& onMicrophoneEnable() const {
        return m_onMicrophoneEnable;
    }
    void setOnMicrophoneEnable(std::function<void()> hook) {
        m_onMicrophoneEnable = std::move(hook);
    }

    // The user asks for the microphone on or off. Switching on goes through the hook when one is
    // installed, which leaves `microphone` to it; otherwise the value is set directly.
    void requestMicrophone(bool on);

signals:
    void microphoneChanged(bool microphone);
    void showClicksChanged(bool showClicks);
    void countdownChanged(qint64 countdown);
    void selectedMicrophoneIDChanged(const QString& id);
    void captureModeChanged(vimble::RecordingCaptureMode mode);

private:
    ObservableValue<bool> m_microphone;
    ObservableValue<bool> m_showClicks;
    ObservableValue<qint64> m_countdown;
    ObservableValue<QString> m_selectedMicrophoneID;
    ObservableValue<RecordingCaptureMode> m_captureMode;
    std::function<void()> m_onMicrophoneEnable;
};

} // namespace vimble
