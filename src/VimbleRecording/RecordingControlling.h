#pragma once

#include "Base/Result.h"
#include "Platform/Async/ContinuousClock.h"
#include "VimbleCore/RecordingMachine.h"
#include "VimbleRecording/RecordingFault.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace vimble {

// What the capture session, the menu and the recording controls know of the recorder: its state,
// start, pause, resume and stop. Main thread. Each change signal is emitted after the new value is
// stored; `machineChanged`, `onFinishedChanged` and `onFailureChanged` on every write, the others
// only on a real change.
class RecordingControlling : public QObject {
    Q_OBJECT
public:
    using FinishedCallback = std::function<void(const QUrl& movie)>;
    using FailureCallback = std::function<void(const QString& message)>;

    using QObject::QObject;

    [[nodiscard]] virtual RecordingMachine machine() const = 0;
    // Recorded time without the paused stretches.
    [[nodiscard]] virtual ContinuousDuration elapsed() const = 0;
    [[nodiscard]] virtual std::optional<QString> errorMessage() const = 0;
    // Workspace folders kept on disk after failures, oldest first, each once; only grows.
    [[nodiscard]] virtual QList<QUrl> recoveryFolders() const = 0;
    [[nodiscard]] std::optional<QUrl> recoveryFolder() const {
        const QList<QUrl> folders = recoveryFolders();
        return folders.isEmpty() ? std::nullopt : std::optional<QUrl>(folders.last());
    }

    // The microphone (a source id) the next recording uses; none for the default one.
    [[nodiscard]] virtual std::optional<QString> selectedMicrophoneID() const = 0;
    virtual void setSelectedMicrophoneID(std::optional<QString> id) = 0;
    [[nodiscard]] virtual bool showClicks() const = 0;
    virtual void setShowClicks(bool show) = 0;

    [[nodiscard]] virtual FinishedCallback onFinished() const = 0;
    virtual void setOnFinished(FinishedCallback callback) = 0;
    [[nodiscard]] virtual FailureCallback onFailure() const = 0;
    virtual void setOnFailure(FailureCallback callback) = 0;

    // Starts a recording of the display (its RandR output id), or of `area` in the display's
    // points, after a countdown of that many seconds (0 or less: none), into the save folder.
    // Returns once the first segment writes or the start ended early. A start while a recording
    // is active returns at once, changing nothing. A failure has been reported through
    // errorMessage and onFailure before it returns (unless a stop had begun).
    [[nodiscard]] virtual QCoro::Task<Result<void, RecordingFault>>
    start(std::uint32_t displayId, std::optional<QRectF> area, bool microphone,
          int countdownSeconds, QUrl saveFolder) = 0;
    // The finished movie, or none; a second stop returns the first stop's result.
    [[nodiscard]] virtual QCoro::Task<std::optional<QUrl>> stop() = 0;
    [[nodiscard]] virtual QCoro::Task<> pause() = 0;
    [[nodiscard]] virtual QCoro::Task<> resume() = 0;

    // At launch: workspaces that earlier runs left in the save folder, and those kept earlier
    // wherever the save folder was then, join recoveryFolders.
    virtual void adoptLeftoverWorkspaces(const QUrl& saveFolder) = 0;

signals:
    void machineChanged(const vimble::RecordingMachine& machine);
    void elapsedChanged(vimble::ContinuousDuration elapsed);
    void errorMessageChanged(const std::optional<QString>& message);
    void recoveryFoldersChanged(const QList<QUrl>& folders);
    void selectedMicrophoneIDChanged(const std::optional<QString>& id);
    void showClicksChanged(bool show);
    void onFinishedChanged();
    void onFailureChanged();
};

} // namespace vimble
