/*
 * Runs the capture session. Each action becomes one cancellable operation: it checks screen
 * permission, gets folder access while the target picker is open, then captures and publishes an
 * image or starts a recording. The session counts as busy while it is capturing, publishing a
 * video or the recorder is active. perform drops new actions while busy, except that a recording
 * action stops an active recording. Image writes are chained so their failures are reported in
 * order. The recording's folder lease is held until its movie is published. shutdown cancels the
 * pickers and tasks, stops the recorder and then awaits every outstanding task.
 */
#include "Vimble/CaptureSessionCoordinator.h"

#include "Platform/Async/OneShot.h"
#include "Platform/Async/WeakOwner.h"
#include "Vimble/AppLog.h"
#include "VimbleCapture/AreaSelecting.h"
#include "VimbleCapture/RecordingSelectionOptions.h"
#include "VimbleCapture/ScreenCapturing.h"
#include "VimbleCapture/ScreenPermissionProviding.h"
#include "VimbleCapture/WindowSelecting.h"
#include "VimblePlatform/MicrophoneAccessProviding.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimbleRecording/RecordingControlling.h"

#include <QPointer>

namespace vimble {
namespace {

// Resumes on a later turn of the event loop, so that work started now runs after whatever the
// caller goes on to open (a picker must be open before its cancel can close it).
QCoro::Task<> nextTurn(CancellationToken token) {
    const OneShot<bool> turn;
    turn.deliver(true);
    // A cancelled token ends this wait with a CancellationError, which the preparation catches and
    // turns into no preparation.
    co_await turn.wait(std::move(token));
}

// Ends the preparation and its watcher on every way out of a run.
template <class Preparation>
struct EndsWithRun {
    EndsWithRun(TaskHandle<>& watcher, TaskHandle<Preparation>& preparation)
        : watcher(watcher)
        , preparation(preparation) {}
    TaskHandle<>& watcher;
    TaskHandle<Preparation>& preparation;
    EndsWithRun(const EndsWithRun&) = delete;
    EndsWithRun& operator=(const EndsWithRun&) = delete;
    ~EndsWithRun() {
        // Both are cancelled on every exit, including an early co_return or an exception, so
        // neither can act on the pickers after the run has moved on.
        watcher.cancel();
        preparation.cancel();
    }
};

// Only a recording cancellation is silent: it is still logged, but it never becomes the
// user-facing error message.
bool isSilent(const CaptureSessionCoordinator::Failure& failure) {
    const auto* fault = std::get_if<RecordingFault>(&failure);
    return fault != nullptr && std::holds_alternative<RecordingCancellation>(*fault);
}

// Builds the log text for each kind of failure: a folder failure carries the system error message,
// a capture failure its raw value, and a save failure no detail; any other kind is a recording
// fault, shown with its domain and code.
QString describe(const CaptureSessionCoordinator::Failure& failure) {
    return std::visit(
        [](const auto& value) -> QString {
            using F = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<F, CaptureSessionCoordinator::FolderFailure>) {
                return QStringLiteral("folder: ") + QString::fromStdString(value.code.message());
            } else if constexpr (std::is_same_v<F, CaptureFailure>) {
                return QStringLiteral("capture: ") + rawValue(value);
            } else if constexpr (std::is_same_v<F, CaptureSessionCoordinator::SaveFailure>) {
                return QStringLiteral("save");
            } else {
                return QStringLiteral("recording: %1 %2")
                    .arg(faultDomain(value))
                    .arg(faultCode(value));
            }
        },
        failure);
}

} // namespace

