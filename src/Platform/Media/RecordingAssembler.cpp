/*
 * Joins recorded movie segments into one MP4 by stream copy, without re-encoding. join opens every
 * segment twice. The first pass surveys each segment for its layout and checks that its codec
 * setup matches the first segment's. The output is then created and its header written. The second
 * pass copies each segment's packets, shifting their timestamps onto one continuous timeline, and
 * fills audio gaps with encoded silent AAC frames. The output file is created exclusively under
 * the folder descriptor and written through our own I/O callbacks. It is removed unless the
 * trailer is written and the file synced.
 */
#include "Platform/Media/RecordingAssembler.h"

#include "Platform/Media/MovieFileIo.h"
#include "Platform/Media/RecordingSegment.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
}

#include "Platform/Async/ThreadPool.h"
#include "Platform/Files/PlatformFiles.h"
#include "Platform/Media/MediaLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

struct CodecParametersFree {
    void operator()(AVCodecParameters* parameters) const { avcodec_parameters_free(&parameters); }
};
using CodecParameters = std::unique_ptr<AVCodecParameters, CodecParametersFree>;

// avcodec_parameters_copy duplicates the extradata. If allocating or copying fails the result is
// null, and callers treat that as an output failure.
CodecParameters copyParameters(const AVCodecParameters& source) {
    CodecParameters copy(avcodec_parameters_alloc());
    if (copy && avcodec_parameters_copy(copy.get(), &source) < 0) {
        copy.reset();
    }
    return copy;
}

// Stream copy needs the same codec setup throughout: one set of codec headers per track.
bool joinable(const AVCodecParameters& a, const AVCodecParameters& b) {
    // Extradata is compared byte for byte, so segments encoded with different codec headers are
    // refused even when their sizes match.
    if (a.codec_type != b.codec_type || a.codec_id != b.codec_id ||
        a.extradata_size != b.extradata_size ||
        (a.extradata_size > 0 && std::memcmp(a.extradata, b.extradata, a.extradata_size) != 0)) {
        return false;
    }
    if (a.codec_type == AVMEDIA_TYPE_VIDEO) {
        return a.width == b.width && a.height == b.height && a.format == b.format;
    }
    // Audio needs equal sample rate and channel count; the channel order of the layout is not
    // compared.
    return a.sample_rate == b.sample_rate && a.ch_layout.nb_channels == b.ch_layout.nb_channels;
}

// The faststart pass reopens the output by name to read it back; it gets our descriptor instead,
// and nothing else may be opened.
int reopenOutput(AVFormatContext* context, AVIOContext** io, const char*, int flags,
                 AVDictionary**) {
    // Only a read-only reopen is allowed. opaque points at the output's descriptor, set in
    // MovieOutput::create. The requested name is ignored.
    if ((flags & AVIO_FLAG_WRITE) || !context->opaque) {
        return AVERROR(EPERM);
    }
    *io = openFileIo(*static_cast<const int*>(context->opaque), false);
    return *io ? 0 : AVERROR(ENOMEM);
}

int closeReopened(AVFormatContext*, AVIOContext* io) {
    closeFileIo(io);
    return 0;
}

// The joined movie's file: created exclusively (nothing at the path is ever touched) and removed
// again unless the join completes.
class MovieOutput {
public:
    MovieOutput(const MovieOutput&) = delete;
    MovieOutput& operator=(const MovieOutput&) = delete;

    static Result<std::unique_ptr<MovieOutput>, AssemblyFailure> create(int folderFd,
                                                                        const QByteArray& name) {
        // O_CREAT with O_EXCL fails if anything already exists at the name, O_NOFOLLOW refuses a
        // symbolic link, and 0600 limits access to the owner.
        const int fd = ::openat(folderFd, name.constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            return mediaError(AVERROR(errno));
        }
        // From here on the destructor closes fd and removes the file, so the early return below
        // cleans up.
        std::unique_ptr<MovieOutput> output(new MovieOutput(folderFd, name, fd));
        if (avformat_alloc_output_context2(&output->m_context, nullptr, "mp4", nullptr) < 0 ||
            !(output->m_context->pb = openFileIo(fd, true))) {
            return RecordingAssemblyError::outputFailure;
        }
        // The custom I/O flag tells libavformat that pb is ours. The destructor then closes it
        // with closeFileIo before freeing the context.
        output->m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
        output->m_context->url = av_strdup(name.constData());
        // opaque points at the m_fd member, which lives as long as this object, so reopenOutput
        // can reach the descriptor during the trailer's faststart pass.
        output->m_context->opaque = &output->m_fd;
        output->m_context->io_open = reopenOutput;
        output->m_context->io_close2 = closeReopened;
        return output;
    }

