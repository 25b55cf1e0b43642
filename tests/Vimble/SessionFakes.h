/*
 * Test doubles for a capture session's services, with SessionFakes owning one of each and handing
 * them out as a SessionDependencies. The two pickers and the publication append to one shared
 * QStringList, and the folder, error, sound and reap callbacks append to it too, so a test can
 * check the order of events across services. The pickers and the publication park each request on
 * a OneShot that the test settles later through answer(), answerRecording() or the writes list, or
 * that cancel() settles with an empty or cancelled result. SessionFakes must outlive, and stay at
 * the same address as, any dependencies it has handed out, because those hold plain pointers and
 * lambdas capturing this.
 */
#pragma once

#include "Vimble/ArtifactPublishing.h"
#include "Vimble/SessionDependencies.h"

#include "Platform/Async/OneShot.h"
#include "VimbleCapture/AreaSelecting.h"
#include "VimbleCapture/FakeScreenCapturing.h"
#include "VimbleCapture/FakeScreenPermission.h"
#include "VimbleCapture/RecordingSelectionOptions.h"
#include "VimbleCapture/WindowSelecting.h"
#include "VimblePlatform/FakeMicrophoneAccess.h"
#include "VimbleRecording/FakeRecordingController.h"

#include <QStringList>

#include <cerrno>
#include <deque>
#include <memory>
#include <optional>

namespace vimble::test {

// Every fake writes what happens to it into one log, so tests see the order across services.
using SessionLog = std::shared_ptr<QStringList>;

// Hands back the URL it was made with; the folder access below wraps /save in one.
class FakeLease final : public FileAccessLease {
public:
    explicit FakeLease(QUrl url)
        : m_url(std::move(url)) {}
    [[nodiscard]] QUrl url() const override { return m_url; }

private:
    QUrl m_url;
};

// A picker that stays open until the test answers or something cancels it.
class FakeAreaPicker final : public AreaSelecting {
public:
    explicit FakeAreaPicker(SessionLog log)
        : m_log(std::move(log)) {}

    // Logs which mode was asked for, then waits until answer() or cancel() delivers; the second
    // flag and the token are not read. A second call before an answer replaces the pending
    // OneShot, so only the newest request can then be answered.
    QCoro::Task<std::optional<CaptureTarget>> choose(bool window, bool,
                                                     CancellationToken) override {
        m_log->append(window ? QStringLiteral("window mode choose")
                             : QStringLiteral("area choose"));
        m_area.emplace();
        // Waiting on a local copy rather than on m_area keeps the awaited object alive after
        // answer() resets m_area.
        const OneShot<std::optional<CaptureTarget>> answer = *m_area;
        co_return co_await answer.wait();
    }
    QCoro::Task<RecordingSelectionOutcome>
    chooseRecording(std::shared_ptr<RecordingSelectionOptions> options,
                    CancellationToken) override {
        // The log records the microphone choice the session passed in, and lastOptions keeps the
        // same options object for later checks.
        m_log->append(QStringLiteral("recording choose mic=%1").arg(options->microphone()));
        lastOptions = options;
        // Scripted outcomes are used first, oldest first, and return at once without opening the
        // picker, so isOpen() stays false for them; once the queue is empty the call waits like
        // choose().
        if (!scripted.empty()) {
            const RecordingSelectionOutcome outcome = scripted.front();
            scripted.pop_front();
            co_return outcome;
        }
        m_recording.emplace();
        const OneShot<RecordingSelectionOutcome> answer = *m_recording;
        co_return co_await answer.wait();
    }
    // Settles whichever question is pending: the area one with no target and the recording one as
    // cancelled. Each answer call does nothing when its question is not open, so cancel() with
    // nothing pending only writes its log entry.
    void cancel() override {
        m_log->append(QStringLiteral("area cancel"));
        answer(std::nullopt);
        answerRecording(RecordingSelectionOutcome::cancelled());
    }
    // Only counts; unlike cancel() it leaves any pending question open and writes nothing to the
    // log.
    void dismiss() override { ++dismissals; }

    // Delivers once and clears the slot, so a later answer or cancel finds nothing open and is
    // ignored.
    void answer(std::optional<CaptureTarget> target) {
        if (m_area) {
            m_area->deliver(target);
            m_area.reset();
        }
    }
    void answerRecording(RecordingSelectionOutcome outcome) {
        if (m_recording) {
            m_recording->deliver(outcome);
            m_recording.reset();
        }
    }
    // True while either question still waits for its answer.
    [[nodiscard]] bool isOpen() const { return m_area || m_recording; }

    std::deque<RecordingSelectionOutcome> scripted;
    std::shared_ptr<RecordingSelectionOptions> lastOptions;
    int dismissals = 0;

private:
    SessionLog m_log;
    std::optional<OneShot<std::optional<CaptureTarget>>> m_area;
    std::optional<OneShot<RecordingSelectionOutcome>> m_recording;
};

class FakeWindowPicker final : public WindowSelecting {
public:
    explicit FakeWindowPicker(SessionLog log)
        : m_log(std::move(log)) {}