CaptureSessionCoordinator::CaptureSessionCoordinator(SessionDependencies dependencies,
                                                     PreferencesStore& preferences, QObject* parent)
    : CaptureSessionControl(parent)
    , m_dependencies(std::move(dependencies))
    , m_preferences(preferences) {
    // Applied once here so the recorder starts with the stored click display and microphone, and
    // again on every change to the recording preferences.
    applyRecordingPreferences();
    m_preferences.setOnRecordingChange(weakCallback(
        this, [](CaptureSessionCoordinator& self) { self.applyRecordingPreferences(); }));
    RecordingControlling& recording = *m_dependencies.recording;
    recording.setOnFailure(
        weakCallback(this, [](CaptureSessionCoordinator& self, const QString& message) {
            self.recordingFailed(message);
        }));
    recording.setOnFinished(
        weakCallback(this, [](CaptureSessionCoordinator& self, const QUrl& movie) {
            self.recordingFinished(movie);
        }));
    // Recorder machine changes are forwarded as stateChanged, so the model's status follows the
    // recording state.
    connect(&recording, &RecordingControlling::machineChanged, this,
            &CaptureSessionControl::stateChanged);
}

CaptureSessionCoordinator::~CaptureSessionCoordinator() = default;

bool CaptureSessionCoordinator::isRecordingActive() const {
    return m_dependencies.recording->machine().state().isActive();
}

bool CaptureSessionCoordinator::isBusy() const {
    return isCapturing() || isPublishingVideo() || isRecordingActive();
}

void CaptureSessionCoordinator::applyRecordingPreferences() {
    RecordingControlling& recording = *m_dependencies.recording;
    recording.setShowClicks(m_preferences.showClicks());
    const QString& microphone = m_preferences.selectedMicrophoneID();
    // An empty stored ID means no microphone is chosen and is passed as nullopt.
    recording.setSelectedMicrophoneID(microphone.isEmpty() ? std::nullopt
                                                           : std::optional<QString>(microphone));
}

void CaptureSessionCoordinator::start() {
    if (m_snapshot) {
        return;
    }
    // Only the current access is read here; asking the user for it happens on a capture or an
    // explicit request.
    setHasScreenPermission(m_dependencies.permission->hasAccess());
    if (m_dependencies.reapStaleDragCopies) {
        m_dependencies.reapStaleDragCopies();
    }
}

void CaptureSessionCoordinator::perform(CaptureAction action) {
    if (m_snapshot || m_isShuttingDown) {
        return;
    }
    // A recording action while a recording is active stops it instead of starting another, even
    // though isBusy is true. The stop's result is discarded and its task handle is not kept.
    if (captureActionInfo(action).records && isRecordingActive()) {
        auto stop = [recording = m_dependencies.recording]() -> QCoro::Task<> {
            (void)co_await recording->stop();
        };
        startTask(std::move(stop));
        return;
    }
    if (isBusy()) {
        return;
    }
    // Capturing is set before the task starts, so isBusy already drops a second action that
    // arrives before run begins.
    setCapturing(true);
    // Shutdown cancels the run through this handle; the run receives the token.
    m_activeOperation = startTask(
        [this, action](CancellationToken token) { return run(action, std::move(token)); });
}

QCoro::Task<> CaptureSessionCoordinator::run(CaptureAction action, CancellationToken token) {
    std::optional<Failure> failure;
    bool ended = false;
    // A cancellation ends the run silently, and any other exception is only logged; in both cases
    // ended stays false.
    try {
        const Result<void, Failure> outcome = co_await runSteps(action, token);
        if (!outcome) {
            failure = outcome.error();
        }
        ended = true;
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "Capture ended by an unexpected error:" << error.what();
    }
    // After an abnormal end or a failure, the recording lease is released, unless the recorder is
    // still active or reports a recovery folder.
    if (!ended || failure) {
        releaseRecordingAccessIfIdle();
    }
    if (failure) {
        qCWarning(lcApp) << "Capture failed:" << rawValue(action) << describe(*failure);
        // Nothing is shown for a silent failure or during shutdown, but the failure is still
        // logged above.
        if (!isSilent(*failure) && !m_isShuttingDown) {
            setErrorMessage(message(*failure));
        }
    }
    // Runs on every path, so the capturing flag is always cleared and the picker dismissed.
    finishOperation();
}

