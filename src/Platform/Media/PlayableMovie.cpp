/*
 * Checks whether a file opens as a movie with a sized video track and a positive, finite duration.
 * The container's duration is used when it is set. Otherwise the first video stream's own
 * duration, converted through its time base, stands in.
 */
#include "Platform/Media/PlayableMovie.h"

#include "Platform/Media/RecordingSegment.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>

namespace vimble {

bool isPlayableMovie(const QString& path) {
    const auto opened = openMovieFile(path);
    if (!opened) {
        return false;
    }
    const AVFormatContext* context = opened->get();
    double seconds = context->duration > 0 && context->duration != AV_NOPTS_VALUE
                         ? double(context->duration) / AV_TIME_BASE
                         : 0;
    const AVStream* video = nullptr;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            video = context->streams[i];
            break;
        }
    }
    if (video == nullptr) {
        return false;
    }
    // Example: a stream duration of 90000 in time base 1/90000 gives 1 second.
    if (seconds <= 0 && video->duration > 0 && video->duration != AV_NOPTS_VALUE) {
        seconds = video->duration * av_q2d(video->time_base);
    }
    return std::isfinite(seconds) && seconds > 0 && video->codecpar->width > 0 &&
           video->codecpar->height > 0;
}

} // namespace vimble