    QCoro::Task<std::optional<CaptureTarget>> select(CancellationToken token) override {
        // A token already cancelled throws before anything is logged or opened, so the log then
        // has no window choose entry.
        token.throwIfCancelled();
        m_log->append(QStringLiteral("window choose"));
        m_open.emplace();
        const OneShot<std::optional<CaptureTarget>> answer = *m_open;
        co_return co_await answer.wait();
    }
    void cancel() override {
        m_log->append(QStringLiteral("window cancel"));
        answer(std::nullopt);
    }
    void answer(std::optional<CaptureTarget> target) {
        if (m_open) {
            m_open->deliver(target);
            m_open.reset();
        }
    }

private:
    SessionLog m_log;
    std::optional<OneShot<std::optional<CaptureTarget>>> m_open;
};

// Publishes nothing: each still's write waits until the test ends it.
class FakePublication final : public ArtifactPublishing {
public:
    explicit FakePublication(SessionLog log)
        : m_log(std::move(log)) {}

    QCoro::Task<Result<WriteCompletion, CaptureStoreError>>
    publish(QImage image, std::shared_ptr<const FileAccessLease>, double scale) override {
        m_log->append(
            QStringLiteral("publish %1x%2 @%3").arg(image.width()).arg(image.height()).arg(scale));
        // A refusal returns the reservation error at once and adds nothing to writes, so indices
        // in writes count only accepted publishes.
        if (refuses) {
            co_return CaptureFileStoreError::reservationFailed;
        }
        // The write waits on this OneShot: a test delivers true through writes[i] to end it in
        // success, or false to end it in a disk-full FileSystemError.
        const OneShot<bool> written;
        writes.push_back(written);
        // The lambda holds its own OneShot, so the pending write does not depend on publish()'s
        // frame once publish() has returned.
        auto write = [written]() -> QCoro::Task<Result<void, CaptureStoreError>> {
            const bool ok = co_await written.wait();
            if (!ok) {
                co_return FileSystemError{ENOSPC};
            }
            co_return Result<void, CaptureStoreError>();
        };
        // publish() returns as soon as the write is started; the write's outcome only arrives when
        // the test delivers to its OneShot.
        co_return startTask(std::move(write));
    }
    QCoro::Task<Result<void, CaptureStoreError>>
    publishRecording(QUrl movie, std::shared_ptr<const FileAccessLease>) override {
        m_log->append(QStringLiteral("publish recording ") + movie.fileName());
        // With no recordingDone the result returns at once and no recording published entry is
        // logged.
        if (!recordingDone) {
            co_return recordingResult;
        }
        const OneShot<bool> done = *recordingDone;
        // The delivered value is not read; the delivery only releases the wait, and the log entry
        // after it marks the finish.
        co_await done.wait();
        m_log->append(QStringLiteral("recording published"));
        co_return recordingResult;
    }

    bool refuses = false;
    std::vector<OneShot<bool>> writes;
    // Default-constructed, which is the same success value the still write returns above; a test
    // sets an error here to make the recording's publication fail.
    Result<void, CaptureStoreError> recordingResult;
    // When set, the recording's publication waits for it.
    std::optional<OneShot<bool>> recordingDone;

private:
    SessionLog m_log;
};

// The session's services over fakes; the folder answers with `folder`.
struct SessionFakes {
    // Screen permission starts granted and the body marks the microphone authorized, so a session
    // built from these fakes has every access by default; only the pickers and the publication
    // receive the shared log.
    SessionFakes()
        : log(std::make_shared<QStringList>())
        , capture(std::make_shared<FakeScreenCapturing>())
        , permission(std::make_shared<FakeScreenPermission>(true))
        , microphone(std::make_shared<FakeMicrophoneAccess>())
        , areaPicker(std::make_shared<FakeAreaPicker>(log))
        , windowPicker(std::make_shared<FakeWindowPicker>(log))
        , recording(std::make_shared<FakeRecordingController>())
        , publication(std::make_shared<FakePublication>(log)) {
        microphone->current = MicrophoneAuthorization::authorized;
    }

    SessionDependencies dependencies() {
        SessionDependencies made;
        // Plain pointers from get(): ownership stays with this struct's shared_ptrs.
        made.capture = capture.get();
        made.permission = permission.get();
        made.microphone = microphone.get();
        made.areaPicker = areaPicker.get();
        made.windowPicker = windowPicker.get();
        made.recording = recording.get();
        made.publication = publication.get();
        // The folder entry is logged before folderBroken is checked, so a broken folder still
        // shows in the log. Each working call makes a new lease on /save, and a broken one returns
        // the not-a-directory error code.
        made.folderAccess = [this]() -> SessionFolderAccess {
            log->append(QStringLiteral("folder"));
            if (folderBroken) {
                return std::make_error_code(std::errc::not_a_directory);
            }
            return std::shared_ptr<const FileAccessLease>(
                std::make_shared<FakeLease>(QUrl::fromLocalFile(QStringLiteral("/save"))));
        };
        // Reads display when called, so a test may change it or set it to nullopt after
        // dependencies() was made.
        made.currentDisplay = [this] { return display; };
        made.reportError = [this](const QString& message) {
            log->append(QStringLiteral("report ") + message);
        };
        made.playCaptureSound = [this] { log->append(QStringLiteral("sound")); };
        made.reapStaleDragCopies = [this] { log->append(QStringLiteral("reap")); };
        return made;
    }

    SessionLog log;
    std::shared_ptr<FakeScreenCapturing> capture;
    std::shared_ptr<FakeScreenPermission> permission;
    std::shared_ptr<FakeMicrophoneAccess> microphone;
    std::shared_ptr<FakeAreaPicker> areaPicker;
    std::shared_ptr<FakeWindowPicker> windowPicker;
    std::shared_ptr<FakeRecordingController> recording;
    std::shared_ptr<FakePublication> publication;
    // Read by the folder access on each call, not when dependencies() runs.
    bool folderBroken = false;
    std::optional<std::uint32_t> display = 7;
};

} // namespace vimble::test
