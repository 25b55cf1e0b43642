/*
 * Runs the recording machine for UI tests through RecordingEvent kinds and emits machineChanged
 * after every event, whether or not it was accepted. start begins the machine with the countdown
 * and records the call. It clears the previous stop result and error, fails at once when
 * startFault is set, and goes straight to started when the countdown is under one second.
 * finishCountdown applies prepare and then started. stop caches its result, and the other setters
 * emit only on a real change.
 */
#include "VimbleRecording/FakeRecordingController.h"

namespace vimble {

bool FakeRecordingController::apply(RecordingEvent event) {
    const auto session = m_machine.sessionID();
    // With no current session the event is refused without reaching the machine, yet
    // machineChanged is still emitted.
    const bool accepted = session && m_machine.handle(event, *session);
    emit machineChanged(m_machine);
    return accepted;
}

void FakeRecordingController::finishCountdown() {
    // started is applied only if the machine accepted prepare.
    if (apply(RecordingEvent::Kind::prepare)) {
        apply(RecordingEvent::Kind::started);
    }
}

void FakeRecordingController::fail(const RecordingFault& fault) {
    // Message, signal and callback follow only if the machine accepted the failure; otherwise the
    // error message is left as it was.
    if (!apply(RecordingEvent::Kind::failure)) {
        return;
    }
    m_errorMessage = faultMessage(fault);
    emit errorMessageChanged(m_errorMessage);
    if (m_onFailure) {
        m_onFailure(*m_errorMessage);
    }
}

void FakeRecordingController::setElapsed(ContinuousDuration elapsed) {
    if (m_elapsed != elapsed) {
        m_elapsed = elapsed;
        emit elapsedChanged(m_elapsed);
    }
}

void FakeRecordingController::addRecoveryFolder(const QUrl& folder) {
    if (!m_recoveryFolders.contains(folder)) {
        m_recoveryFolders.append(folder);
        emit recoveryFoldersChanged(m_recoveryFolders);
    }
}

void FakeRecordingController::setErrorMessage(std::optional<QString> message) {
    if (m_errorMessage != message) {
        m_errorMessage = std::move(message);
        emit errorMessageChanged(m_errorMessage);
    }
}

void FakeRecordingController::setSelectedMicrophoneID(std::optional<QString> id) {
    if (m_microphone != id) {
        m_microphone = std::move(id);
        emit selectedMicrophoneIDChanged(m_microphone);
    }
}

void FakeRecordingController::setShowClicks(bool show) {
    if (m_showClicks != show) {
        m_showClicks = show;
        emit showClicksChanged(show);
    }
}

void FakeRecordingController::setOnFinished(FinishedCallback callback) {
    m_onFinished = std::move(callback);
    emit onFinishedChanged();
}

void FakeRecordingController::setOnFailure(FailureCallback callback) {
    m_onFailure = std::move(callback);
    emit onFailureChanged();
}

QCoro::Task<Result<void, RecordingFault>>
FakeRecordingController::start(std::uint32_t displayId, std::optional<QRectF> area, bool microphone,
                               int countdownSeconds, QUrl saveFolder) {
    // A negative countdown reaches the machine as 0, while starts records the raw value. For -3,
    // begin(0) runs, -3 is recorded, and since -3 < 1, started is applied below.
    const bool begun = m_machine.begin(std::max(0, countdownSeconds)).has_value();
    emit machineChanged(m_machine);
    // A refused begin records nothing and returns the same default result as a normal start.
    if (!begun) {
        co_return Result<void, RecordingFault>();
    }
    starts.push_back({displayId, area, microphone, countdownSeconds, std::move(saveFolder)});
    m_stopResult.reset();
    if (m_errorMessage) {
        m_errorMessage.reset();
        emit errorMessageChanged(m_errorMessage);
    }
    // Resets the elapsed time to zero; the signal fires only if it was not already zero.
    setElapsed({});
    if (startFault) {
        const RecordingFault fault = *startFault;
        // fail reports the fault only if the machine takes it, but the fault is returned to the
        // caller either way.
        fail(fault);
        co_return fault;
    }
    if (countdownSeconds < 1) {
        apply(RecordingEvent::Kind::started);
    }
    co_return Result<void, RecordingFault>();
}

QCoro::Task<std::optional<QUrl>> FakeRecordingController::stop() {
    ++stops;
    // After a completed stop, later stops return the same movie without touching the machine,
    // until start() clears it.
    if (m_stopResult) {
        co_return *m_stopResult;
    }
    // A refused stop caches nothing, so a later stop tries the machine again.
    if (!apply(RecordingEvent::Kind::stop)) {
        co_return std::nullopt;
    }
    apply(RecordingEvent::Kind::completed);
    // The result is cached even when movie is empty; onFinished is called only with a movie.
    m_stopResult = movie;
    if (movie && m_onFinished) {
        m_onFinished(*movie);
    }
    co_return movie;
}

QCoro::Task<> FakeRecordingController::pause() {
    ++pauses;
    if (apply(RecordingEvent::Kind::pause)) {
        // The segment is closed only if the pause was accepted.
        apply(RecordingEvent::Kind::segmentClosed);
    }
    co_return;
}

QCoro::Task<> FakeRecordingController::resume() {
    ++resumes;
    if (apply(RecordingEvent::Kind::resume)) {
        // Resuming re-enters started only if the machine accepted the resume.
        apply(RecordingEvent::Kind::started);
    }
    co_return;
}

void FakeRecordingController::adoptLeftoverWorkspaces(const QUrl& saveFolder) {
    // Only records the folder; nothing is adopted.
    adoptedFolders.append(saveFolder);
}

} // namespace vimble
