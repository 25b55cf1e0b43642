#pragma once

#include "Vimble/CaptureSessionControl.h"
#include "Vimble/SessionDependencies.h"

#include "Platform/Async/Cancellation.h"
#include "Platform/Async/ObservableValue.h"
#include "Platform/Async/TaskHandle.h"
#include "VimbleCapture/CaptureFailure.h"
#include "VimbleCapture/CaptureTarget.h"
#include "VimbleCore/CaptureAction.h"
#include "VimbleRecording/RecordingFault.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <system_error>
#include <variant>

namespace vimble {

class PreferencesStore;
class RecordingSelectionOptions;

// The one owner of the running capture or recording: every capture action ends here, runs from
// the permission and the folder lease through the picker and the grab to a named file on the
// shelf, or ends with one sentence in errorMessage, which also goes to reportError. Main thread.
class CaptureSessionCoordinator final : public CaptureSessionControl {
    Q_OBJECT
public:
    // Reserving or writing a still capture in the save folder failed.
    struct SaveFailure {
        bool operator==(const SaveFailure&) const = default;
    };
    // The save folder's lease could not be had.
    struct FolderFailure {
        std::error_code code;
        bool operator==(const FolderFailure&) const = default;
    };
    // Everything a run can end with; cancellation arrives as CancellationError instead.
    using Failure = std::variant<FolderFailure, CaptureFailure, SaveFailure, RecordingFault>;

    // Takes over the preferences' recording hook and the recorder's finish and failure hooks.
    CaptureSessionCoordinator(SessionDependencies dependencies, PreferencesStore& preferences,
                              QObject* parent = nullptr);
    ~CaptureSessionCoordinator() override;

    [[nodiscard]] bool hasScreenPermission() const override { return m_hasScreenPermission.get(); }
    [[nodiscard]] bool isCapturing() const override { return m_isCapturing.get(); }
    [[nodiscard]] bool isPublishingVideo() const override { return m_isPublishingVideo.get(); }
    [[nodiscard]] bool isRecordingActive() const override;
    [[nodiscard]] bool isBusy() const override;

    void start() override;
    void perform(CaptureAction action) override;
    void refreshPermission() override;
    void requestScreenPermission() override;
    void setPreview(bool preview) override { m_snapshot = preview; }
    QCoro::Task<> shutdown() override;

    [[nodiscard]] const std::optional<QString>& errorMessage() const {
        return m_errorMessage.get();
    }
    // Stores the sentence and, unless in preview, shows it, also when it repeats the last one.
    void setErrorMessage(const QString& sentence);
    [[nodiscard]] bool snapshot() const { return m_snapshot; }
    [[nodiscard]] bool isShuttingDown() const { return m_isShuttingDown; }
    [[nodiscard]] const SessionDependencies& dependencies() const { return m_dependencies; }

    [[nodiscard]] static QString message(const Failure& failure);
    // Why the screen cannot be read, in the words the session and the menu share.
    [[nodiscard]] static QString permissionMessage();

signals:
    void isCapturingChanged(bool capturing);
    void isPublishingVideoChanged(bool publishing);
    void hasScreenPermissionChanged(bool permission);
    void errorMessageChanged(const std::optional<QString>& message);

private:
    using Preparation = std::optional<SessionFolderAccess>;

    void applyRecordingPreferences();
    QCoro::Task<> run(CaptureAction action, CancellationToken token);
    QCoro::Task<Result<void, Failure>> runSteps(CaptureAction action, CancellationToken token);
    QCoro::Task<std::optional<CaptureTarget>>
    selectTarget(CaptureAction action, std::shared_ptr<RecordingSelectionOptions> options,
                 CancellationToken token);
    QCoro::Task<Result<void, Failure>> startRecording(const CaptureTarget& target,
                                                      std::shared_ptr<const FileAccessLease> lease);
    void releaseRecordingAccessIfIdle();
    void trackFileWrite(ArtifactPublishing::WriteCompletion completion);
    void recordingFinished(const QUrl& movie);
    void recordingFailed(const QString& message);
    void finishOperation();
    void setCapturing(bool capturing);
    void setPublishingVideo(bool publishing);
    void setHasScreenPermission(bool permission);

    ObservableValue<bool> m_isCapturing{false};
    ObservableValue<bool> m_isPublishingVideo{false};
    ObservableValue<bool> m_hasScreenPermission{false};
    ObservableValue<std::optional<QString>> m_errorMessage;
    SessionDependencies m_dependencies;
    PreferencesStore& m_preferences;
    std::shared_ptr<const FileAccessLease> m_recordingAccess;
    TaskHandle<> m_activeOperation;
    TaskHandle<> m_completionTask;
    TaskHandle<> m_fileWrites;
    bool m_selectionClosedByAnswer = false;
    TaskHandle<> m_permissionTask;
    bool m_snapshot = false;
    bool m_isShuttingDown = false;
};

} // namespace vimble
