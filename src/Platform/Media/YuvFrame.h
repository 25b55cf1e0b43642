#pragma once

// Inside the media module only: the picture behind SharedYuvFrame.

#include "Platform/Media/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vimble {

struct YuvFrame {
    explicit YuvFrame(AVFrame* f)
        : frame(f) {}
    ~YuvFrame() { av_frame_free(&frame); }
    YuvFrame(const YuvFrame&) = delete;
    YuvFrame& operator=(const YuvFrame&) = delete;

    AVFrame* frame;
};

} // namespace vimble