QCoro::Task<Result<void, CaptureSessionCoordinator::Failure>>
CaptureSessionCoordinator::runSteps(CaptureAction action, CancellationToken token) {
    token.throwIfCancelled();
    const auto permission = m_dependencies.permission;
    // This may ask the user. The answer is stored even when access is denied, so the status
    // reflects it.
    const bool granted = co_await permission->ensureAccess(token);
    setHasScreenPermission(granted);
    if (!granted) {
        co_return Failure(CaptureFailure::permission);
    }
    token.throwIfCancelled();

    const bool recording = captureActionInfo(action).records;
    // The preparation first yields one event-loop turn, so the picker opened below is up before a
    // failed folder access can cancel it. A cancellation during that turn yields nullopt, meaning
    // no preparation.
    auto prepare = [this, recording](CancellationToken own) -> QCoro::Task<Preparation> {
        try {
            co_await nextTurn(own);
        } catch (const CancellationError&) {
            co_return std::nullopt;
        }
        SessionFolderAccess access = m_dependencies.folderAccess();
        // The capturer is prepared only for still images, and only once folder access has
        // succeeded.
        if (access && !recording) {
            m_dependencies.capture->prepare();
        }
        co_return Preparation(std::move(access));
    };
    TaskHandle<Preparation> preparation = startTask(std::move(prepare));
    // Reset for each run. The watcher sets it when it closes the pickers itself, so a missing
    // target then means a folder problem rather than a choice by the user.
    m_selectionClosedByAnswer = false;
    auto watch = [self = QPointer(this), preparation](CancellationToken own) -> QCoro::Task<> {
        const Preparation answer = co_await preparation.result(own);
        // The watcher stops without acting when it is cancelled, when the coordinator is gone, or
        // when folder access succeeded. No preparation or a folder error closes both pickers.
        if (own.isCancelled() || !self || (answer && answer->hasValue())) {
            co_return;
        }
        self->m_selectionClosedByAnswer = true;
        self->m_dependencies.areaPicker->cancel();
        self->m_dependencies.windowPicker->cancel();
    };
    TaskHandle<> watcher = startTask(std::move(watch));
    const EndsWithRun<Preparation> ends(watcher, preparation);

    // The options are shared with the picker, which may change them while it is open. Screen
    // actions record the whole display; every other action records an area.
    const auto options = std::make_shared<RecordingSelectionOptions>(
        m_preferences.microphone(), m_preferences.showClicks(), m_preferences.countdown(),
        m_preferences.selectedMicrophoneID(),
        captureActionInfo(action).target == CaptureActionTarget::screen
            ? RecordingCaptureMode::screen
            : RecordingCaptureMode::area);
    const std::optional<CaptureTarget> target = co_await selectTarget(action, options, token);
    token.throwIfCancelled();
    // When the user cancels a still selection, the run ends quietly without waiting for folder
    // access. A recording goes on, so that its bar choices are stored below.
    if (!recording && !target && !m_selectionClosedByAnswer) {
        co_return Result<void, Failure>();
    }

    const Preparation prepared = co_await preparation.result();
    token.throwIfCancelled();
    // No preparation means it was cancelled before folder access was tried, so the run ends
    // quietly.
    if (!prepared) {
        co_return Result<void, Failure>();
    }
    if (!prepared->hasValue()) {
        // A folder error surfaces even when the selection was closed by the watcher.
        co_return Failure(FolderFailure{prepared->error()});
    }
    const std::shared_ptr<const FileAccessLease> lease = prepared->value();

    if (recording) {
        // Stored even when the picker was cancelled: the bar's choices are the user's.
        m_preferences.setMicrophone(options->microphone());
        m_preferences.setShowClicks(options->showClicks());
        m_preferences.setCountdown(options->countdown());
        m_preferences.setSelectedMicrophoneID(options->selectedMicrophoneID());
    }
    if (!target) {
        co_return Result<void, Failure>();
    }
    if (recording) {
        co_return co_await startRecording(*target, lease);
    }

    const auto capture = m_dependencies.capture;
    // A capture error becomes the run's failure as it is; cancellation is checked again before
    // publishing.
    const auto image = co_await capture->capture(*target, token);
    if (!image) {
        co_return Failure(image.error());
    }
    token.throwIfCancelled();
    const double scale = capture->pixelScale(*target);
    const auto publication = m_dependencies.publication;
    auto published = co_await publication->publish(image.value(), lease, scale);
    if (!published) {
        // The store error is logged, but the user sees only the generic save message.
        qCWarning(lcApp) << "Capture not published:" << vimble::describe(published.error());
        co_return Failure(SaveFailure{});
    }
    // The sound plays only after the name is reserved and publish has returned.
    if (m_dependencies.playCaptureSound) {
        m_dependencies.playCaptureSound();
    }
    // The file may still be writing; trackFileWrite reports its failure later.
    trackFileWrite(published.value());
    co_return Result<void, Failure>();
}

