/*
 * Decodes the first video picture of a movie into a QImage thumbnail. movieFirstFrame opens the
 * file, picks the best video stream and its decoder, and reads at most kPacketLimit packets. Only
 * that stream's packets go to the decoder, and reading stops once a picture comes out. If none has
 * come out, the decoder is drained once. displayRotation reads the stream's display matrix as a
 * clockwise quarter turn. toImage scales the picture into BGRA within the bound and then turns it.
 */
#include "Platform/Media/MovieThumbnail.h"

#include "Platform/Media/RecordingSegment.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/macros.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vimble {
namespace {

// A movie whose first picture needs more packets than this is not worth a thumbnail.
constexpr int kPacketLimit = 600;

// These deleters let unique_ptr free through the library's own functions, which take a pointer to
// the pointer and null it.
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
// Clockwise degrees the picture is turned for display: 0, 90, 180 or 270.
int displayRotation(const AVStream& stream) {
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (matrix == nullptr) {
        return 0;
    }
    const double counterClockwise = av_display_rotation_get(matrix);
    if (!std::isfinite(counterClockwise)) {
        return 0;
    }
    // av_display_rotation_get gives counterclockwise degrees: negating makes them clockwise, and
    // rounding snaps to the nearest quarter turn. Example: 450 gives quarter -5, -5 % 4 is -1, and
    // (-1 + 4) % 4 is 3, so the result is 270.
    const int quarter = int(std::lround(-counterClockwise / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}

std::optional<QImage> toImage(const AVFrame& frame, int rotation, QSize bound) {
    if (frame.width <= 0 || frame.height <= 0 || bound.isEmpty()) {
        return std::nullopt;
    }
    // A quarter turn swaps the displayed sides. The scale is therefore taken from the displayed
    // shape but applied to the stored one, which is rotated afterwards.
    const bool turned = rotation == 90 || rotation == 270;
    const double shownWidth = turned ? frame.height : frame.width;
    const double shownHeight = turned ? frame.width : frame.height;
    // The scale is capped at 1 so pictures are never enlarged. Example: a 1280x720 picture turned
    // 90 degrees, bound 320x320: shown as 720x1280, scale min(1, 0.444, 0.25) = 0.25, output
    // 320x180, and after rotation 180x320, which fits.
    const double scale = std::min({1.0, bound.width() / shownWidth, bound.height() / shownHeight});
    // A floor of one pixel keeps very thin pictures from rounding to an empty size.
    const int outWidth = std::max(1, int(std::lround((turned ? shownHeight : shownWidth) * scale)));
    const int outHeight =
        std::max(1, int(std::lround((turned ? shownWidth : shownHeight) * scale)));
    SwsContext* sws =
        sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), outWidth, outHeight,
                       AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
    if (sws == nullptr) {
        return std::nullopt;
    }
    // The scaler's vector code writes whole vectors, past the end of a row whose width is no
    // multiple of one: it fills an aligned, padded buffer of its own, copied into the image.
    const int stride = FFALIGN(outWidth * 4, 64);
    const std::unique_ptr<std::uint8_t, decltype(&av_free)> buffer(
        static_cast<std::uint8_t*>(av_malloc(std::size_t(stride) * (outHeight + 1))), &av_free);
    if (!buffer) {
        sws_freeContext(sws);
        return std::nullopt;
    }
    std::uint8_t* planes[4] = {buffer.get(), nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    const int rows = sws_scale(sws, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(sws);
    if (rows <= 0) {
        return std::nullopt;
    }
    // The QImage only wraps the buffer, which is freed when this function returns, so copy() gives
    // the image its own pixels.
    QImage image = QImage(buffer.get(), outWidth, outHeight, stride, QImage::Format_RGB32).copy();
    if (rotation != 0) {
        // QTransform::rotate takes degrees clockwise in Qt's y-down coordinates, which matches the
        // clockwise value from displayRotation.
        image = image.transformed(QTransform().rotate(rotation));
    }
    return image;
}

} // namespace

std::optional<QImage> movieFirstFrame(const QString& path, QSize bound) {
    auto opened = openMovieFile(path);
    if (!opened) {
        return std::nullopt;
    }
    AVFormatContext* input = opened->get();
    const AVCodec* codec = nullptr;
    // The codec is the decoder chosen for that stream; a movie with no video stream or no decoder
    // gets no thumbnail.
    const int streamIndex = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (streamIndex < 0 || codec == nullptr) {
        return std::nullopt;
    }
    const AVStream& stream = *input->streams[streamIndex];
    std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0) {
        return std::nullopt;
    }
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return std::nullopt;
    }
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    if (!frame || !packet) {
        return std::nullopt;
    }
    const auto receive = [&]() -> bool {
        return avcodec_receive_frame(decoder.get(), frame.get()) == 0;
    };
    // Packets of other streams also count toward the limit, since every read increments the
    // counter.
    for (int read = 0; read < kPacketLimit; ++read) {
        const int code = av_read_frame(input, packet.get());
        if (code < 0) {
            break;
        }
        const bool ours = packet->stream_index == streamIndex;
        const int sent = ours ? avcodec_send_packet(decoder.get(), packet.get()) : 0;
        av_packet_unref(packet.get());
        // EAGAIN means the decoder wants its output taken first; the receive below does that, and
        // any other send error ends the attempt.
        if (ours && sent < 0 && sent != AVERROR(EAGAIN)) {
            return std::nullopt;
        }
        if (ours && receive()) {
            return toImage(*frame, displayRotation(stream), bound);
        }
    }
    // The decoder may still hold the picture back for reordering.
    avcodec_send_packet(decoder.get(), nullptr);
    if (receive()) {
        return toImage(*frame, displayRotation(stream), bound);
    }
    return std::nullopt;
}

} // namespace vimble