    ~MovieOutput() {
        if (m_context) {
            // pb is closed with our own function and then nulled, so avformat_free_context does
            // not touch it.
            closeFileIo(m_context->pb);
            m_context->pb = nullptr;
            avformat_free_context(m_context);
        }
        // The removal runs before the descriptor is closed, because removeOwnFile compares the
        // name against the open descriptor with fstat.
        if (!m_kept) {
            removeOwnFile();
        }
        ::close(m_fd);
    }

    [[nodiscard]] AVFormatContext* context() const { return m_context; }

    // Flushes to disk; from here on the file belongs to the caller.
    AssemblyResult keep() {
        // A write error recorded in the I/O context is reported before syncing, so a file with
        // failed writes is never kept.
        if (m_context->pb->error < 0) {
            return mediaError(m_context->pb->error);
        }
        if (::fsync(m_fd) != 0) {
            return mediaError(AVERROR(errno));
        }
        m_kept = true;
        return {};
    }

private:
    MovieOutput(int folderFd, QByteArray name, int fd)
        : m_folderFd(folderFd)
        , m_name(std::move(name))
        , m_fd(fd) {}

    // Only the file we created: if the name was replaced meanwhile, it is not ours to remove.
    void removeOwnFile() const {
        // The name is unlinked only if it still refers to the same device and inode as our
        // descriptor. A failed unlink is logged, not returned.
        struct stat ours {};
        struct stat atName {};
        if (::fstat(m_fd, &ours) == 0 &&
            ::fstatat(m_folderFd, m_name.constData(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
            ours.st_dev == atName.st_dev && ours.st_ino == atName.st_ino &&
            ::unlinkat(m_folderFd, m_name.constData(), 0) != 0) {
            qCWarning(lcMedia) << "Partial movie not removed:" << std::strerror(errno);
        }
    }

    int m_folderFd; // the join's own, open while this lives
    QByteArray m_name;
    int m_fd;
    AVFormatContext* m_context = nullptr;
    bool m_kept = false;
};

// Holds the first segment's video setup and each audio track's setup; audio index j matches the
// j-th audio stream of every segment. The time bases become those of the output streams.
struct Tracks {
    CodecParameters video;
    QByteArray videoDisplayMatrix;
    AVRational videoTimeBase{};
    std::vector<CodecParameters> audio;
    std::vector<AVRational> audioTimeBases;
};

// Reads an opened segment once: its layout, and codec setups that stream copy can join.
Result<SegmentLayout, AssemblyFailure>
surveySegment(AVFormatContext* input, const CancellationToken& token, Tracks& tracks) {
    auto scanned = scanSegment(input, token);
    if (!scanned) {
        return scanned;
    }
    const SegmentLayout& layout = *scanned;
    const AVStream& video = *input->streams[layout.videoStream];
    // The first segment sets the template, and each later segment must be joinable with it.
    if (!tracks.video) {
        tracks.video = copyParameters(*video.codecpar);
        tracks.videoTimeBase = video.time_base;
        size_t size = 0;
        if (const std::uint8_t* matrix =
                av_stream_get_side_data(&video, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
            tracks.videoDisplayMatrix =
                QByteArray(reinterpret_cast<const char*>(matrix), static_cast<qsizetype>(size));
        }
        // The matrix is read before this check, but a failed parameter copy still fails the
        // survey.
        if (!tracks.video) {
            return RecordingAssemblyError::outputFailure;
        }
    } else if (!joinable(*tracks.video, *video.codecpar)) {
        return RecordingAssemblyError::outputFailure;
    }
    for (size_t j = 0; j < layout.audioStreams.size(); ++j) {
        const AVStream& audio = *input->streams[layout.audioStreams[j]];
        // A segment with more audio tracks than any before adds the new ones. Example: the first
        // segment has no audio and the second has one, so tracks.audio gets its setup at index 0.
        if (j == tracks.audio.size()) {
            tracks.audio.push_back(copyParameters(*audio.codecpar));
            tracks.audioTimeBases.push_back(audio.time_base);
            if (!tracks.audio.back()) {
                return RecordingAssemblyError::outputFailure;
            }
        } else if (!joinable(*tracks.audio[j], *audio.codecpar)) {
            return RecordingAssemblyError::outputFailure;
        }
    }
    return scanned;
}

AssemblyResult addTracks(AVFormatContext* context, const Tracks& tracks) {
    const auto add = [&](const AVCodecParameters& parameters, AVRational timeBase) {
        AVStream* stream = avformat_new_stream(context, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, &parameters) < 0) {
            return false;
        }
        // Clearing the tag lets the MP4 muxer choose its own instead of keeping the input
        // container's.
        stream->codecpar->codec_tag = 0;
        stream->time_base = timeBase;
        return true;
    };
    // Video is added first, so it becomes stream 0 and audio track j becomes stream j+1;
    // copySegment and the Timeline indices rely on this order.
    if (!add(*tracks.video, tracks.videoTimeBase)) {
        return RecordingAssemblyError::outputFailure;
    }
    // Copying the display matrix onto the output video stream keeps the recording's rotation.
    if (!tracks.videoDisplayMatrix.isEmpty()) {
        std::uint8_t* matrix =
            av_stream_new_side_data(context->streams[0], AV_PKT_DATA_DISPLAYMATRIX,
                                    static_cast<size_t>(tracks.videoDisplayMatrix.size()));
        if (!matrix) {
            return RecordingAssemblyError::outputFailure;
        }
        std::memcpy(matrix, tracks.videoDisplayMatrix.constData(),
                    static_cast<size_t>(tracks.videoDisplayMatrix.size()));
    }
    for (size_t j = 0; j < tracks.audio.size(); ++j) {
        if (!add(*tracks.audio[j], tracks.audioTimeBases[j])) {
            return RecordingAssemblyError::outputFailure;
        }
    }
    return {};
}

// One AAC frame of silence, encoded to match the track's codec headers; none when it cannot.
std::optional<QByteArray> encodeSilentFrame(const AVCodecParameters& track) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (track.codec_id != AV_CODEC_ID_AAC || !codec || track.sample_rate <= 0 ||
        track.ch_layout.nb_channels <= 0) {
        return std::nullopt;
    }
    const std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> encoder(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    const std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(),
                                                             [](AVFrame* f) { av_frame_free(&f); });
    const Packet packet(av_packet_alloc());
    if (!encoder || !frame || !packet) {
        return std::nullopt;
    }
    encoder->sample_rate = track.sample_rate;
    av_channel_layout_default(&encoder->ch_layout, track.ch_layout.nb_channels);
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->bit_rate = track.bit_rate > 0 ? track.bit_rate : 64000;
    encoder->profile = FF_PROFILE_AAC_LOW;
    encoder->time_base = AVRational{1, track.sample_rate};
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The silent packets can share the track's headers only if a fresh encoder with these settings
    // produces the same extradata. Otherwise there is no silent frame.
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0 ||
        encoder->extradata_size != track.extradata_size ||
        (track.extradata_size > 0 &&
         std::memcmp(encoder->extradata, track.extradata, track.extradata_size) != 0)) {
        return std::nullopt;
    }
    // The encoder chooses the sample count per frame, for example 1024 for AAC-LC.
    frame->nb_samples = encoder->frame_size;
    frame->format = encoder->sample_fmt;
    if (av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout) < 0 ||
        av_frame_get_buffer(frame.get(), 0) < 0) {
        return std::nullopt;
    }
    av_samples_set_silence(frame->extended_data, 0, frame->nb_samples,
                           encoder->ch_layout.nb_channels, encoder->sample_fmt);
    // The first packets carry the encoder's start-up; a later one is plain silence.
    std::optional<QByteArray> silent;
    // Each received packet replaces silent, so the result is the last packet out after four
    // frames, or none if the encoder gave nothing.
    for (int i = 0; i < 4; ++i) {
        frame->pts = static_cast<std::int64_t>(i) * encoder->frame_size;
        if (avcodec_send_frame(encoder.get(), frame.get()) < 0) {
            return std::nullopt;
        }
        while (avcodec_receive_packet(encoder.get(), packet.get()) >= 0) {
            silent = QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
            av_packet_unref(packet.get());
        }
    }
    return silent;
}