QCoro::Task<std::optional<CaptureTarget>>
CaptureSessionCoordinator::selectTarget(CaptureAction action,
                                        std::shared_ptr<RecordingSelectionOptions> options,
                                        CancellationToken token) {
    const CaptureActionInfo& info = captureActionInfo(action);
    if (!info.records) {
        switch (info.target) {
        case CaptureActionTarget::screen: {
            const std::optional<std::uint32_t> display = m_dependencies.currentDisplay();
            // With no current display there is nothing to capture, which is treated like a
            // cancelled selection.
            if (!display) {
                co_return std::nullopt;
            }
            co_return CaptureTarget::display(*display);
        }
        case CaptureActionTarget::area: {
            const auto picker = m_dependencies.areaPicker;
            co_return co_await picker->chooseArea(token);
        }
        case CaptureActionTarget::window: {
            const auto picker = m_dependencies.windowPicker;
            co_return co_await picker->select(token);
        }
        }
    }
    const auto picker = m_dependencies.areaPicker;
    const auto microphone = m_dependencies.microphone;
    // The recording picker may return asking for microphone permission. The user is then asked,
    // the option is set to the answer, and the picker is shown again with the same options.
    for (;;) {
        token.throwIfCancelled();
        const RecordingSelectionOutcome outcome = co_await picker->chooseRecording(options, token);
        switch (outcome.kind()) {
        case RecordingSelectionOutcome::Kind::target:
            co_return outcome.target();
        case RecordingSelectionOutcome::Kind::cancelled:
            co_return std::nullopt;
        case RecordingSelectionOutcome::Kind::needsMicrophonePermission:
            // The break leaves only the switch, which leads to the microphone request below.
            break;
        }
        const bool allowed = co_await microphone->requestAccess();
        options->setMicrophone(allowed);
        token.throwIfCancelled();
    }
}

QCoro::Task<Result<void, CaptureSessionCoordinator::Failure>>
CaptureSessionCoordinator::startRecording(const CaptureTarget& target,
                                          std::shared_ptr<const FileAccessLease> lease) {
    // Only display and area targets can be recorded; any other target ends without starting
    // anything.
    std::uint32_t display = 0;
    std::optional<QRectF> area;
    if (const auto* whole = target.asDisplay()) {
        display = whole->displayId;
    } else if (const auto* part = target.asArea()) {
        display = part->displayId;
        area = part->rect;
    } else {
        co_return Result<void, Failure>();
    }
    // The picker is dismissed before the recorder starts, so it is not shown during the countdown
    // or the recording.
    m_dependencies.areaPicker->dismiss();
    // The lease is stored before the start, so the finish handler, which needs it to publish,
    // finds the folder held.
    m_recordingAccess = lease;
    const auto recording = m_dependencies.recording;
    const auto started =
        co_await recording->start(display, area, m_preferences.microphone(),
                                  static_cast<int>(m_preferences.countdown()), lease->url());
    if (!started) {
        co_return Failure(started.error());
    }
    // Once the recorder is active, the lease stays and is released only after the movie is
    // published. A failed start returns above, and the run releases the lease.
    releaseRecordingAccessIfIdle();
    co_return Result<void, Failure>();
}

