/*
 * Encodes one fragmented MP4 segment on a worker thread. pushVideo and pushAudio append items to a
 * guarded queue, and run takes them out in order. run creates the Muxer at the first frame and
 * passes each later frame and block of sound into it. The Muxer owns all FFmpeg state, drives the
 * libx264 and AAC encoders, and writes packets through a custom I/O context straight to the
 * descriptor, flushing after each one. Video timestamps count ticks from the first frame, and the
 * audio sample counter starts at the same moment, with gaps filled by silence. finish ends the
 * loop once the queue is empty; run then closes the muxer, syncs and closes the file and reports
 * the outcome, while abandon stops it without reports.
 */
#include "Platform/Media/SegmentEncoder.h"

#include "Platform/Files/PlatformFiles.h"
#include "Platform/Media/YuvFrame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <QThread>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace vimble {
namespace {

constexpr int kSegmentIoBufferSize = 64 * 1024;
constexpr int kMaxEncoderThreads = 4;
constexpr std::size_t kQueueBytes = 128 * 1024 * 1024;
// Sound further behind the video than this is taken as missing and becomes silence, so that the
// muxer need not hold back the video's fragments while it waits for sound that never comes.
constexpr std::int64_t kAudioLagSamples = SegmentEncoderSettings::audioRate;

// Bounds the queue by a memory budget of YUV 4:2:0 frames (1.5 bytes a pixel), kept between 4 and
// one second of frames. At 1920x1080 and 30 fps a frame is 3,110,400 bytes, so 128 MiB holds 43
// and the result is clamped to 30. At 3840x2160 only 10 frames fit, and 10 is kept.
std::size_t queueLimit(const SegmentEncoderSettings& settings) {
    const auto frameBytes = std::max<std::size_t>(
        1, std::size_t(settings.size.width()) * std::size_t(settings.size.height()) * 3 / 2);
    return std::clamp<std::size_t>(kQueueBytes / frameBytes, 4,
                                   std::size_t(std::max(settings.framesPerSecond, 4)));
}

// Turns an FFmpeg error code into the text that the Muxer's error messages append.
QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// This is the write callback of the AVIO context. opaque is the address of the encoder's
// descriptor, and the whole buffer is written. A failure comes back as a negative AVERROR of the
// system error, so the I/O context sees the write as failed.
int writeToDescriptor(void* opaque, std::uint8_t* data, int size) {
    const int fd = *static_cast<int*>(opaque);
    const std::error_code error = files::writeAll(fd, reinterpret_cast<const char*>(data), size);
    return error ? AVERROR(error.value()) : size;
}

} // namespace

// Everything FFmpeg of one segment; lives on the encoder's thread only.
class SegmentEncoder::Muxer {
public:
    // Keeps a reference to the owner's descriptor field, which the write callback reads through
    // its opaque pointer; the settings are copied.
    Muxer(int& fd, const SegmentEncoderSettings& settings)
        : m_fd(fd)
        , m_settings(settings) {}

    // Also runs after an open that failed partway: the free functions take null members. With
    // custom I/O the format context leaves pb alone, so the context's current buffer and the
    // context itself are freed here.
    ~Muxer() {
        avcodec_free_context(&m_video);
        avcodec_free_context(&m_audio);
        av_frame_free(&m_audioFrame);
        av_packet_free(&m_packet);
        if (m_format != nullptr) {
            avformat_free_context(m_format);
        }
        if (m_io != nullptr) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
    }

