/*
 * Builds test segments by running the ffmpeg command-line tool and reads movies back with
 * libavformat. makeSegment turns a SegmentSpec into ffmpeg arguments: a 25 fps test pattern plus
 * one sine tone per audio track, encoded with x264 and AAC. decodeErrors decodes a file to
 * ffmpeg's null output and returns whatever ffmpeg printed. readMovie demuxes every packet into
 * per-stream timing facts and payloads, which MovieFacts's helpers then summarise.
 */
#include "SegmentFixture.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

namespace vimble::test {
namespace {

QString ffmpeg() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // A missing ffmpeg fails the test, but the empty name is still returned to the caller.
    EXPECT_FALSE(program.isEmpty()) << "ffmpeg is not installed (scripts/setup installs it)";
    return program;
}

QString number(double value) {
    // Always three decimals, so ffmpeg gets fixed-point durations such as 2.000.
    return QString::number(value, 'f', 3);
}

} // namespace

void makeSegment(const std::filesystem::path& path, const SegmentSpec& spec) {
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                     QStringLiteral("-y")};
    if (spec.videoSeconds > 0) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc2=size=%1x120:rate=25:duration=%2")
                    .arg(spec.width)
                    .arg(number(spec.videoSeconds));
    }
    // A negative audio length means the audio lasts as long as the video.
    const double audioSeconds = spec.audioSeconds < 0 ? spec.videoSeconds : spec.audioSeconds;
    for (int i = 0; i < spec.audioTracks; ++i) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
                    .arg(440 + 220 * i)
                    .arg(number(audioSeconds));
    }
    // Inputs are numbered in the order they were added: video first if present, then each tone.
    // Mapping 0..inputs−1 keeps that order in the output, so video plus two tracks maps 0, 1 and
    // 2.
    const int inputs = (spec.videoSeconds > 0 ? 1 : 0) + spec.audioTracks;
    for (int i = 0; i < inputs; ++i) {
        args << QStringLiteral("-map") << QString::number(i);
    }
    if (spec.videoSeconds > 0) {
        // One keyframe per segment, so that keyframes mark where segments start in a join.
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("veryfast") << QStringLiteral("-g") << QStringLiteral("1000")
             << QStringLiteral("-bf") << QString::number(spec.bFrames ? 3 : 0)
             << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    }
    if (spec.audioTracks > 0) {
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
             << QStringLiteral("48k");
    }
    if (spec.startOffsetSeconds > 0) {
        // All timestamps are shifted so the file starts at the offset instead of at zero.
        args << QStringLiteral("-output_ts_offset") << number(spec.startOffsetSeconds);
    }
    if (spec.fragmented) {
        // Without this the muxer shifts every video frame but the first by the audio priming,
        // so the first frame would last longer than the others.
        args << QStringLiteral("-movflags")
             << QStringLiteral("+frag_keyframe+empty_moov+default_base_moof")
             << QStringLiteral("-avoid_negative_ts") << QStringLiteral("disabled");
    }
    args << QString::fromStdString(path.string());

    QProcess process;
    process.start(ffmpeg(), args);
    // The wait is limited to 60 seconds. A failed ASSERT returns from this function and does not
    // throw.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

QString decodeErrors(const std::filesystem::path& path) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ffmpeg(),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                   QStringLiteral("-i"), QString::fromStdString(path.string()),
                   QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!process.waitForFinished(60000)) {
        return QStringLiteral("ffmpeg did not finish");
    }
    // stdout and stderr are merged. An empty string means ffmpeg printed nothing at error level
    // and exited with 0.
    return QString::fromUtf8(process.readAll()) +
           (process.exitCode() == 0 ? QString() : QStringLiteral("exit code nonzero"));
}

// Presentation times of key video packets, sorted because packets come in decode order.
std::vector<double> MovieFacts::keyframeSeconds() const {
    std::vector<double> keys;
    for (const PacketFacts& packet : video) {
        if (packet.key) {
            keys.push_back(packet.ptsSeconds);
        }
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The largest packet end is used, not the last packet's end, because with B-frames decode order
// differs from presentation order. With no video the result is 0.
double MovieFacts::videoEndSeconds() const {
    double end = 0;
    for (const PacketFacts& packet : video) {
        end = std::max(end, packet.endSeconds);
    }
    return end;
}

MovieFacts readMovie(const std::filesystem::path& path) {
    MovieFacts facts;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return facts;
    }
    avformat_find_stream_info(context, nullptr);
    // Maps each stream index to its place among the audio streams, with −1 for other streams.
    // Streams video, audio, audio give −1, 0, 1.
    std::vector<int> audioIndex(context->nb_streams, -1);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioIndex[i] = static_cast<int>(facts.audio.size());
            facts.audio.emplace_back();
            facts.audioPayloads.emplace_back();
        }
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        const AVStream& stream = *context->streams[packet->stream_index];
        const double base = av_q2d(stream.time_base);
        // Timestamps in stream ticks are turned into seconds through the stream's time base.
        const PacketFacts fact{static_cast<double>(packet->pts) * base,
                               static_cast<double>(packet->pts + packet->duration) * base,
                               (packet->flags & AV_PKT_FLAG_KEY) != 0};
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            facts.video.push_back(fact);
            facts.videoPayloads.emplace_back(reinterpret_cast<const char*>(packet->data),
                                             packet->size);
        } else if (audioIndex[packet->stream_index] >= 0) {
            facts.audio[audioIndex[packet->stream_index]].push_back(fact);
            facts.audioPayloads[audioIndex[packet->stream_index]].emplace_back(
                reinterpret_cast<const char*>(packet->data), packet->size);
        }
        // The packet is cleared before the next read fills it again.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);

    QFile file(QString::fromStdString(path.string()));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // The first place each box name appears anywhere in the file's bytes.
        const qsizetype moov = bytes.indexOf("moov");
        const qsizetype mdat = bytes.indexOf("mdat");
        facts.moovBeforeMdat = moov >= 0 && mdat >= 0 && moov < mdat;
    }
    return facts;
}

} // namespace vimble::test