// Where each written stream stands, in its output time base.
struct Timeline {
    // Where the next segment's video starts. It advances by each segment's span in copySegment.
    std::int64_t cursor = 0; // in the output video time base
    // The last dts written per output stream, AV_NOPTS_VALUE until one is written; it supplies the
    // seams.
    std::vector<std::int64_t> lastDts;
    // Per output stream, the end (pts plus duration) of the last audio packet written.
    std::vector<std::int64_t> audioEnd;
    // Per track, the outer optional means encodeSilentFrame has not been tried yet, and an empty
    // inner one means it gave nothing; either way it runs at most once per track.
    std::vector<std::optional<std::optional<QByteArray>>> silence;
};

// A track that skipped segments would otherwise hold one sample lasting the whole gap, which
// players and editors do not take as silence; encoded silence keeps later audio in step.
AssemblyResult fillAudioGap(AVFormatContext* output, Timeline& timeline, int track,
                            std::int64_t until) {
    // A track with nothing written yet has no gap to fill: it simply begins at its first packet.
    if (timeline.audioEnd[track] == AV_NOPTS_VALUE) {
        return {};
    }
    const AVStream& stream = *output->streams[track];
    const int frameSize = stream.codecpar->frame_size > 0 ? stream.codecpar->frame_size : 1024;
    // One frame's length in the stream's time base. Example: 1024 samples at 48000 Hz is 1024
    // ticks in 1/48000, or 1920 ticks in 1/90000.
    const std::int64_t frame =
        av_rescale_q(frameSize, AVRational{1, stream.codecpar->sample_rate}, stream.time_base);
    // A gap shorter than one frame is left as it is.
    if (frame <= 0 || timeline.audioEnd[track] + frame > until) {
        return {};
    }
    if (!timeline.silence[track]) {
        timeline.silence[track] = encodeSilentFrame(*stream.codecpar);
    }
    const std::optional<QByteArray>& silent = *timeline.silence[track];
    if (!silent) {
        return {};
    }
    const Packet packet(av_packet_alloc());
    if (!packet) {
        return mediaError(AVERROR(ENOMEM));
    }
    // Example: audioEnd 0, frame 1024, until 5000: silent frames start at 0, 1024, 2048 and 3072.
    // Then 4096 + 1024 exceeds 5000, so 904 ticks stay unfilled.
    while (timeline.audioEnd[track] + frame <= until) {
        // av_interleaved_write_frame leaves the packet blank, so each pass allocates fresh data
        // for the copy.
        if (av_new_packet(packet.get(), static_cast<int>(silent->size())) < 0) {
            return mediaError(AVERROR(ENOMEM));
        }
        std::memcpy(packet->data, silent->constData(), static_cast<size_t>(silent->size()));
        packet->pts = packet->dts = timeline.audioEnd[track];
        packet->duration = frame;
        packet->flags |= AV_PKT_FLAG_KEY;
        packet->stream_index = track;
        if (const int code = av_interleaved_write_frame(output, packet.get()); code < 0) {
            return mediaError(code);
        }
        timeline.lastDts[track] = timeline.audioEnd[track];
        timeline.audioEnd[track] += frame;
    }
    return {};
}

