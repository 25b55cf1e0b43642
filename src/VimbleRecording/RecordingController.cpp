/*
 * Runs one recording session at a time through a RecordingMachine, and each asynchronous step
 * re-checks the session id so that stale work stops quietly. start claims a session id, then runs
 * prepare, the countdown and the first openSegment as a cancellable task kept in m_operation.
 * pause closes the current segment into m_closedSegments, and resume opens the next one. stop runs
 * finalize, which waits for the last operation, closes the segment, stops the stream, joins the
 * segments into one file inside the workspace and moves that file out under m_finalName. Every
 * failure goes through fail, which keeps the workspace and shuts the stream down in the
 * background; settled() waits for that shutdown.
 */
#include "VimbleRecording/RecordingController.h"

#include "VimbleCore/RecordingGeometry.h"
#include "VimbleRecording/RecordingLog.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace vimble {
namespace {

// Fixed name for the assembler's output inside the workspace; moveOut then renames it to
// m_finalName.
constexpr char joinedName[] = "assembled.mp4";

// Gives UUID text without braces in upper case. It names segment files, and its first eight
// characters go into the movie's name.
QString upperUuidText(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Clamps negative spans to zero, so a clock reading earlier than m_activeStart can never lower the
// elapsed time.
ContinuousDuration positive(ContinuousDuration span) {
    return std::max(span, ContinuousDuration::zero());
}

} // namespace

// The clock and executor that services point to must outlive the controller, because they are
// bound as references here. The workspace callback re-emits the kept folder list each time the
// workspace reports a change.
RecordingController::RecordingController(RecordingServices services, QObject* parent)
    : RecordingControlling(parent)
    , m_services(std::move(services))
    , m_clock(m_services.clock != nullptr ? *m_services.clock : systemContinuousClock())
    , m_executor(m_services.executor != nullptr ? *m_services.executor : mainExecutor())
    , m_controls(m_services.makeControls)
    , m_workspace(m_services.defaults,
                  [this] { emit recoveryFoldersChanged(m_workspace.kept()); }) {
    // prepare calls currentTime unconditionally, so a default of the current UTC time is installed
    // here.
    if (!m_services.currentTime) {
        m_services.currentTime = [] { return QDateTime::currentDateTimeUtc(); };
    }
}

// Stops the elapsed ticker, which otherwise sleeps on m_clock.
RecordingController::~RecordingController() {
    m_clockTask.cancel();
}

void RecordingController::setSelectedMicrophoneID(std::optional<QString> id) {
    m_selectedMicrophoneID.set(std::move(id), this,
                               &RecordingControlling::selectedMicrophoneIDChanged);
}

void RecordingController::setShowClicks(bool show) {
    m_showClicks.set(show, this, &RecordingControlling::showClicksChanged);
}

void RecordingController::setOnFinished(FinishedCallback callback) {
    m_onFinished = std::move(callback);
    emit onFinishedChanged();
}

void RecordingController::setOnFailure(FailureCallback callback) {
    m_onFailure = std::move(callback);
    emit onFailureChanged();
}

void RecordingController::setElapsed(ContinuousDuration elapsed) {
    m_elapsed.set(elapsed, this, &RecordingControlling::elapsedChanged);
}

void RecordingController::setErrorMessage(std::optional<QString> message) {
    m_errorMessage.set(std::move(message), this, &RecordingControlling::errorMessageChanged);
}

// machineChanged is emitted even when the event is rejected. The return value tells callers
// whether the machine accepted the event for this id.
bool RecordingController::handle(RecordingEvent event, const RecordingSessionID& id) {
    const bool accepted = m_machine.handle(event, id);
    emit machineChanged(m_machine);
    return accepted;
}

// Async steps use this to notice that a stop, a failure or a new session has moved the machine on
// while they were suspended.
bool RecordingController::isCurrent(const RecordingSessionID& id, RecordingState::Kind kind) const {
    return m_machine.sessionID() == id && m_machine.state().kind() == kind;
}

QCoro::Task<Result<void, RecordingFault>>
RecordingController::start(std::uint32_t displayId, std::optional<QRectF> area, bool microphone,
                           int countdownSeconds, QUrl saveFolder) {
    // A negative countdown is treated as none.
    const int countdown = std::max(0, countdownSeconds);
    const std::optional<RecordingSessionID> begun = m_machine.begin(countdown);
    emit machineChanged(m_machine);
    // When the machine refuses to begin, the call returns success without starting anything.
    if (!begun) {
        co_return Outcome();
    }
    const RecordingSessionID id = *begun;

    // Resets all per-session state before any await, so that leftovers from the previous recording
    // cannot leak into this one.
    m_cancelledPreparation.reset();
    setErrorMessage(std::nullopt);
    setElapsed(ContinuousDuration::zero());
    m_recorded = ContinuousDuration::zero();
    m_closedSegments.clear();
    m_finalization = {};

    m_controls.open(*this, displayId);

    StartRequest request{displayId, area, microphone, countdown, std::move(saveFolder)};
    // A CancellationError from stop's cancel is turned into a RecordingCancellation outcome
    // instead of escaping the task.
    auto body = [this, request, id](CancellationToken token) -> QCoro::Task<Outcome> {
        try {
            co_return co_await runStart(request, id, token);
        } catch (const CancellationError&) {
            co_return cancellationOutcome();
        }
    };
    m_operation = startTask(std::move(body), m_executor);
    // The handle is copied because pause, resume or stop may replace m_operation while this call
    // is suspended.
    const TaskHandle<Outcome> operation = m_operation;
    const Outcome outcome = co_await operation.result();
    if (outcome) {
        co_return outcome;
    }
    const RecordingFault fault = outcome.error();
    // stop marked this preparation as cancelled, so the error it caused is not reported.
    if (m_cancelledPreparation == id) {
        co_return Outcome();
    }
    // A cancellation that ends in finalizing or finished means stop took over. finalize reports
    // what follows, so start reports success.
    if (std::holds_alternative<RecordingCancellation>(fault) &&
        (isCurrent(id, RecordingState::Kind::finalizing) ||
         isCurrent(id, RecordingState::Kind::finished))) {
        co_return Outcome();
    }
    // While finalizing, finalize owns the error reporting. Otherwise the session fails here, and
    // the fault is still returned to the caller.
    if (m_machine.state().kind() != RecordingState::Kind::finalizing) {
        fail(fault, id);
    }
    co_return fault;
}

// Preparation happens before the countdown, so stream and workspace setup are done when the
// countdown ends. With a countdown of 3, the events are countdown(3), countdown(2) and
// countdown(1), one second apart, then a second later prepare.
QCoro::Task<RecordingController::Outcome> RecordingController::runStart(StartRequest request,
                                                                        RecordingSessionID id,
                                                                        CancellationToken token) {
    const Outcome prepared = co_await prepare(request, id, token);
    if (!prepared) {
        co_return prepared;
    }
    if (request.countdown >= 1) {
        for (int n = request.countdown; n >= 1; --n) {
            // A stop or failure that left the countdown ends this task with success; whoever moved
            // the machine handles the rest.
            if (m_machine.sessionID() != id || !m_machine.state().countdownSeconds()) {
                co_return Outcome();
            }
            handle(RecordingEvent::countdown(n), id);
            // The sleep throws CancellationError when stop cancels the token; start's body catches
            // it.
            co_await m_clock.sleepUntil(m_clock.now() + std::chrono::seconds(1), token);
        }
        if (m_machine.sessionID() != id || !m_machine.state().countdownSeconds()) {
            co_return Outcome();
        }
        handle(RecordingEvent::Kind::prepare, id);
    }
    // Also covers a countdown of zero, where the machine is expected to be in preparing already.
    if (!isCurrent(id, RecordingState::Kind::preparing)) {
        co_return Outcome();
    }
    co_return co_await openSegment(id, token);
}

// Retries until this process appears in the shareable content, because its windows must be
// excluded from the stream. There are at most 8 fetches with 7 pauses of 100 ms between them,
// since no pause follows the last fetch. A fetch error ends the wait at once.
QCoro::Task<Result<ShareableContent, RecordingFault>>
RecordingController::waitForOwnApplication(CancellationToken token) {
    const auto ownProcess = static_cast<std::int64_t>(::getpid());
    for (int fetch = 0; fetch < ownApplicationFetches; ++fetch) {
        token.throwIfCancelled();
        const Result<ShareableContent, ScreenStreamError> content =
            co_await m_services.content->fetch();
        if (!content) {
            co_return RecordingFault(content.error());
        }
        if (content->processIds.contains(ownProcess)) {
            co_return *content;
        }
        if (fetch == ownApplicationFetches - 1) {
            break;
        }
        co_await m_clock.sleep(ownApplicationPause, token);
    }
    co_return RecordingFault(RecordingError::outputFailure);
}

QCoro::Task<RecordingController::Outcome> RecordingController::prepare(const StartRequest& request,
                                                                       RecordingSessionID id,
                                                                       CancellationToken token) {
    const Result<ShareableContent, RecordingFault> fetched = co_await waitForOwnApplication(token);
    if (!fetched) {
        co_return fetched.error();
    }
    token.throwIfCancelled();
    const ShareableContent& content = *fetched;
    const auto display = std::find_if(
        content.displays.begin(), content.displays.end(),
        [&](const X11Screen& screen) { return screen.displayId == request.displayId; });
    if (display == content.displays.end()) {
        co_return RecordingError::unavailableDisplay;
    }
    if (!content.processIds.contains(static_cast<std::int64_t>(::getpid()))) {
        co_return RecordingError::outputFailure;
    }

    ScreenStreamConfiguration configuration;
    configuration.displayId = display->displayId;
    configuration.framesPerSecond = framesPerSecond;
    configuration.showsCursor = true;
    configuration.showsClicks = m_showClicks.get();
    // Keeps the app's own windows, which exist now, out of the recording.
    configuration.excludedWindows = content.ownWindows;
    // Also the windows that open while it records (menu panel, shelf, preferences).
    configuration.excludedProcesses = {static_cast<std::int64_t>(::getpid())};
    // Without a microphone request, configuration.microphone stays unset, and openSegment skips
    // its device check.
    if (request.microphone) {
        const Result<QString, RecordingFault> chosen = co_await chooseMicrophone(id, token);
        if (!chosen) {
            co_return chosen.error();
        }
        configuration.microphone = *chosen;
    }

    // Points are root pixels divided by the display's scale.
    const double scale = display->scale;
    // Display bounds in points, starting at the origin. A missing area records the whole display.
    const QRectF bounds(QPointF(0, 0), QSizeF(display->geometry.size()) / scale);
    const QRectF selection = request.area.value_or(bounds);
    // recordingRect may reject the selection, for example when it lies outside the bounds; that is
    // reported as an unavailable display.
    const std::optional<QRectF> rect = RecordingGeometry::recordingRect(selection, bounds, scale);
    if (!rect) {
        co_return RecordingError::unavailableDisplay;
    }
    // Converts back to root pixels and offsets by the display's origin. With scale 2, a display at
    // x 1920 and a rect x of 100.25, the pixel x is lround(200.5) = 201 plus 1920, giving 2121.
    configuration.rect =
        QRect(display->geometry.x() + int(std::lround(rect->x() * scale)),
              display->geometry.y() + int(std::lround(rect->y() * scale)),
              int(std::lround(rect->width() * scale)), int(std::lround(rect->height() * scale)));
    configuration.outputSize = configuration.rect.size();

    // Both callbacks hold the controller through a QPointer and carry this session's id, so they
    // do nothing after destruction, and fail can tell which session they belong to.
    auto session = RecordingStreamSession::create(m_services.makeStream(configuration), m_executor);
    const QPointer<RecordingController> guard(this);
    session->onFailure = [guard, id](RecordingFailure failure) {
        if (guard) {
            guard->fail(toFault(failure), id);
        }
    };
    // When the stream is stopped from outside, this runs the normal stop as a detached task, but
    // only if this session is still the machine's.
    session->onExternalStop = [guard, id] {
        if (!guard || guard->m_machine.sessionID() != id) {
            return;
        }
        auto stopping = [guard]() -> QCoro::Task<> {
            if (guard) {
                (void)co_await guard->stop();
            }
        };
        startTask(std::move(stopping), guard->m_executor);
    };
    // Stored before the workspace is made; if make fails, start's call to fail takes the session
    // and stops it.
    m_streamSession = std::move(session);
    m_configuration = configuration;

    const Result<void, std::error_code> made = m_workspace.make(request.saveFolder, id);
    if (!made) {
        co_return made.error();
    }

    // The file is named "Vimble", then the UTC time formatted as yyyy-MM-dd'T'HHmmss, then the
    // first eight characters of the session id in upper case, with ".mp4".
    const QString stamp =
        m_services.currentTime().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HHmmss"));
    m_finalName =
        QStringLiteral("Vimble %1 %2.mp4").arg(stamp, upperUuidText(id.rawValue).left(8)).toUtf8();
    // The planned location only; finalize replaces it with the URL that moveOut returns.
    m_finalURL = m_workspace.inSaveFolder(m_finalName);
    co_return Outcome();
}

QCoro::Task<Result<QString, RecordingFault>>
RecordingController::chooseMicrophone(RecordingSessionID id, CancellationToken token) {
    // Access is checked before any device lookup; a refusal fails with microphoneDenied.
    const bool granted = co_await m_services.microphoneAccess->requestAccess();
    if (!granted) {
        co_return RecordingFault(RecordingError::microphoneDenied);
    }
    token.throwIfCancelled();
    const auto listed = m_services.audioSources->sources();
    // A failed listing counts as an empty list, so every id is treated as missing.
    const QList<AudioSource> devices = listed ? *listed : QList<AudioSource>();
    const auto listedId = [&](const QString& wanted) {
        return std::any_of(devices.begin(), devices.end(),
                           [&](const AudioSource& device) { return device.id == wanted; });
    };
    QString deviceId;
    const std::optional<QString> selected = m_selectedMicrophoneID.get();
    // The user's choice applies only while that device is listed; otherwise the system default is
    // used.
    if (selected && listedId(*selected)) {
        deviceId = *selected;
    } else {
        const auto fallback = m_services.audioSources->defaultSourceId();
        if (!fallback || fallback->isEmpty()) {
            co_return RecordingFault(RecordingError::unavailableMicrophone);
        }
        deviceId = *fallback;
    }
    // The default source must also be listed; an empty or unlisted default fails with
    // unavailableMicrophone.
    if (!listedId(deviceId)) {
        co_return RecordingFault(RecordingError::unavailableMicrophone);
    }
    // From here on, unplugging this device fails the session.
    observeMicrophone(deviceId, id);
    co_return deviceId;
}

QCoro::Task<RecordingController::Outcome>
RecordingController::openSegment(RecordingSessionID id, CancellationToken token) {
    token.throwIfCancelled();
    if (m_machine.sessionID() != id) {
        co_return RecordingError::cancelled;
    }
    if (!m_streamSession || !m_configuration || !m_workspace.isHeld()) {
        co_return RecordingError::outputFailure;
    }
    // Checked again before every segment, so that a resume after the microphone disappeared fails
    // instead of recording without audio.
    if (m_configuration->microphone) {
        const auto listed = m_services.audioSources->sources();
        const QString wanted = *m_configuration->microphone;
        const bool present =
            listed && std::any_of(listed->begin(), listed->end(),
                                  [&](const AudioSource& device) { return device.id == wanted; });
        if (!present) {
            co_return RecordingError::unavailableMicrophone;
        }
    }
    // The index is the count of closed segments, so the third segment is named "2-<UUID>.mp4". The
    // UUID keeps names distinct.
    const QByteArray name = QByteArray::number(m_closedSegments.size()) + '-' +
                            upperUuidText(QUuid::createUuid()).toLatin1() + ".mp4";
    auto segment = RecordingSegment::create(m_streamSession, m_workspace.folder(), name, m_clock);
    const QPointer<RecordingController> guard(this);
    segment->onFailure = [guard, id](RecordingFailure failure) {
        if (guard) {
            guard->fail(toFault(failure), id);
        }
    };
    // Stored before start is awaited, so that closeSegment and fail can reach the segment while it
    // starts.
    m_segment = segment;
    const RecordingSegment::Outcome started = co_await segment->start(token);
    if (!started) {
        co_return toFault(started.error());
    }
    // The clock runs only if the machine accepts `started` for this session; a stop during start
    // leaves it off.
    if (handle(RecordingEvent::Kind::started, id)) {
        m_activeStart = m_clock.now();
        startClock();
    }
    co_return Outcome();
}

// Recorded time is the closed stretches plus the running one; while paused or stopped it is just
// m_recorded.
ContinuousDuration RecordingController::currentElapsed() const {
    if (!m_activeStart) {
        return m_recorded;
    }
    return m_recorded + positive(m_clock.now() - *m_activeStart);
}

// Cancels any earlier ticker so only one runs. The ticker holds a QPointer and the clock's
// address, publishes elapsed time once per second, and ends on cancellation or when the controller
// is gone.
void RecordingController::startClock() {
    m_clockTask.cancel();
    const QPointer<RecordingController> guard(this);
    ContinuousClock* const clock = &m_clock;
    auto tick = [guard, clock](CancellationToken token) -> QCoro::Task<> {
        while (guard && !token.isCancelled()) {
            guard->setElapsed(guard->currentElapsed());
            try {
                co_await clock->sleepUntil(clock->now() + std::chrono::seconds(1), token);
            } catch (const CancellationError&) {
                co_return;
            }
        }
    };
    m_clockTask = startTask(std::move(tick), m_executor);
}

// Folds the running stretch into m_recorded: 10 s recorded plus a stretch begun 4 s ago gives 14
// s. A second call adds nothing, because m_activeStart is already cleared.
void RecordingController::stopClock() {
    if (m_activeStart) {
        m_recorded += positive(m_clock.now() - *m_activeStart);
    }
    m_activeStart.reset();
    setElapsed(m_recorded);
    m_clockTask.cancel();
}

// Returns without doing anything if there is no session or the machine rejects pause.
QCoro::Task<> RecordingController::pause() {
    const std::optional<RecordingSessionID> session = m_machine.sessionID();
    if (!session) {
        co_return;
    }
    const RecordingSessionID id = *session;
    if (!handle(RecordingEvent::Kind::pause, id)) {
        co_return;
    }
    // The clock stops before the segment finishes, so elapsed time freezes at the moment of the
    // pause.
    stopClock();
    auto body = [this, id]() -> QCoro::Task<Outcome> {
        try {
            const Outcome closed = co_await closeSegment();
            if (!closed) {
                co_return closed;
            }
        } catch (const CancellationError&) {
            co_return cancellationOutcome();
        }
        // segmentClosed is sent only after the segment file is finished; a failed close goes to
        // fail instead.
        handle(RecordingEvent::Kind::segmentClosed, id);
        co_return Outcome();
    };
    m_operation = startTask(std::move(body), m_executor);
    const TaskHandle<Outcome> operation = m_operation;
    const Outcome outcome = co_await operation.result();
    if (!outcome) {
        fail(outcome.error(), id);
    }
}

// Succeeds at once when no segment is open, as after a pause or a failure. The segment is copied
// because m_segment may change while finish is awaited.
QCoro::Task<RecordingController::Outcome> RecordingController::closeSegment() {
    if (!m_segment) {
        co_return Outcome();
    }
    const std::shared_ptr<RecordingSegment> segment = m_segment;
    const RecordingSegment::Outcome finished = co_await segment->finish();
    if (!finished) {
        co_return toFault(finished.error());
    }
    // Only a finished segment is listed for assembly.
    m_closedSegments.append(segment->name());
    if (m_segment == segment) {
        m_segment.reset();
    }
    // Also freezes elapsed time when finalize closes the last segment.
    stopClock();
    co_return Outcome();
}

QCoro::Task<> RecordingController::resume() {
    const std::optional<RecordingSessionID> session = m_machine.sessionID();
    if (!session) {
        co_return;
    }
    const RecordingSessionID id = *session;
    // The machine decides whether resuming is allowed; on rejection nothing is opened.
    if (!handle(RecordingEvent::Kind::resume, id)) {
        co_return;
    }
    auto body = [this, id](CancellationToken token) -> QCoro::Task<Outcome> {
        try {
            co_return co_await openSegment(id, token);
        } catch (const CancellationError&) {
            co_return cancellationOutcome();
        }
    };
    m_operation = startTask(std::move(body), m_executor);
    const TaskHandle<Outcome> operation = m_operation;
    const Outcome outcome = co_await operation.result();
    if (!outcome) {
        fail(outcome.error(), id);
    }
}

// A repeated stop awaits the finalization already running instead of starting another.
QCoro::Task<std::optional<QUrl>> RecordingController::stop() {
    if (m_finalization.valid()) {
        const TaskHandle<std::optional<QUrl>> running = m_finalization;
        co_return co_await running.result();
    }
    const std::optional<RecordingSessionID> session = m_machine.sessionID();
    if (!session) {
        co_return std::nullopt;
    }
    const RecordingSessionID id = *session;
    const RecordingState noted = m_machine.state();
    // The state before the stop is noted first, because accepting the stop changes it.
    if (!handle(RecordingEvent::Kind::stop, id)) {
        co_return std::nullopt;
    }
    stopClock();
    const bool early = noted.kind() == RecordingState::Kind::countingDown ||
                       noted.kind() == RecordingState::Kind::preparing;
    // Stopping during the countdown or preparation marks the session so that start and fail stay
    // quiet, and cancels the running start.
    if (early) {
        m_cancelledPreparation = id;
        m_operation.cancel();
    }
    // The current operation is passed as `last` so that finalize waits for a pending start, pause
    // or resume before closing anything.
    auto body = [this, last = m_operation, early, id]() -> QCoro::Task<std::optional<QUrl>> {
        co_return co_await finalize(last, early, id);
    };
    m_finalization = startTask(std::move(body), m_executor);
    const TaskHandle<std::optional<QUrl>> finalization = m_finalization;
    co_return co_await finalization.result();
}

QCoro::Task<std::optional<QUrl>> RecordingController::finalize(TaskHandle<Outcome> last, bool early,
                                                               RecordingSessionID id) {
    if (last.valid()) {
        const Outcome before = co_await last.result();
        // An early stop that cancelled preparation expects an error here, and carries on as long
        // as the machine is still finalizing.
        if (!before && !(early && isCurrent(id, RecordingState::Kind::finalizing))) {
            fail(before.error(), id);
            co_return std::nullopt;
        }
    }
    if (!isCurrent(id, RecordingState::Kind::finalizing)) {
        co_return std::nullopt;
    }

    Outcome closed;
    try {
        closed = co_await closeSegment();
    } catch (const CancellationError&) {
        closed = cancellationOutcome();
    }
    // After a normal stop, a failed close fails the session. After an early stop, the partial
    // segment is cancelled and the workspace removed instead.
    if (!closed) {
        if (!early) {
            fail(closed.error(), id);
            co_return std::nullopt;
        }
        const std::shared_ptr<RecordingSegment> segment = std::exchange(m_segment, nullptr);
        if (segment) {
            co_await segment->cancel();
        }
        m_workspace.remove();
    }

    if (m_streamSession) {
        const std::shared_ptr<RecordingStreamSession> session = m_streamSession;
        RecordingStreamSession::Outcome stopped;
        try {
            stopped = co_await session->stop();
        } catch (const CancellationError&) {
            stopped = RecordingError::cancelled;
        }
        // Stream errors are reported only for a normal stop.
        if (!stopped && !early) {
            fail(toFault(stopped.error()), id);
            co_return std::nullopt;
        }
    }
    m_streamSession.reset();
    removeMicrophoneObserver();

    // With nothing recorded there is no movie: the session completes, and the workspace is retired
    // rather than kept.
    if (m_closedSegments.isEmpty()) {
        handle(RecordingEvent::Kind::completed, id);
        m_workspace.retire();
        closeControls();
        co_return std::nullopt;
    }
    // From here on the recording has something to keep: a failure is one, even after a stop
    // during the countdown, so that the machine leaves finalizing and the workspace is kept.
    if (m_cancelledPreparation == id) {
        m_cancelledPreparation.reset();
    }
    // Both the planned name and the held workspace are needed for assembly and the move.
    if (!m_finalURL || !m_workspace.isHeld()) {
        fail(RecordingError::outputFailure, id);
        co_return std::nullopt;
    }

    // Segments and output are named relative to the workspace's folder descriptor.
    const AssemblyResult assembled =
        co_await m_services.assemble(m_workspace.folder()->get(), m_closedSegments, joinedName);
    if (!assembled) {
        fail(toFault(assembled.error()), id);
        co_return std::nullopt;
    }
    // A failure during assembly, such as a removed microphone, has already moved the machine on;
    // the result is abandoned.
    if (!isCurrent(id, RecordingState::Kind::finalizing)) {
        co_return std::nullopt;
    }
    if (!m_workspace.isHeld()) {
        fail(RecordingError::outputFailure, id);
        co_return std::nullopt;
    }
    const Result<QUrl, std::error_code> moved = m_workspace.moveOut(joinedName, m_finalName);
    if (!moved) {
        fail(moved.error(), id);
        co_return std::nullopt;
    }

    const QUrl movie = *moved;
    m_finalURL = movie;
    handle(RecordingEvent::Kind::completed, id);
    // The workspace is removed only after the movie has been moved out of it.
    m_workspace.remove();
    closeControls();
    if (m_onFinished) {
        m_onFinished(movie);
    }
    co_return movie;
}

void RecordingController::closeControls() {
    m_controls.close();
    removeMicrophoneObserver();
}

// Replaces any earlier subscription, so only the current device is watched.
void RecordingController::observeMicrophone(const QString& deviceId, RecordingSessionID id) {
    removeMicrophoneObserver();
    const QPointer<RecordingController> guard(this);
    m_microphoneObserver =
        m_services.microphoneRemovals->observe([guard, deviceId, id](const QString& name) {
            if (guard && name == deviceId) {
                guard->fail(RecordingError::unavailableMicrophone, id);
            }
        });
}

void RecordingController::removeMicrophoneObserver() {
    m_microphoneObserver.reset();
}

void RecordingController::fail(const RecordingFault& fault, RecordingSessionID id) {
    // An error caused by stop cancelling preparation is not reported as a failure.
    if (m_cancelledPreparation == id) {
        return;
    }
    // The machine decides whether a failure applies to this session; stale or repeated failures
    // end here.
    if (!handle(RecordingEvent::Kind::failure, id)) {
        return;
    }
    qCWarning(lcRecording).noquote().nospace()
        << "Recording failed: " << faultDomain(fault) << " code " << faultCode(fault);
    const QString message = faultMessage(fault);
    setErrorMessage(message);

    // The workspace stays locked until the stream no longer writes into it.
    std::shared_ptr<const files::LockedFolder> lock = m_workspace.keep();
    m_clockTask.cancel();
    // The segment and stream are taken out of the members, so finalize and closeSegment find
    // nothing left to close.
    auto segment = std::exchange(m_segment, nullptr);
    auto session = std::exchange(m_streamSession, nullptr);
    auto shutDown = [segment, session, lock]() -> QCoro::Task<> {
        if (segment) {
            co_await segment->cancel();
        }
        if (session) {
            try {
                (void)co_await session->stop();
            } catch (const CancellationError&) {
            }
        }
    };
    // Finished shutdowns are dropped, so the list only holds tasks that may still be running.
    std::erase_if(m_shutdowns, [](const TaskHandle<>& task) { return task.isFinished(); });
    m_shutdowns.push_back(startTask(std::move(shutDown), m_executor));
    closeControls();
    if (m_onFailure) {
        m_onFailure(message);
    }
}

// The list is copied, so shutdowns added while waiting are not included and iteration is not
// disturbed.
QCoro::Task<> RecordingController::settled() const {
    const std::vector<TaskHandle<>> shutdowns = m_shutdowns;
    for (const TaskHandle<>& shutdown : shutdowns) {
        co_await shutdown.finished();
    }
}

void RecordingController::adoptLeftoverWorkspaces(const QUrl& saveFolder) {
    m_workspace.adoptLeftovers(saveFolder);
}

} // namespace vimble
