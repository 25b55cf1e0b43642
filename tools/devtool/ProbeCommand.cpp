// probe MOVIE...: each file's duration and streams, its video span, and where the assembler would
// start it when the files are joined in the given order.

#include "DevCommand.h"

#include "Platform/Media/RecordingSegment.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
}

#include <map>

namespace vimble::devtool::probe_command {
namespace {

// Converts a timestamp in the given time base to seconds with three decimals; for example, 45000
// in a base of 1/90000 gives "0.500".
QString seconds(std::int64_t time, AVRational base) {
    return QString::number(av_q2d(base) * static_cast<double>(time), 'f', 3);
}

// Lists each file in turn and keeps going past bad ones. It returns 2 when no file is named, 1
// when any file is unreadable or has no video span, and 0 otherwise.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    av_log_set_level(AV_LOG_ERROR); // the muxer's progress notes are no output of ours
    if (args.isEmpty()) {
        err << "probe: expected MOVIE...\n";
        return 2;
    }
    // The join's timeline, kept in the first file's video time base.
    std::optional<AVRational> videoBase;
    // Where the next file starts in the join, in videoBase units. Unreadable files and files
    // without a span leave it unchanged, so the next good file follows the last good one.
    std::int64_t cursor = 0;
    std::map<int, std::int64_t> lastDts; // per joined track, in videoBase
    int status = 0;
    for (const QString& path : args) {
        out << path << '\n';
        const auto opened = openMovieFile(path);
        if (!opened) {
            out << "  unreadable: " << opened.error().text << '\n';
            status = 1;
            continue;
        }
        AVFormatContext* context = opened->get();
        // The duration is in AV_TIME_BASE units, so 2500000 prints "2.500"; zero or a negative
        // value prints unknown.
        out << "  duration "
            << (context->duration > 0 ? seconds(context->duration, AV_TIME_BASE_Q)
                                      : QStringLiteral("unknown"))
            << '\n';
        const auto scanned = scanSegment(context, {});
        // When the scan fails, the streams are still listed, only without packet counts, and the
        // file then ends as having no video span.
        const SegmentLayout* layout = scanned ? &*scanned : nullptr;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVCodecParameters& codec = *context->streams[i]->codecpar;
            out << "  stream " << i << ' ' << av_get_media_type_string(codec.codec_type) << ' '
                << avcodec_get_name(codec.codec_id);
            if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
                out << ' ' << codec.width << 'x' << codec.height;
            } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
                out << ' ' << codec.sample_rate << " Hz " << codec.ch_layout.nb_channels << " ch";
            }
            if (layout) {
                out << ", " << layout->keptPackets[i] << " packets joined";
            }
            out << '\n';
        }
        if (!layout) {
            out << "  no video span\n";
            status = 1;
            continue;
        }
        // The first file with a video span fixes videoBase and later files are rescaled into it.
        // With 1/90000 fixed, a span start of 15360 in a 1/15360 base becomes 90000.
        const AVRational ownBase = context->streams[layout->videoStream]->time_base;
        if (!videoBase) {
            videoBase = ownBase;
        }
        // Track k of the join: 0 video, then the audio streams in order.
        std::vector<int> tracks(context->nb_streams, -1);
        tracks[layout->videoStream] = 0;
        for (size_t j = 0; j < layout->audioStreams.size(); ++j) {
            tracks[layout->audioStreams[j]] = static_cast<int>(j) + 1;
        }
        std::vector<StreamSeam> seams;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            const AVRational base = context->streams[i]->time_base;
            // A seam needs a track the join has already seen and a known first timestamp, so the
            // first file contributes none.
            if (tracks[i] >= 0 && layout->firstDts[i] != AV_NOPTS_VALUE &&
                lastDts.count(tracks[i])) {
                // Pairs the track's end so far with this file's first timestamp, rounded down into
                // videoBase.
                seams.push_back({lastDts[tracks[i]], av_rescale_q_rnd(layout->firstDts[i], base,
                                                                      *videoBase, AV_ROUND_DOWN)});
            }
        }
        // segmentOffset places this file from the cursor, its span start in videoBase and the
        // seams; the result also shifts this file's end times below.
        const std::int64_t offset =
            segmentOffset(cursor, av_rescale_q(layout->spanStart, ownBase, *videoBase), seams);
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            if (tracks[i] >= 0 && layout->lastDts[i] != AV_NOPTS_VALUE) {
                // Ends are rounded up while first timestamps are rounded down, so each converted
                // end stays at or above its exact value.
                lastDts[tracks[i]] =
                    av_rescale_q_rnd(layout->lastDts[i], context->streams[i]->time_base, *videoBase,
                                     AV_ROUND_UP) +
                    offset;
            }
        }
        out << "  span " << seconds(layout->spanStart, ownBase) << ' '
            << seconds(layout->spanEnd, ownBase) << '\n';
        // This is printed before the cursor is updated below, so it shows the cursor this file was
        // placed from.
        out << "  starts " << seconds(cursor, *videoBase) << '\n';
        // Example: an offset of 0 and a span ending at 30720 in 1/15360 give 180000 in 1/90000, so
        // the next file's starts line reads 2.000.
        cursor = offset + av_rescale_q(layout->spanEnd, ownBase, *videoBase);
    }
    return status;
}

const Registration registration{
    QStringLiteral("probe"),
    {QStringLiteral("probe MOVIE...  (duration, streams, span and start in the join of each)"),
     run}};

} // namespace
} // namespace vimble::devtool::probe_command