void CaptureSessionCoordinator::releaseRecordingAccessIfIdle() {
    const RecordingControlling& recording = *m_dependencies.recording;
    if (recording.machine().state().isActive()) {
        return;
    }
    // The lease is kept while the recorder reports a recovery folder.
    if (!recording.recoveryFolder()) {
        m_recordingAccess.reset();
    }
}

void CaptureSessionCoordinator::trackFileWrite(ArtifactPublishing::WriteCompletion completion) {
    // Each follower first awaits the one before it, so write failures are reported in capture
    // order, and m_fileWrites ends only after every earlier write.
    const TaskHandle<> previous = m_fileWrites;
    auto follow = [self = QPointer(this), previous, completion]() -> QCoro::Task<> {
        co_await previous.finished();
        bool failed = false;
        try {
            const Result<void, CaptureStoreError> written = co_await completion.result();
            if (!written) {
                qCWarning(lcApp) << "Capture not written:" << vimble::describe(written.error());
                failed = true;
            }
        } catch (const std::exception& error) {
            qCWarning(lcApp) << "Capture not written:" << error.what();
            failed = true;
        }
        // A failed write is shown only while the coordinator exists and is not shutting down.
        if (failed && self && !self->m_isShuttingDown) {
            self->setErrorMessage(message(SaveFailure{}));
        }
    };
    m_fileWrites = startTask(std::move(follow));
}

void CaptureSessionCoordinator::recordingFinished(const QUrl& movie) {
    // Without a held lease the movie is not published: it stays where it is and is only logged.
    if (!m_recordingAccess) {
        qCWarning(lcApp) << "A recording finished with no save folder held; left at"
                         << logPrivate(movie.toLocalFile());
        return;
    }
    setPublishingVideo(true);
    // The task copies the lease, so the folder stays available to the publication even if the
    // field is reset meanwhile.
    auto publish = [self = QPointer(this), publication = m_dependencies.publication, movie,
                    lease = m_recordingAccess]() -> QCoro::Task<> {
        const auto published = co_await publication->publishRecording(movie, lease);
        if (!self) {
            co_return;
        }
        if (!published) {
            qCWarning(lcApp) << "Recording not published:" << vimble::describe(published.error());
            self->setErrorMessage(
                tr("The recording is safe in the selected folder, but could not be renamed. Open "
                   "the folder to recover it."));
        }
        // Both steps run whether publishing succeeded or failed, so the session leaves the
        // publishing state and drops the folder.
        self->setPublishingVideo(false);
        self->m_recordingAccess.reset();
    };
    // Kept so that shutdown can await the movie's publication.
    m_completionTask = startTask(std::move(publish));
}

void CaptureSessionCoordinator::recordingFailed(const QString& message) {
    setErrorMessage(message);
}

void CaptureSessionCoordinator::finishOperation() {
    // Every run ends here: any prepared capture is discarded, the capturing flag is cleared and
    // the picker is dismissed.
    m_dependencies.capture->discardPreparation();
    setCapturing(false);
    m_dependencies.areaPicker->dismiss();
    m_activeOperation = {};
}

void CaptureSessionCoordinator::refreshPermission() {
    if (m_snapshot || m_isShuttingDown) {
        return;
    }
    setHasScreenPermission(m_dependencies.permission->hasAccess());
}