AssemblyResult copySegment(AVFormatContext* input, const SegmentLayout& layout,
                           AVFormatContext* output, Timeline& timeline,
                           const CancellationToken& token) {

    // Input stream index → output stream index.
    std::vector<int> target(input->nb_streams, -1);
    // Video goes to output stream 0 and audio j to stream j+1. Input streams left at -1 are
    // dropped.
    target[layout.videoStream] = 0;
    for (size_t j = 0; j < layout.audioStreams.size(); ++j) {
        target[layout.audioStreams[j]] = static_cast<int>(j) + 1;
    }

    const AVRational videoOut = output->streams[0]->time_base;
    const AVRational videoIn = input->streams[layout.videoStream]->time_base;
    std::vector<StreamSeam> seams;
    // Each seam pairs a stream's last written dts, rounded up, with this segment's first dts for
    // that stream, rounded down. Both are in the output video time base, and only streams that
    // already hold packets and have a first dts in this segment take part.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const int o = target[i];
        if (o < 0 || layout.firstDts[i] == AV_NOPTS_VALUE ||
            timeline.lastDts[o] == AV_NOPTS_VALUE) {
            continue;
        }
        seams.push_back({av_rescale_q_rnd(timeline.lastDts[o], output->streams[o]->time_base,
                                          videoOut, AV_ROUND_UP),
                         av_rescale_q_rnd(layout.firstDts[i], input->streams[i]->time_base,
                                          videoOut, AV_ROUND_DOWN)});
    }
    // segmentOffset computes one shift for the whole segment, in output video ticks, from the
    // cursor, the rescaled span start and the seams. Every stream gets that same shift, rounded up
    // into its own time base.
    const std::int64_t offset =
        segmentOffset(timeline.cursor, av_rescale_q(layout.spanStart, videoIn, videoOut), seams);
    std::vector<std::int64_t> offsets(output->nb_streams);
    for (unsigned o = 0; o < output->nb_streams; ++o) {
        offsets[o] = av_rescale_q_rnd(offset, videoOut, output->streams[o]->time_base, AV_ROUND_UP);
    }

    const Packet packet(av_packet_alloc());
    if (!packet) {
        return mediaError(AVERROR(ENOMEM));
    }
    for (;;) {
        // Cancellation is checked before each packet is read.
        token.throwIfCancelled();
        int code = av_read_frame(input, packet.get());
        // endsSegment decides which read codes end this segment. Any other negative code is an
        // error.
        if (endsSegment(code)) {
            break;
        }
        if (code < 0) {
            return mediaError(code);
        }
        const int i = packet->stream_index;
        const int o = i >= 0 && static_cast<unsigned>(i) < input->nb_streams ? target[i] : -1;
        // Packets of unmapped streams, or ones that keepsPacket rejects, are released and skipped.
        if (o < 0 || !keepsPacket(layout, *input, *packet)) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVRational from = input->streams[i]->time_base;
        const AVRational to = output->streams[o]->time_base;
        if (packet->pts != AV_NOPTS_VALUE) {
            packet->pts = av_rescale_q(packet->pts, from, to) + offsets[o];
        }
        if (packet->dts != AV_NOPTS_VALUE) {
            packet->dts = av_rescale_q(packet->dts, from, to) + offsets[o];
            // The last written dts becomes this stream's side of the seam for the next segment.
            timeline.lastDts[o] = packet->dts;
        }
        packet->duration =
            av_rescale_q(packetDuration(*input->streams[i], packet->duration), from, to);
        // For an audio track, any gap before this packet is filled first, and then audioEnd moves
        // to this packet's end.
        if (o > 0 && packet->pts != AV_NOPTS_VALUE) {
            if (AssemblyResult filled = fillAudioGap(output, timeline, o, packet->pts); !filled) {
                return filled;
            }
            timeline.audioEnd[o] = packet->pts + packet->duration;
        }
        packet->stream_index = o;
        // The byte position from the input file means nothing in the output.
        packet->pos = -1;
        code = av_interleaved_write_frame(output, packet.get());
        if (code < 0) {
            return mediaError(code);
        }
    }
    // The next segment continues from this segment's span end, shifted by the same offset.
    timeline.cursor = offset + av_rescale_q(layout.spanEnd, videoIn, videoOut);
    return {};
}

