#pragma once

#include <QSize>

#include <cstdint>
#include <memory>

struct SwsContext;
struct AVBufferPool;

namespace vimble {

// One picture in the encoders' format (YUV 4:2:0), shared read-only between the writers of a
// stream.
struct YuvFrame;
using SharedYuvFrame = std::shared_ptr<const YuvFrame>;

// BGRX rows to YUV 4:2:0 at the output size, in slices on a few threads.
class FrameConverter {
public:
    FrameConverter(QSize source, QSize output, int threads);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    [[nodiscard]] bool isValid() const { return m_context != nullptr; }
    // Null when the conversion failed.
    [[nodiscard]] SharedYuvFrame convert(const std::uint8_t* bgrx, int strideBytes);

private:
    QSize m_source;
    QSize m_output;
    SwsContext* m_context = nullptr;
    // Pictures come back here when their last writer is done with them: a fresh allocation for
    // each frame would fault in megabytes of new pages every tick.
    AVBufferPool* m_pool = nullptr;
};

} // namespace vimble