void CaptureSessionCoordinator::requestScreenPermission() {
    // One request at a time, and none in preview, during shutdown or while the session is busy.
    if (m_snapshot || m_isShuttingDown || isBusy() || !m_permissionTask.isFinished()) {
        return;
    }
    auto request = [self = QPointer(this), permission = m_dependencies.permission](
                       CancellationToken token) -> QCoro::Task<> {
        std::optional<bool> granted;
        try {
            granted = co_await permission->ensureAccess(token);
        } catch (const CancellationError&) {
        }
        if (!self) {
            co_return;
        }
        // A cancelled request leaves the stored permission unchanged, and so does a reply that
        // arrives during shutdown.
        if (granted && !token.isCancelled() && !self->m_isShuttingDown) {
            self->setHasScreenPermission(*granted);
        }
        // Clearing the handle lets a later request start.
        self->m_permissionTask = {};
    };
    m_permissionTask = startTask(std::move(request));
}

QCoro::Task<> CaptureSessionCoordinator::shutdown() {
    // Set first so that run, the write follower and the permission task stop reporting errors
    // while the steps below complete.
    m_isShuttingDown = true;
    // Cancelling the pickers ends any pending selection, so the run can reach its end.
    m_dependencies.areaPicker->cancel();
    m_dependencies.windowPicker->cancel();
    m_activeOperation.cancel();
    m_permissionTask.cancel();
    const auto recording = m_dependencies.recording;
    (void)co_await recording->stop();
    // Each field is read when its turn comes: the stop may have stored the movie's publication.
    const TaskHandle<> operation = m_activeOperation;
    co_await operation.finished();
    const TaskHandle<> permission = m_permissionTask;
    co_await permission.finished();
    const TaskHandle<> completion = m_completionTask;
    co_await completion.finished();
    const TaskHandle<> writes = m_fileWrites;
    co_await writes.finished();
}

void CaptureSessionCoordinator::setErrorMessage(const QString& sentence) {
    m_errorMessage.set(sentence, this, &CaptureSessionCoordinator::errorMessageChanged);
    // In preview the message is still stored and signalled, but it is not passed to the error
    // reporter.
    if (!m_snapshot && m_dependencies.reportError) {
        m_dependencies.reportError(sentence);
    }
}

// The checks run in order, so each failure gets exactly one message. A folder failure, a denied
// permission and a save failure each have their own text; any other failure gets the general text.
QString CaptureSessionCoordinator::message(const Failure& failure) {
    if (std::holds_alternative<FolderFailure>(failure)) {
        return tr("Choose a save folder before capturing. If access was removed, choose it again.");
    }
    if (const auto* capture = std::get_if<CaptureFailure>(&failure);
        capture != nullptr && *capture == CaptureFailure::permission) {
        return permissionMessage();
    }
    if (std::holds_alternative<SaveFailure>(failure)) {
        return tr("The capture could not be saved to your folder. Check that the folder is still "
                  "there and has free space, then try again.");
    }
    return tr("The capture could not finish. Check the selected screen, microphone and save "
              "folder, then try again.");
}

QString CaptureSessionCoordinator::permissionMessage() {
    return tr("Screen capture needs an X11 session. Log in to one, then try again.");
}

void CaptureSessionCoordinator::setCapturing(bool capturing) {
    // stateChanged follows only when set reports a change to the value, so repeating the same
    // value emits nothing.
    if (m_isCapturing.set(capturing, this, &CaptureSessionCoordinator::isCapturingChanged)) {
        emit stateChanged();
    }
}

void CaptureSessionCoordinator::setPublishingVideo(bool publishing) {
    if (m_isPublishingVideo.set(publishing, this,
                                &CaptureSessionCoordinator::isPublishingVideoChanged)) {
        emit stateChanged();
    }
}

void CaptureSessionCoordinator::setHasScreenPermission(bool permission) {
    // The same rule applies here: stateChanged is emitted only when the permission value actually
    // changes.
    if (m_hasScreenPermission.set(permission, this,
                                  &CaptureSessionCoordinator::hasScreenPermissionChanged)) {
        emit stateChanged();
    }
}

} // namespace vimble
