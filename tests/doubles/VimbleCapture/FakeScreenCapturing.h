#pragma once

#include "VimbleCapture/ScreenCapturing.h"

#include <QList>

namespace vimble {

// Hands out a set image or failure and records what it was asked, for tests and previews.
class FakeScreenCapturing : public ScreenCapturing {
public:
    Result<QImage, CaptureFailure> answer = QImage(4, 3, QImage::Format_RGB32);
    double scale = 1.0;

    QList<CaptureTarget> targets;
    int prepares = 0;
    int discards = 0;

    QCoro::Task<Result<QImage, CaptureFailure>> capture(CaptureTarget target,
                                                        CancellationToken token = {}) override {
        token.throwIfCancelled();
        targets << target;
        co_return answer;
    }
    [[nodiscard]] double pixelScale(const CaptureTarget&) const override { return scale; }
    void prepare() override { ++prepares; }
    void discardPreparation() override { ++discards; }
};

} // namespace vimble
