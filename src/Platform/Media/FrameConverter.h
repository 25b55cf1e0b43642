#pragma once

#include "Platform/Media/MediaEngine.h"

#include <QSize>

#include <cstdint>

struct SwsContext;
struct AVBufferPool;

namespace vimble {

// BGRX rows to YUV 4:2:0 at the output size: at the same size directly (bgrxToI420), scaled in
// slices on a few threads.
class FrameConverter final : public MediaEngine::Converter {
public:
    FrameConverter(QSize source, QSize output, int threads);
    ~FrameConverter() override;
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    [[nodiscard]] bool isValid() const;
    // Null when the conversion failed.
    [[nodiscard]] SharedYuvFrame convert(const std::uint8_t* bgrx, int strideBytes) override;

private:
    QSize m_source;
    QSize m_output;
    SwsContext* m_context = nullptr; // only when scaling
    // Pictures come back here when their last writer is done with them: a fresh allocation for
    // each frame would fault in megabytes of new pages every tick.
    AVBufferPool* m_pool = nullptr;
};

} // namespace vimble
