#pragma once

#include "Vimble/CaptureSessionControl.h"

namespace vimble {

// The session of a build without the capture coordinator: it reports whether the screen can be
// read and runs nothing, so the tray, the keys' switch and quitting work on their own.
class StandInCaptureSession final : public CaptureSessionControl {
    Q_OBJECT
public:
    using CaptureSessionControl::CaptureSessionControl;

    [[nodiscard]] bool hasScreenPermission() const override { return m_permission; }
    [[nodiscard]] bool isCapturing() const override { return false; }
    [[nodiscard]] bool isPublishingVideo() const override { return false; }
    [[nodiscard]] bool isRecordingActive() const override { return false; }
    [[nodiscard]] bool isBusy() const override { return false; }

    void start() override;
    void perform(CaptureAction action) override;
    void refreshPermission() override;
    void setPreview(bool preview) override { m_preview = preview; }
    QCoro::Task<> shutdown() override;

private:
    bool m_permission = true;
    bool m_preview = false;
};

} // namespace vimble
