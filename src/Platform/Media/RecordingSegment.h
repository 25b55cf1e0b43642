#pragma once

#include "Base/Result.h"
#include "Platform/Async/Cancellation.h"
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/Executor.h"
#include "Platform/Media/RecordingAssembler.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace vimble {

// Also frees the context's own reader and its descriptor.
struct FormatInputCloser {
    void operator()(AVFormatContext* context) const;
};
using FormatInput = std::unique_ptr<AVFormatContext, FormatInputCloser>;

struct PacketFree {
    void operator()(AVPacket* packet) const;
};
using Packet = std::unique_ptr<AVPacket, PacketFree>;

[[nodiscard]] MediaError mediaError(int code);

// A packet's duration, or one frame's length for packets that carry none (the first packet of
// some fragmented files).
[[nodiscard]] std::int64_t packetDuration(const AVStream& stream, std::int64_t duration);

// The one way a movie file is opened, for validation and for joining: as MP4 only, without
// blocking and without following a link, only when it is a regular file (AVERROR(EINVAL)
// otherwise), and read through that descriptor alone, so that neither its name nor its content
// makes the library open anything else. Blocks: run it in the pool.
[[nodiscard]] Result<FormatInput, MediaError> openMovieFile(const QString& path);
// The same for the file `name` under the folder descriptor (AT_FDCWD: a path).
[[nodiscard]] Result<FormatInput, MediaError> openMovieFileAt(int folderFd, const QByteArray& name);

// Opens a segment file under the folder descriptor (openMovieFileAt, on a pool thread). The
// recorder may still be closing the file, so an open that fails is retried every 0.1 s on `clock`
// for up to 3 s; then the last error is returned. Cancelling `token` throws CancellationError.
[[nodiscard]] QCoro::Task<Result<FormatInput, AssemblyFailure>>
openSegment(int folderFd, QByteArray name, CancellationToken token, ContinuousClock& clock,
            Executor& executor);

// A segment as the joiner sees it. Times are in the time base of the stream they belong to.
struct SegmentLayout {
    int videoStream = -1;
    std::vector<int> audioStreams;
    // From the first presented to the end of the last presented video frame; edits that hold no
    // media (an empty edit at the start) are not part of it.
    std::int64_t spanStart = 0;
    std::int64_t spanEnd = 0;
    // Per stream index of the file: first and last decode time of the packets the join keeps
    // (AV_NOPTS_VALUE when it keeps none), and how many it keeps.
    std::vector<std::int64_t> firstDts;
    std::vector<std::int64_t> lastDts;
    std::vector<std::int64_t> keptPackets;
};

// Whether a read result ends a segment: its end, or the partial data a cut file ends in.
[[nodiscard]] bool endsSegment(int readCode);

// Reads every packet once. noFrames when the file has no video or its span is not positive.
// Packets the demuxer flags as corrupt (the cut end of a segment a crash left) are not kept.
// Checks `token` before each packet (CancellationError). Blocks.
[[nodiscard]] Result<SegmentLayout, AssemblyFailure> scanSegment(AVFormatContext* input,
                                                                 const CancellationToken& token);

// Whether the join copies this packet: all video packets, and audio that lies wholly inside the
// video span (a packet that would run past it would overlap the next segment's audio).
[[nodiscard]] bool keepsPacket(const SegmentLayout& layout, const AVFormatContext& input,
                               const AVPacket& packet);

// One stream's seam between what was written and the next segment, in the output video time base
// (the last written time rounded up, the first new one rounded down).
struct StreamSeam {
    std::int64_t lastWrittenDts;
    std::int64_t firstDts;
};

// The offset that moves the next segment into place: its span starts at the cursor, unless some
// stream's first decode time would then not come after the last one written (streams with
// B-frames start decoding before their first presented frame); then the whole segment moves later
// by just enough, so that its streams stay in step with each other.
// All times in one time base.
[[nodiscard]] std::int64_t segmentOffset(std::int64_t cursor, std::int64_t spanStart,
                                         const std::vector<StreamSeam>& seams);

} // namespace vimble
