#pragma once

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/Executor.h"
#include "Platform/Async/ObservableValue.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/Media/AssemblyResult.h"
#include "Platform/Pulse/AudioSources.h"
#include "Platform/Pulse/MicrophoneRemovals.h"
#include "Platform/ScreenStream/ScreenStream.h"
#include "Platform/ScreenStream/ShareableContent.h"
#include "Platform/Storage/UserDefaults.h"
#include "VimblePlatform/MicrophoneAccessProviding.h"
#include "VimbleRecording/RecordingControlling.h"
#include "VimbleRecording/RecordingControlsHandOff.h"
#include "VimbleRecording/RecordingSegment.h"
#include "VimbleRecording/RecordingStreamSession.h"
#include "VimbleRecording/RecordingWorkspace.h"

#include <QDateTime>

#include <memory>
#include <vector>

namespace vimble {

class MediaEngine;

// What the controller records with. live() is the desktop's; tests put fakes in its place.
struct RecordingServices {
    using StreamFactory =
        std::function<std::shared_ptr<ScreenStream>(const ScreenStreamConfiguration&)>;
    // Segments and output are named under the workspace's folder descriptor.
    using Assembler = std::function<QCoro::Task<AssemblyResult>(
        int folderFd, QList<QByteArray> segments, QByteArray output)>;

    std::shared_ptr<ShareableContentProviding> content;
    std::shared_ptr<MicrophoneAccessProviding> microphoneAccess;
    std::shared_ptr<AudioSources> audioSources;
    std::shared_ptr<MicrophoneRemovals> microphoneRemovals;
    StreamFactory makeStream;
    Assembler assemble;
    // Optional: without it a recording shows no controls.
    RecordingControlsFactory makeControls;
    ContinuousClock* clock = nullptr;
    Executor* executor = nullptr;
    // Wall-clock time, for the movie's name only.
    std::function<QDateTime()> currentTime;
    // Optional: where kept workspaces are remembered across runs, so that they are offered
    // again after the save folder changed. Outlives the controller.
    UserDefaults* defaults = nullptr;

    // Streams and joins through `media`, which outlives the services.
    [[nodiscard]] static RecordingServices live(MediaEngine& media,
                                                RecordingControlsFactory makeControls = {},
                                                UserDefaults* defaults = nullptr);
};

// The one object that drives screen recordings: a countdown, then the stream with one segment file
// per recorded stretch in a hidden workspace of the save folder (RecordingWorkspace); pause closes
// the segment, resume opens the next, and stop joins them into one movie that is moved next to the
// workspace under its final name. A failure keeps the workspace on disk for recovery. Main thread.
//
// The controller must outlive the start, pause, resume and stop it runs; callbacks it hands out
// hold it weakly.
class RecordingController final : public RecordingControlling {
    Q_OBJECT
public:
    explicit RecordingController(RecordingServices services, QObject* parent = nullptr);
    ~RecordingController() override;

    static constexpr int framesPerSecond = 30;
    static constexpr int ownApplicationFetches = 8;
    static constexpr std::chrono::milliseconds ownApplicationPause{100};

    RecordingMachine machine() const override { return m_machine; }
    ContinuousDuration elapsed() const override { return m_elapsed.get(); }
    std::optional<QString> errorMessage() const override { return m_errorMessage.get(); }
    QList<QUrl> recoveryFolders() const override { return m_workspace.kept(); }
    std::optional<QString> selectedMicrophoneID() const override {
        return m_selectedMicrophoneID.get();
    }
    void setSelectedMicrophoneID(std::optional<QString> id) override;
    bool showClicks() const override { return m_showClicks.get(); }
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

    // Waits until the streams that failures stopped in the background have ended, so that
    // nothing writes into a kept workspace any more.
    [[nodiscard]] QCoro::Task<> settled() const;

    // The stream configuration of the current or last recording.
    [[nodiscard]] const std::optional<ScreenStreamConfiguration>& configuration() const {
        return m_configuration;
    }
    // Where the finished movie goes.
    [[nodiscard]] const std::optional<QUrl>& finalURL() const { return m_finalURL; }
    // Names in the workspace.
    [[nodiscard]] const QList<QByteArray>& closedSegments() const { return m_closedSegments; }

private:
    using Outcome = Result<void, RecordingFault>;

    struct StartRequest {
        std::uint32_t displayId = 0;
        std::optional<QRectF> area;
        bool microphone = false;
        int countdown = 0;
        QUrl saveFolder;
    };

    QCoro::Task<Outcome> runStart(StartRequest request, RecordingSessionID id,
                                  CancellationToken token);
    QCoro::Task<Outcome> prepare(const StartRequest& request, RecordingSessionID id,
                                 CancellationToken token);
    QCoro::Task<Result<ShareableContent, RecordingFault>>
    waitForOwnApplication(CancellationToken token);
    QCoro::Task<Result<QString, RecordingFault>> chooseMicrophone(RecordingSessionID id,
                                                                  CancellationToken token);
    QCoro::Task<Outcome> openSegment(RecordingSessionID id, CancellationToken token);
    QCoro::Task<Outcome> closeSegment();
    QCoro::Task<std::optional<QUrl>> finalize(TaskHandle<Outcome> last, bool early,
                                              RecordingSessionID id);

    void fail(const RecordingFault& fault, RecordingSessionID id);
    void observeMicrophone(const QString& deviceId, RecordingSessionID id);
    void removeMicrophoneObserver();
    void closeControls();

    void startClock();
    void stopClock();
    [[nodiscard]] ContinuousDuration currentElapsed() const;

    bool handle(RecordingEvent event, const RecordingSessionID& id);
    [[nodiscard]] bool isCurrent(const RecordingSessionID& id, RecordingState::Kind kind) const;
    [[nodiscard]] static Outcome cancellationOutcome() { return RecordingCancellation{}; }
    void setElapsed(ContinuousDuration elapsed);
    void setErrorMessage(std::optional<QString> message);

    RecordingServices m_services;
    ContinuousClock& m_clock;
    Executor& m_executor;

    RecordingMachine m_machine;
    ObservableValue<ContinuousDuration> m_elapsed{ContinuousDuration::zero()};
    ObservableValue<std::optional<QString>> m_errorMessage;
    ObservableValue<std::optional<QString>> m_selectedMicrophoneID;
    ObservableValue<bool> m_showClicks{true};
    FinishedCallback m_onFinished;
    FailureCallback m_onFailure;

    std::shared_ptr<RecordingSegment> m_segment;
    QList<QByteArray> m_closedSegments;
    TaskHandle<Outcome> m_operation;
    TaskHandle<std::optional<QUrl>> m_finalization;
    TaskHandle<> m_clockTask;
    std::vector<TaskHandle<>> m_shutdowns;
    std::optional<ScreenStreamConfiguration> m_configuration;
    std::shared_ptr<RecordingStreamSession> m_streamSession;
    std::optional<QUrl> m_finalURL;
    QByteArray m_finalName;
    std::optional<ContinuousInstant> m_activeStart;
    ContinuousDuration m_recorded{};
    RecordingControlsHandOff m_controls;
    RecordingWorkspace m_workspace;
    std::optional<RecordingSessionID> m_cancelledPreparation;
    MicrophoneRemovalSubscription m_microphoneObserver;
};

} // namespace vimble