// Creates the output and writes its header.
Result<std::unique_ptr<MovieOutput>, AssemblyFailure>
startOutput(int folderFd, const QByteArray& name, const Tracks& tracks) {
    auto created = MovieOutput::create(folderFd, name);
    if (!created) {
        return created;
    }
    AVFormatContext* context = (*created)->context();
    if (AssemblyResult added = addTracks(context, tracks); !added) {
        return added.error();
    }
    AVDictionary* options = nullptr;
    // With faststart the index is moved to the front when the trailer is written, and the file is
    // read back through reopenOutput.
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int headerCode = avformat_write_header(context, &options);
    av_dict_free(&options);
    if (headerCode < 0) {
        return mediaError(headerCode);
    }
    return created;
}

QCoro::Task<AssemblyResult> failedJoin(AssemblyFailure failure) {
    co_return failure;
}

// The join itself; `folder` stays open until it ends.
QCoro::Task<AssemblyResult> join([[maybe_unused]] std::shared_ptr<files::UniqueFd> folder,
                                 int folderFd, QList<QByteArray> names, QByteArray outputName,
                                 CancellationToken token, ContinuousClock& clock,
                                 Executor& executor) {
    // With no segments there is nothing to join, and the result is noFrames.
    if (names.isEmpty()) {
        co_return RecordingAssemblyError::noFrames;
    }
    Tracks tracks;
    std::vector<SegmentLayout> layouts;
    for (const QByteArray& name : names) {
        // The first pass keeps only each segment's layout: the file is opened again in the second
        // pass.
        auto opened = co_await openSegment(folderFd, name, token, clock, executor);
        if (!opened) {
            co_return opened.error();
        }
        AVFormatContext* input = opened->get();
        // The lambda captures tracks and token by reference. They stay valid because the coroutine
        // awaits each survey before going on, so surveys run one at a time.
        auto surveyed = co_await runInPool(
            [input, &token, &tracks] { return surveySegment(input, token, tracks); }, token,
            executor);
        if (!surveyed) {
            co_return surveyed.error();
        }
        layouts.push_back(std::move(surveyed).value());
    }

    auto started = co_await runInPool(
        [folderFd, &outputName, &tracks] { return startOutput(folderFd, outputName, tracks); },
        token, executor);
    if (!started) {
        co_return started.error();
    }
    // Removes the partial movie when the join ends early, a cancellation included.
    const std::unique_ptr<MovieOutput> output = std::move(started).value();
    AVFormatContext* context = output->context();

    Timeline timeline;
    // Every output stream starts with no written dts and no audio end, so the first segment gets
    // no seams and no silence.
    timeline.lastDts.assign(context->nb_streams, AV_NOPTS_VALUE);
    timeline.audioEnd.assign(context->nb_streams, AV_NOPTS_VALUE);
    timeline.silence.resize(context->nb_streams);
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto opened = co_await openSegment(folderFd, names[i], token, clock, executor);
        if (!opened) {
            co_return opened.error();
        }
        AVFormatContext* input = opened->get();
        const SegmentLayout& layout = layouts[static_cast<size_t>(i)];
        // Segments are copied in the given order. Each copy finishes before the next segment is
        // opened, so the shared timeline is only touched by one job at a time.
        const AssemblyResult copied = co_await runInPool(
            [input, &layout, context, &timeline, &token] {
                return copySegment(input, layout, context, timeline, token);
            },
            token, executor);
        if (!copied) {
            co_return copied;
        }
    }
    // output lives until this coroutine ends, so a failure of the trailer, the write check or the
    // sync still removes the file.
    co_return co_await runInPool(
        [context, &output]() -> AssemblyResult {
            if (const int code = av_write_trailer(context); code < 0) {
                return mediaError(code);
            }
            return output->keep();
        },
        token, executor);
}

} // namespace

