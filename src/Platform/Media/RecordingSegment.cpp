/*
 * Opens MP4 segment files and measures them for the joiner. openMovieFileAt accepts only a regular
 * file, reads it through its own descriptor, and refuses every nested open; openSegment retries it
 * on a pool thread until a fixed deadline. scanSegment reads each packet once to find the video
 * stream, the presented video span, and per-stream decode times of kept packets. Both
 * scanSegment's counts and keepsPacket go through keeps, so they agree on which packets are kept.
 * segmentOffset then places the next segment after what was already written, so a layout must be
 * scanned before either is used.
 */
#include "Platform/Media/RecordingSegment.h"

#include "Platform/Async/ThreadPool.h"
#include "Platform/Media/MovieFileIo.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include "Platform/Files/PlatformFiles.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

using namespace std::chrono_literals;

// Measured from the first attempt, so with the 100 ms delay that makes about 30 retries.
constexpr auto kOpenPatience = 3s;
constexpr auto kOpenRetryDelay = 100ms;

} // namespace

// Example: video at 30 fps in a 1/15360 base gives 1 rescaled from 1/30, which is 512. AAC with
// 1024 samples at 48000 Hz in a 1/48000 base gives 1024. A result of 0 makes the packet end at its
// own pts.
std::int64_t packetDuration(const AVStream& stream, std::int64_t duration) {
    if (duration > 0) {
        return duration;
    }
    const AVCodecParameters& codec = *stream.codecpar;
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO && stream.avg_frame_rate.num > 0) {
        return av_rescale_q(1, av_inv_q(stream.avg_frame_rate), stream.time_base);
    }
    if (codec.codec_type == AVMEDIA_TYPE_AUDIO && codec.frame_size > 0 && codec.sample_rate > 0) {
        return av_rescale_q(codec.frame_size, AVRational{1, codec.sample_rate}, stream.time_base);
    }
    return 0;
}

namespace {

// Audio is compared with the video span across time bases through av_compare_ts. Example: with a
// video span of 0 to 15360 in 1/15360 (1 s), an audio packet at pts 47104 with duration 1024 in
// 1/48000 ends at 48128, which is past 48000, so it is dropped. Streams that are neither the video
// nor listed audio, and audio without pts, are never kept.
bool keeps(const SegmentLayout& layout, const AVFormatContext& input, int streamIndex,
           std::int64_t pts, std::int64_t duration) {
    if (streamIndex == layout.videoStream) {
        return true;
    }
    if (std::find(layout.audioStreams.begin(), layout.audioStreams.end(), streamIndex) ==
            layout.audioStreams.end() ||
        pts == AV_NOPTS_VALUE) {
        return false;
    }
    const AVStream& audio = *input.streams[streamIndex];
    const AVRational videoBase = input.streams[layout.videoStream]->time_base;
    const std::int64_t end = pts + packetDuration(audio, duration);
    return av_compare_ts(pts, audio.time_base, layout.spanStart, videoBase) >= 0 &&
           av_compare_ts(end, audio.time_base, layout.spanEnd, videoBase) <= 0;
}

// Nothing but the one file may be opened: the MP4 reader would otherwise follow references to
// other files.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    // Every nested open fails with EPERM, so only the descriptor given to the context is read.
    return AVERROR(EPERM);
}

} // namespace

void PacketFree::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}

void FormatInputCloser::operator()(AVFormatContext* context) const {
    // The reader must be taken before avformat_close_input frees the context; only a custom reader
    // is ours to close.
    AVIOContext* io = (context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr;
    avformat_close_input(&context);
    closeFileIo(io);
}

Result<FormatInput, MediaError> openMovieFile(const QString& path) {
    return openMovieFileAt(AT_FDCWD, files::encodedPath(path));
}

Result<FormatInput, MediaError> openMovieFileAt(int folderFd, const QByteArray& name) {
    // Non-blocking: a FIFO would otherwise wait for a writer here.
    const int fd =
        ::openat(folderFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return mediaError(AVERROR(errno));
    }
    struct stat info {};
    // errno is saved before close can overwrite it.
    const int statError = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return mediaError(AVERROR(statError != 0 ? statError : EINVAL));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // If this fails the descriptor is still ours and is closed here; afterwards the reader owns
    // it.
    AVIOContext* io = openFileIo(fd, false, true);
    if (!io) {
        ::close(fd);
        return mediaError(AVERROR(ENOMEM));
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        closeFileIo(io);
        return mediaError(AVERROR(ENOMEM));
    }
    raw->pb = io;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Set before opening, so references inside the file cannot reach other files.
    raw->io_open = refuseOpen;
    // On failure the library frees the context but leaves our reader to us.
    int code = avformat_open_input(&raw, "", av_find_input_format("mp4"), nullptr);
    if (code < 0) {
        closeFileIo(io);
        return mediaError(code);
    }
    // Owning the context before probing lets a probe error free the context, reader and descriptor
    // through the closer.
    FormatInput input(raw);
    code = avformat_find_stream_info(raw, nullptr);
    if (code < 0) {
        return mediaError(code);
    }
    return input;
}

bool endsSegment(int readCode) {
    // Treating invalid data as the end lets a cut file yield the packets read before the cut.
    return readCode == AVERROR_EOF || readCode == AVERROR_INVALIDDATA;
}

MediaError mediaError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return MediaError{code, QString::fromUtf8(text)};
}

