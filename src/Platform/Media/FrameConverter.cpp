/*
 * Turns one grabbed BGRX picture into a YUV 4:2:0 frame taken from a buffer pool, ready for the
 * encoders. The constructor sizes the pool for one output picture. Only when the sizes differ does
 * it also set up a bilinear scaler. isValid reports whether the pool and the scaler exist, and
 * convert does nothing otherwise. Each convert takes a pool buffer, lays the three planes over it,
 * and fills them with bgrxToI420 at the same size or with the scaler otherwise. The result is
 * wrapped in a shared YuvFrame.
 */
#include "Platform/Media/FrameConverter.h"

#include "Platform/Media/BgrxToI420.h"
#include "Platform/Media/YuvFrame.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace vimble {
namespace {

// The buffer size in the constructor and the plane layout in convert must use this same alignment,
// or the planes laid out over a pooled buffer could run past its end.
constexpr int kAlign = 32;

} // namespace

FrameConverter::FrameConverter(QSize source, QSize output, int threads)
    : m_source(source)
    , m_output(output) {
    // An empty output size or an error gives a size of zero or less: no pool is made, so isValid
    // fails.
    const int bytes =
        av_image_get_buffer_size(AV_PIX_FMT_YUV420P, output.width(), output.height(), kAlign);
    m_pool = bytes > 0 ? av_buffer_pool_init(std::size_t(bytes), nullptr) : nullptr;
    // At the same size convert calls bgrxToI420 directly, so no scaler context is made and
    // m_context stays null.
    if (source == output) {
        return;
    }
    m_context = sws_alloc_context();
    if (m_context == nullptr) {
        return;
    }
    av_opt_set_int(m_context, "srcw", source.width(), 0);
    av_opt_set_int(m_context, "srch", source.height(), 0);
    av_opt_set_int(m_context, "src_format", AV_PIX_FMT_BGR0, 0);
    av_opt_set_int(m_context, "dstw", output.width(), 0);
    av_opt_set_int(m_context, "dsth", output.height(), 0);
    av_opt_set_int(m_context, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(m_context, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(m_context, "threads", threads, 0);
    // A context that fails to initialise is freed and reset to null, so isValid reports false
    // whenever the sizes differ.
    if (sws_init_context(m_context, nullptr, nullptr) < 0) {
        sws_freeContext(m_context);
        m_context = nullptr;
    }
}

FrameConverter::~FrameConverter() {
    sws_freeContext(m_context);
    // Frames still held by encoders keep their buffers; the pool goes with the last of them.
    av_buffer_pool_uninit(&m_pool);
}

bool FrameConverter::isValid() const {
    return m_pool != nullptr && (m_source == m_output || m_context != nullptr);
}

// Every failure path frees the half-built frame and returns null. On success the frame, holding
// its pool reference, is handed to YuvFrame.
SharedYuvFrame FrameConverter::convert(const std::uint8_t* bgrx, int strideBytes) {
    if (!isValid()) {
        return nullptr;
    }
    AVFrame* output = av_frame_alloc();
    if (output == nullptr) {
        return nullptr;
    }
    output->format = AV_PIX_FMT_YUV420P;
    output->width = m_output.width();
    output->height = m_output.height();
    // Freeing the frame drops this reference, and the buffer goes back to the pool instead of
    // being released.
    output->buf[0] = av_buffer_pool_get(m_pool);
    bool converted =
        output->buf[0] != nullptr &&
        av_image_fill_arrays(output->data, output->linesize, output->buf[0]->data,
                             AV_PIX_FMT_YUV420P, m_output.width(), m_output.height(), kAlign) >= 0;
    if (converted && m_source == m_output) {
        bgrxToI420(bgrx, strideBytes, m_source.width(), m_source.height(), output->data,
                   output->linesize);
    } else if (converted) {
        AVFrame* source = av_frame_alloc();
        converted = source != nullptr;
        if (converted) {
            // The grab's memory is read in place, not copied.
            source->format = AV_PIX_FMT_BGR0;
            source->width = m_source.width();
            source->height = m_source.height();
            source->data[0] = const_cast<std::uint8_t*>(bgrx);
            source->linesize[0] = strideBytes;
            // A reference that frees nothing: without one the scaler would copy the picture.
            source->buf[0] = av_buffer_create(
                source->data[0], static_cast<std::size_t>(strideBytes) * m_source.height(),
                [](void*, std::uint8_t*) {}, nullptr, 0);
            converted =
                source->buf[0] != nullptr && sws_scale_frame(m_context, output, source) >= 0;
        }
        // Freeing the source frame runs the empty release function, so the grabbed memory stays
        // the caller's.
        av_frame_free(&source);
    }
    if (!converted) {
        av_frame_free(&output);
        return nullptr;
    }
    return std::make_shared<const YuvFrame>(output);
}

} // namespace vimble
