#pragma once

#include "VimbleCore/CaptureAction.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace vimble {

// What the application model needs of the capture session: the state the status is made of, a
// start, the hot keys' actions, the permission check on activation and an orderly end.
class CaptureSessionControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CaptureSessionControl() override = default;

    [[nodiscard]] virtual bool hasScreenPermission() const = 0;
    [[nodiscard]] virtual bool isCapturing() const = 0;
    [[nodiscard]] virtual bool isPublishingVideo() const = 0;
    // The recording machine is counting down, preparing, recording, pausing, paused, resuming or
    // finalizing.
    [[nodiscard]] virtual bool isRecordingActive() const = 0;
    // A capture, a picker, a recording or a publication runs: new actions are dropped.
    [[nodiscard]] virtual bool isBusy() const = 0;

    virtual void start() = 0;
    virtual void perform(CaptureAction action) = 0;
    virtual void refreshPermission() = 0;
    // Asks for the permission in the background; a session that cannot ask does nothing.
    virtual void requestScreenPermission() {}
    // Preview mode: the session shows what it is given and starts nothing.
    virtual void setPreview(bool preview) = 0;
    // Pickers closed, running work cancelled, a recording stopped and finished; returns once
    // everything outstanding has ended.
    virtual QCoro::Task<> shutdown() = 0;

signals:
    // Any of the state above changed.
    void stateChanged();
};

} // namespace vimble