    // Opens encoders and writes the header; an error text on failure.
    QString open(std::int64_t firstTick) {
        // m_firstTick makes the first frame's pts 0, and m_nextAudioSample starts at the same
        // moment in samples. For example, tick 300 at 30 fps is 10 s, so addAudio drops sound
        // before sample 10 × audioRate.
        m_firstTick = firstTick;
        const int rate = m_settings.framesPerSecond;
        m_nextAudioSample = av_rescale(firstTick, SegmentEncoderSettings::audioRate, rate);
        if (avformat_alloc_output_context2(&m_format, nullptr, "mp4", nullptr) < 0) {
            return QStringLiteral("no mp4 muxer");
        }
        // Once the I/O context exists it owns the buffer; only when making the context fails is
        // the buffer freed here.
        auto* buffer = static_cast<unsigned char*>(av_malloc(kSegmentIoBufferSize));
        m_io = buffer ? avio_alloc_context(buffer, kSegmentIoBufferSize, 1, &m_fd, nullptr,
                                           writeToDescriptor, nullptr)
                      : nullptr;
        if (m_io == nullptr) {
            av_free(buffer);
            return QStringLiteral("out of memory");
        }
        m_format->pb = m_io;
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

        const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
        if (h264 == nullptr) {
            return QStringLiteral("no H.264 encoder");
        }
        m_video = avcodec_alloc_context3(h264);
        m_video->width = m_settings.size.width();
        m_video->height = m_settings.size.height();
        m_video->pix_fmt = AV_PIX_FMT_YUV420P;
        m_video->time_base = AVRational{1, rate};
        m_video->framerate = AVRational{rate, 1};
        // The longest and shortest keyframe intervals are both one second of frames.
        m_video->gop_size = rate;
        m_video->keyint_min = rate;
        // The codec's setup data goes into the stream parameters, where the mp4 muxer can write it
        // into the initial moov.
        m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(m_video->priv_data, "preset", "veryfast", 0);
        av_opt_set(m_video->priv_data, "crf", "23", 0);
        // Keyframes exactly each second: the fragments, and the joins, fall on them.
        av_opt_set(m_video->priv_data, "x264-params", "scenecut=0", 0);
        // Each frame thread holds pictures in flight, and a new segment faults in all of their
        // memory: a few threads keep a segment's start cheap, and a screen rarely needs more.
        m_video->thread_count = std::clamp(QThread::idealThreadCount(), 1, kMaxEncoderThreads);
        int status = avcodec_open2(m_video, h264, nullptr);
        if (status < 0) {
            return QStringLiteral("H.264 encoder: ") + avError(status);
        }
        // The parameters are copied after avcodec_open2, so they carry the setup data the encoder
        // produced.
        AVStream* video = avformat_new_stream(m_format, nullptr);
        avcodec_parameters_from_context(video->codecpar, m_video);
        // This is only a request: the muxer may pick another time base in avformat_write_header,
        // so drain rescales every packet.
        video->time_base = m_video->time_base;
        m_videoStream = video->index;

        // With no audio channels the file holds video only: m_audio stays null and every audio
        // path returns early.
        if (m_settings.audioChannels > 0) {
            const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
            if (aac == nullptr) {
                return QStringLiteral("no AAC encoder");
            }
            m_audio = avcodec_alloc_context3(aac);
            m_audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
            m_audio->sample_rate = SegmentEncoderSettings::audioRate;
            // Any channel count is mapped to mono or stereo.
            av_channel_layout_default(&m_audio->ch_layout,
                                      std::clamp(m_settings.audioChannels, 1, 2));
            m_audio->bit_rate = 128000;
            m_audio->profile = FF_PROFILE_AAC_LOW;
            m_audio->time_base = AVRational{1, SegmentEncoderSettings::audioRate};
            m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            status = avcodec_open2(m_audio, aac, nullptr);
            if (status < 0) {
                return QStringLiteral("AAC encoder: ") + avError(status);
            }
            AVStream* audio = avformat_new_stream(m_format, nullptr);
            avcodec_parameters_from_context(audio->codecpar, m_audio);
            audio->time_base = m_audio->time_base;
            m_audioStream = audio->index;
            // A single reusable frame, which encodeAudio refills for each block of samples.
            m_audioFrame = av_frame_alloc();
        }
        m_packet = av_packet_alloc();
        AVDictionary* options = nullptr;
        // frag_keyframe starts a fragment at each keyframe. empty_moov writes a moov without
        // samples up front, so fragments alone make a playable file. default_base_moof makes each
        // fragment's offsets relative to its own moof.
        av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
        status = avformat_write_header(m_format, &options);
        av_dict_free(&options);
        if (status < 0) {
            return QStringLiteral("header: ") + avError(status);
        }
        // The header reaches the file at once instead of waiting for the buffer to fill.
        avio_flush(m_io);
        return {};
    }