QCoro::Task<AssemblyResult> RecordingAssembler::assemble(int folderFd, QList<QByteArray> segments,
                                                         QByteArray output, CancellationToken token,
                                                         ContinuousClock& clock,
                                                         Executor& executor) {
    // The caller's descriptor may be closed once this returns: the join works on its own.
    auto folder = std::make_shared<files::UniqueFd>();
    // AT_FDCWD means the names are resolved against the current folder. Nothing is reopened then,
    // and folder stays empty.
    if (folderFd != AT_FDCWD) {
        *folder = files::reopenFolder(folderFd);
        if (!folder->isValid()) {
            return failedJoin(mediaError(AVERROR(errno)));
        }
        folderFd = folder->get();
    }
    // The shared_ptr moves into join's coroutine frame, so the reopened folder stays open for the
    // whole join.
    return join(std::move(folder), folderFd, std::move(segments), std::move(output),
                std::move(token), clock, executor);
}

// Every URL must name a local file, or the join fails with EINVAL. Paths become bytes and are
// resolved against the current folder.
QCoro::Task<AssemblyResult> RecordingAssembler::assemble(QList<QUrl> segments, QUrl output,
                                                         CancellationToken token,
                                                         ContinuousClock& clock,
                                                         Executor& executor) {
    QList<QByteArray> paths;
    for (const QUrl& url : segments) {
        if (!url.isLocalFile()) {
            return failedJoin(mediaError(AVERROR(EINVAL)));
        }
        paths.append(files::encodedPath(url.toLocalFile()));
    }
    if (!output.isLocalFile()) {
        return failedJoin(mediaError(AVERROR(EINVAL)));
    }
    return assemble(AT_FDCWD, std::move(paths), files::encodedPath(output.toLocalFile()),
                    std::move(token), clock, executor);
}

} // namespace vimble