QCoro::Task<Result<FormatInput, AssemblyFailure>> openSegment(int folderFd, QByteArray name,
                                                              CancellationToken token,
                                                              ContinuousClock& clock,
                                                              Executor& executor) {
    // The deadline is fixed once, so sleeps and slow opens do not extend it.
    const ContinuousInstant deadline = clock.now() + kOpenPatience;
    for (;;) {
        auto open = [folderFd, name] { return openMovieFileAt(folderFd, name); };
        Result<FormatInput, MediaError> opened =
            co_await runInPool(std::move(open), token, executor);
        if (opened) {
            co_return std::move(opened).value();
        }
        if (clock.now() >= deadline) {
            co_return opened.error();
        }
        // The wait throws CancellationError when `token` is cancelled.
        co_await clock.sleep(kOpenRetryDelay, token);
    }
}

Result<SegmentLayout, AssemblyFailure> scanSegment(AVFormatContext* input,
                                                   const CancellationToken& token) {
    SegmentLayout layout;
    // The first video stream that is not cover art is used; every audio stream is listed.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream& stream = *input->streams[i];
        const AVMediaType type = stream.codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && layout.videoStream < 0 &&
            !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            layout.videoStream = static_cast<int>(i);
        } else if (type == AVMEDIA_TYPE_AUDIO) {
            layout.audioStreams.push_back(static_cast<int>(i));
        }
    }
    if (layout.videoStream < 0) {
        return RecordingAssemblyError::noFrames;
    }

    struct Times {
        int stream;
        std::int64_t pts;
        std::int64_t dts;
        std::int64_t duration;
    };
    // Keeping audio depends on the whole video span, which is known only after the last packet, so
    // times are stored for a second pass.
    std::vector<Times> times;
    bool hasSpan = false;
    const Packet packet(av_packet_alloc());
    if (!packet) {
        return mediaError(AVERROR(ENOMEM));
    }
    for (;;) {
        token.throwIfCancelled();
        const int code = av_read_frame(input, packet.get());
        if (endsSegment(code)) {
            break;
        }
        if (code < 0) {
            return mediaError(code);
        }
        if (packet->flags & AV_PKT_FLAG_CORRUPT) {
            av_packet_unref(packet.get());
            continue;
        }
        // Discard-flagged video is still recorded and counted, but it does not widen the span.
        times.push_back({packet->stream_index, packet->pts, packet->dts, packet->duration});
        if (packet->stream_index == layout.videoStream && packet->pts != AV_NOPTS_VALUE &&
            !(packet->flags & AV_PKT_FLAG_DISCARD)) {
            const std::int64_t end =
                packet->pts + packetDuration(*input->streams[layout.videoStream], packet->duration);
            // Min and max are used because with B-frames presentation order differs from read
            // order.
            layout.spanStart = hasSpan ? std::min(layout.spanStart, packet->pts) : packet->pts;
            layout.spanEnd = hasSpan ? std::max(layout.spanEnd, end) : end;
            hasSpan = true;
        }
        av_packet_unref(packet.get());
    }
    if (!hasSpan || layout.spanEnd <= layout.spanStart) {
        return RecordingAssemblyError::noFrames;
    }

    layout.firstDts.assign(input->nb_streams, AV_NOPTS_VALUE);
    layout.lastDts.assign(input->nb_streams, AV_NOPTS_VALUE);
    layout.keptPackets.assign(input->nb_streams, 0);
    // Packets are visited in read order, so firstDts is the first kept decode time read.
    // Out-of-range stream indices are skipped.
    for (const Times& t : times) {
        if (t.stream < 0 || static_cast<unsigned>(t.stream) >= input->nb_streams ||
            !keeps(layout, *input, t.stream, t.pts, t.duration)) {
            continue;
        }
        ++layout.keptPackets[t.stream];
        if (t.dts != AV_NOPTS_VALUE) {
            if (layout.firstDts[t.stream] == AV_NOPTS_VALUE) {
                layout.firstDts[t.stream] = t.dts;
            }
            layout.lastDts[t.stream] = t.dts;
        }
    }
    return layout;
}

bool keepsPacket(const SegmentLayout& layout, const AVFormatContext& input,
                 const AVPacket& packet) {
    // Corrupt packets are rejected here as well, matching the scan, which never counted them.
    return !(packet.flags & AV_PKT_FLAG_CORRUPT) &&
           keeps(layout, input, packet.stream_index, packet.pts, packet.duration);
}

// Example: cursor 3000 and spanStart 1024 give 1976. A seam with lastWrittenDts 2990 and firstDts
// 1000 needs 1991, so the new first decode time becomes 2991, just after 2990. With no seams the
// result is cursor − spanStart.
std::int64_t segmentOffset(std::int64_t cursor, std::int64_t spanStart,
                           const std::vector<StreamSeam>& seams) {
    std::int64_t offset = cursor - spanStart;
    for (const StreamSeam& seam : seams) {
        offset = std::max(offset, seam.lastWrittenDts - seam.firstDts + 1);
    }
    return offset;
}

} // namespace vimble