    QString addVideo(const YuvFrame& frame, std::int64_t tick) {
        // A new reference, so setting pts and pict_type leaves the queued frame untouched; it is
        // freed right after sending.
        AVFrame* picture = av_frame_clone(frame.frame);
        if (picture == nullptr) {
            return QStringLiteral("out of memory");
        }
        picture->pts = tick - m_firstTick;
        // The highest tick seen, which close uses to decide where the sound ends.
        m_lastTick = std::max(m_lastTick, tick);
        if (m_audio != nullptr) {
            // Sound more than a second behind this frame is given up. At 30 fps, tick 90 is 3 s,
            // so behind is 2 s in samples. If sound has reached only 1.5 s, half a second of
            // silence is appended and encoded, and later sound for that span is skipped by
            // addAudio.
            const std::int64_t behind =
                av_rescale(tick, SegmentEncoderSettings::audioRate, m_settings.framesPerSecond) -
                kAudioLagSamples;
            if (behind > m_nextAudioSample) {
                appendSilence(behind - m_nextAudioSample);
                if (QString error = encodeAudio(false); !error.isEmpty()) {
                    return error;
                }
            }
        }
        // A keyframe each second of stream time, also when frames were dropped: fragments close
        // on them, so a crash loses at most about a second.
        if (m_lastKeyTick < 0 || tick - m_lastKeyTick >= m_settings.framesPerSecond) {
            picture->pict_type = AV_PICTURE_TYPE_I;
            m_lastKeyTick = tick;
        } else {
            // Lets the encoder choose the type, clearing any type the cloned frame carried.
            picture->pict_type = AV_PICTURE_TYPE_NONE;
        }
        const int status = avcodec_send_frame(m_video, picture);
        av_frame_free(&picture);
        if (status < 0) {
            return QStringLiteral("H.264 encoder: ") + avError(status);
        }
        // Writes whatever packets the encoder has ready; with lookahead there may be none yet.
        return drain(m_video, m_videoStream);
    }

