#pragma once

#include "VimbleRecording/RecordingControlling.h"

#include <vector>

namespace vimble {

// A recorder for tests and previews that records nothing: start, pause, resume and stop move the
// machine at once, as a recording that never fails would; the test steers the rest.
class FakeRecordingController final : public RecordingControlling {
    Q_OBJECT
public:
    struct StartCall {
        std::uint32_t displayId = 0;
        std::optional<QRectF> area;
        bool microphone = false;
        int countdownSeconds = 0;
        QUrl saveFolder;
        bool operator==(const StartCall&) const = default;
    };

    using RecordingControlling::RecordingControlling;

    // Scripted outcomes: a start that fails with this (reported as the controller reports it),
    // and the movie that stop delivers (none: stop finishes without one).
    std::optional<RecordingFault> startFault;
    std::optional<QUrl> movie;

    std::vector<StartCall> starts;
    int pauses = 0;
    int resumes = 0;
    int stops = 0;
    QList<QUrl> adoptedFolders; // the folders given to adoptLeftoverWorkspaces

    // A start with a countdown stays in countingDown until this.
    void finishCountdown();
    // Fails the running recording as the controller would.
    void fail(const RecordingFault& fault);
    void setElapsed(ContinuousDuration elapsed);
    void addRecoveryFolder(const QUrl& folder);
    // Any sentence, as the controller would keep it after a failure.
    void setErrorMessage(std::optional<QString> message);
    // Hands the machine an event of the current session, as the controller would.
    bool apply(RecordingEvent event);

    RecordingMachine machine() const override { return m_machine; }
    ContinuousDuration elapsed() const override { return m_elapsed; }
    std::optional<QString> errorMessage() const override { return m_errorMessage; }
    QList<QUrl> recoveryFolders() const override { return m_recoveryFolders; }
    std::optional<QString> selectedMicrophoneID() const override { return m_microphone; }
    void setSelectedMicrophoneID(std::optional<QString> id) override;
    bool showClicks() const override { return m_showClicks; }
    void setShowClicks(bool show) override;
    FinishedCallback onFinished() const override { return m_onFinished; }
    void setOnFinished(FinishedCallback callback) override;
    FailureCallback onFailure() const override { return m_onFailure; }
    void setOnFailure(FailureCallback callback) override;

    QCoro::Task<Result<void, RecordingFault>> start(std::uint32_t displayId,
                                                    std::optional<QRectF> area, bool microphone,
                                                    int countdownSeconds, QUrl saveFolder) override;
    QCoro::Task<std::optional<QUrl>> stop() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> resume() override;
    void adoptLeftoverWorkspaces(const QUrl& saveFolder) override;

private:
    RecordingMachine m_machine;
    ContinuousDuration m_elapsed{};
    std::optional<QString> m_errorMessage;
    QList<QUrl> m_recoveryFolders;
    std::optional<QString> m_microphone;
    bool m_showClicks = true;
    FinishedCallback m_onFinished;
    FailureCallback m_onFailure;
    std::optional<std::optional<QUrl>> m_stopResult;
};

} // namespace vimble