    // Sound before the segment's first frame is dropped; a gap becomes silence.
    QString addAudio(const std::vector<float>& samples, std::int64_t firstSample) {
        if (m_audio == nullptr) {
            return {};
        }
        const int channels = m_audio->ch_layout.nb_channels;
        // Samples per channel; a trailing incomplete group of interleaved samples is ignored.
        const std::int64_t count = std::int64_t(samples.size()) / channels;
        // If the block starts after the covered sound, the gap is filled with silence. That makes
        // m_nextAudioSample equal to firstSample, so skip below is 0.
        if (firstSample > m_nextAudioSample) {
            appendSilence(firstSample - m_nextAudioSample);
        }
        // Samples before m_nextAudioSample are dropped: they come before the first frame or are
        // already covered by earlier sound or silence. For example, with next at 1000 and a block
        // of 256 starting at 900, skip is 100, 156 samples are appended and next becomes 1156.
        const std::int64_t skip = std::max<std::int64_t>(0, m_nextAudioSample - firstSample);
        for (std::int64_t i = skip; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                m_pending[std::size_t(c)].push_back(samples[std::size_t(i * channels + c)]);
            }
        }
        // max keeps the counter from moving back when the whole block was old.
        m_nextAudioSample = std::max(m_nextAudioSample, firstSample + count);
        return encodeAudio(false);
    }

    QString close() {
        if (m_audio != nullptr) {
            // The sound ends with the last frame's display time.
            const std::int64_t end = av_rescale(m_lastTick + 1, SegmentEncoderSettings::audioRate,
                                                m_settings.framesPerSecond);
            if (end > m_nextAudioSample) {
                appendSilence(end - m_nextAudioSample);
            }
            // Sound past the end is cut from the tail of the pending samples. The clamp keeps the
            // cut within what is still pending, so samples already encoded stay.
            const std::int64_t excess = m_nextAudioSample - end;
            for (auto& channel : m_pending) {
                channel.resize(channel.size() -
                               std::size_t(std::clamp<std::int64_t>(excess, 0, channel.size())));
            }
            // Encodes the remainder, including a short final frame. Then a null frame flushes the
            // AAC encoder and drain collects its last packets.
            if (QString error = encodeAudio(true); !error.isEmpty()) {
                return error;
            }
            avcodec_send_frame(m_audio, nullptr);
            if (QString error = drain(m_audio, m_audioStream); !error.isEmpty()) {
                return error;
            }
        }
        avcodec_send_frame(m_video, nullptr);
        if (QString error = drain(m_video, m_videoStream); !error.isEmpty()) {
            return error;
        }
        // m_io->error is checked after the final flush, so a failed write of the trailer is
        // reported too.
        const int status = av_write_trailer(m_format);
        if (status < 0) {
            return QStringLiteral("trailer: ") + avError(status);
        }
        avio_flush(m_io);
        return m_io->error < 0 ? QStringLiteral("write: ") + avError(m_io->error) : QString();
    }

    // True once a video packet has been handed to the muxer.
    [[nodiscard]] bool wroteVideo() const { return m_wroteVideo; }

private:
    // Adds the same run of zeros to every channel and counts it as covered sound.
    void appendSilence(std::int64_t count) {
        for (auto& channel : m_pending) {
            channel.insert(channel.end(), std::size_t(count), 0.0f);
        }
        m_nextAudioSample += count;
    }

    QString encodeAudio(bool last) {
        const int channels = m_audio->ch_layout.nb_channels;
        // m_pending starts with two channels; for mono the second is dropped here.
        m_pending.resize(std::size_t(channels));
        const auto frameSize = std::size_t(m_audio->frame_size);
        // Only full frames of frame_size samples are encoded, except on the last call, which also
        // sends the shorter remainder.
        while (m_pending[0].size() >= frameSize || (last && !m_pending[0].empty())) {
            const std::size_t n = std::min(frameSize, m_pending[0].size());
            av_frame_unref(m_audioFrame);
            m_audioFrame->format = AV_SAMPLE_FMT_FLTP;
            m_audioFrame->sample_rate = m_audio->sample_rate;
            av_channel_layout_copy(&m_audioFrame->ch_layout, &m_audio->ch_layout);
            m_audioFrame->nb_samples = int(n);
            if (av_frame_get_buffer(m_audioFrame, 0) < 0) {
                return QStringLiteral("out of memory");
            }
            for (int c = 0; c < channels; ++c) {
                auto& channel = m_pending[std::size_t(c)];
                std::copy_n(channel.begin(), n, reinterpret_cast<float*>(m_audioFrame->data[c]));
                channel.erase(channel.begin(), channel.begin() + std::ptrdiff_t(n));
            }
            // pts counts the samples already encoded, in the 1/audioRate time base, starting at 0
            // like the video's pts.
            m_audioFrame->pts = m_audioEncoded;
            m_audioEncoded += std::int64_t(n);
            const int status = avcodec_send_frame(m_audio, m_audioFrame);
            if (status < 0) {
                return QStringLiteral("AAC encoder: ") + avError(status);
            }
            if (QString error = drain(m_audio, m_audioStream); !error.isEmpty()) {
                return error;
            }
        }
        return {};
    }

    // Pulls every ready packet. EAGAIN (the encoder needs more input) and EOF (the encoder is
    // flushed) both end the loop without an error.
    QString drain(AVCodecContext* codec, int streamIndex) {
        for (;;) {
            int status = avcodec_receive_packet(codec, m_packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
                return {};
            }
            if (status < 0) {
                return QStringLiteral("encoder: ") + avError(status);
            }
            m_packet->stream_index = streamIndex;
            // Converts timestamps from the encoder's time base to the one the muxer kept for the
            // stream.
            av_packet_rescale_ts(m_packet, codec->time_base,
                                 m_format->streams[streamIndex]->time_base);
            status = av_interleaved_write_frame(m_format, m_packet);
            if (status < 0) {
                return QStringLiteral("write: ") + avError(status);
            }
            // A fragment that just closed goes to disk now, not when the buffer fills.
            avio_flush(m_io);
            // Failures of the write callback show only in the context's error field, so it is
            // checked after each flush.
            if (m_io->error < 0) {
                return QStringLiteral("write: ") + avError(m_io->error);
            }
            if (streamIndex == m_videoStream) {
                m_wroteVideo = true;
            }
        }
    }

    int& m_fd;
    SegmentEncoderSettings m_settings;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVFrame* m_audioFrame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_videoStream = -1;
    int m_audioStream = -1;
    std::int64_t m_firstTick = 0;
    std::int64_t m_lastTick = 0;
    // -1 means no keyframe has been forced yet.
    std::int64_t m_lastKeyTick = -1;
    // The next sample the stream expects: every sample before it is pending, encoded or
    // deliberately dropped.
    std::int64_t m_nextAudioSample = 0;
    // The number of samples handed to the encoder, which is also the next audio frame's pts.
    std::int64_t m_audioEncoded = 0;
    // Planar samples still waiting for a full encoder frame, one vector per channel.
    std::vector<std::vector<float>> m_pending{2};
    bool m_wroteVideo = false;
};

// m_thread is declared last, so it starts only after every other member is initialized; run uses
// them at once.
SegmentEncoder::SegmentEncoder(int fd, SegmentEncoderSettings settings,
                               SegmentEncoderReports reports)
    : m_settings(settings)
    , m_reports(std::move(reports))
    , m_fd(fd)
    , m_maxQueuedFrames(queueLimit(m_settings))
    , m_thread([this](const WorkerThread&) { run(); }) {}

// Setting abandoned wakes run at its next wait, so join returns. run clears m_fd only when it ends
// normally, so after an abandon or a failure the descriptor is closed here.
SegmentEncoder::~SegmentEncoder() {
    abandon();
    m_thread.join();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// Runs under the queue's lock. Only frames count toward the limit, and they are refused after
// finish or abandon or when the queue is full.
bool SegmentEncoder::pushVideo(SharedYuvFrame frame, std::int64_t tick) {
    return m_queue.with([&](Queue& queue) {
        if (queue.finishing || queue.abandoned || queue.frames >= m_maxQueuedFrames) {
            return false;
        }
        queue.items.push_back({std::move(frame), tick, {}, 0});
        ++queue.frames;
        return true;
    });
}

// Sound has no limit and does not count toward it; it is silently dropped after finish or abandon.
void SegmentEncoder::pushAudio(std::vector<float> samples, std::int64_t firstSample) {
    m_queue.with([&](Queue& queue) {
        if (!queue.finishing && !queue.abandoned) {
            queue.items.push_back({nullptr, 0, std::move(samples), firstSample});
        }
    });
}

// Items already queued are still encoded; run ends once the queue is empty.
void SegmentEncoder::finish() {
    m_queue.with([](Queue& queue) { queue.finishing = true; });
}

void SegmentEncoder::abandon() {
    m_queue.with([](Queue& queue) { queue.abandoned = true; });
}

void SegmentEncoder::run() {
    std::optional<Muxer> muxer;
    bool reportedStart = false;
    // Sound that comes before the first frame waits for it (it may belong to the segment).
    std::vector<Item> early;
    const auto fail = [this](const QString& detail) {
        if (m_reports.failed) {
            m_reports.failed(detail);
        }
    };
    for (;;) {
        struct Next {
            std::optional<Item> item;
            bool finishing = false;
            bool abandoned = false;
        };
        // waitUntil blocks until the predicate holds, then runs the second lambda under the lock.
        // An abandon takes nothing more, even with items queued. finishing is reported only once
        // the last item has been taken, so every item queued before finish is processed.
        Next next = m_queue.waitUntil(
            [](Queue& q) { return !q.items.empty() || q.finishing || q.abandoned; },
            [](Queue& q) {
                Next n;
                n.abandoned = q.abandoned;
                if (!q.items.empty() && !q.abandoned) {
                    n.item = std::move(q.items.front());
                    q.items.pop_front();
                    // Only frames were counted by pushVideo, so only frames are subtracted here.
                    if (n.item->frame) {
                        --q.frames;
                    }
                }
                n.finishing = q.finishing && q.items.empty();
                return n;
            });
        if (next.abandoned) {
            return;
        }
        if (next.item) {
            Item& item = *next.item;
            QString error;
            if (item.frame) {
                // The first frame opens the muxer with its own tick as the stream start. Early
                // sound then goes through addAudio, which drops whatever comes before that tick;
                // after an error the remaining early items are skipped.
                if (!muxer) {
                    muxer.emplace(m_fd, m_settings);
                    error = muxer->open(item.tick);
                    for (const Item& sound : early) {
                        if (error.isEmpty()) {
                            error = muxer->addAudio(sound.samples, sound.firstSample);
                        }
                    }
                    early.clear();
                }
                if (error.isEmpty()) {
                    error = muxer->addVideo(*item.frame, item.tick);
                }
                // The segment starts with the frame the encoder took, not with the first packet
                // it gives back a lookahead later: the recording's clock and the movie agree.
                if (error.isEmpty() && !reportedStart) {
                    reportedStart = true;
                    if (m_reports.started) {
                        m_reports.started();
                    }
                }
            } else if (muxer) {
                error = muxer->addAudio(item.samples, item.firstSample);
            } else {
                early.push_back(std::move(item));
            }
            // Setting abandoned makes further pushes fail. failed is the only report, and the
            // descriptor is left for the destructor to close.
            if (!error.isEmpty()) {
                m_queue.with([](Queue& q) { q.abandoned = true; });
                fail(error);
                return;
            }
        }
        if (next.finishing) {
            break;
        }
    }
    QString error;
    // Without a frame nothing was written: the file stays empty and the owner sees a finish
    // without a start.
    if (muxer) {
        error = muxer->close();
        // Reports the start here if it was not reported yet and the muxer did write video.
        if (error.isEmpty() && !reportedStart && muxer->wroteVideo()) {
            reportedStart = true;
            if (m_reports.started) {
                m_reports.started();
            }
        }
    }
    // The FFmpeg state is freed before the descriptor is synced and closed.
    muxer.reset();
    if (error.isEmpty()) {
        if (const std::error_code synced = files::syncDescriptor(m_fd)) {
            error = QStringLiteral("sync: ") + QString::fromStdString(synced.message());
        }
    }
    // m_fd becomes -1, so the destructor does not close the descriptor a second time.
    const int fd = std::exchange(m_fd, -1);
    // A close error counts only when nothing failed earlier, so the first reason is the one
    // reported.
    if (::close(fd) != 0 && error.isEmpty()) {
        error = QStringLiteral("close: ") + QString::fromLocal8Bit(strerror(errno));
    }
    // On this path exactly one of failed or finished follows, if a callback is set.
    if (!error.isEmpty()) {
        fail(error);
    } else if (m_reports.finished) {
        m_reports.finished();
    }
}

} // namespace vimble
