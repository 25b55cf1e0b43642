#pragma once

// The screen stream: one running capture of a display area that feeds the segment writers
// attached to it. The recording's stream session and segments are its only users.
//
//   auto stream = factory(configuration);            // nothing captured yet
//   stream->setStopHandler(onStop);                  // stops nobody asked for
//   auto writer = stream->makeSegmentWriter(folderFd, name, reports);
//   stream->addSegmentWriter(writer);                // before or after the start
//   stream->startCapture(done);                      // done(result), once, on any thread
//   ...                                              // reports.started: first frame on disk
//   stream->removeSegmentWriter(writer);             // reports.finished: file complete
//   stream->stopCapture(done);
//
// Completions and reports arrive on any thread; receivers hand them over to their own.

#include "Base/Result.h"
#include "Platform/ScreenStream/ScreenStreamError.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace vimble {

struct ScreenStreamConfiguration {
    std::uint32_t displayId = 0; // the RandR output id
    QRect rect;                  // root pixels, inside the display
    QSize outputSize;            // encoded size; both sides even
    int framesPerSecond = 30;    // 1..60
    bool showsCursor = true;
    bool showsClicks = false;
    // A source id; empty for the server's default source; none records no sound.
    std::optional<QString> microphone;
    // Our own windows (recording controls): never in the picture.
    QList<std::uint32_t> excludedWindows;
    // Every window of these processes, also those that map while the stream runs: never in the
    // picture.
    QList<std::int64_t> excludedProcesses;

    bool operator==(const ScreenStreamConfiguration&) const = default;
};

[[nodiscard]] Result<void, ScreenStreamError> validate(const ScreenStreamConfiguration& c);

enum class ScreenStreamStopReason {
    userStopped, // never raised on X11; kept for the session's outside-stop path
    displayLost, // the output is gone or no longer holds the rectangle
    error,       // lost X connection, failing grab
};

template <>
struct EnumCases<ScreenStreamStopReason> {
    static constexpr std::array<std::pair<ScreenStreamStopReason, std::string_view>, 3> table{{
        {ScreenStreamStopReason::userStopped, "userStopped"},
        {ScreenStreamStopReason::displayLost, "displayLost"},
        {ScreenStreamStopReason::error, "error"},
    }};
};

struct ScreenStreamStop {
    ScreenStreamStopReason reason = ScreenStreamStopReason::error;
    ScreenStreamError error; // meaningful for `error`

    bool operator==(const ScreenStreamStop&) const = default;
};

// What a segment writer tells its owner, each at most once and on any thread: `started` when
// the first frame is in the encoder and the header is on disk; then either `finished` (trailer
// written, synced, closed, after removal from the stream) or `failed`.
struct SegmentWriterReports {
    std::function<void()> started;
    std::function<void()> finished;
    std::function<void(ScreenStreamError)> failed;
};

// One segment file. Created by the stream with the stream's encoder settings, so that every
// segment of a stream joins with the others by stream copy.
class SegmentWriter {
public:
    virtual ~SegmentWriter() = default;
    // The file's name in its folder.
    [[nodiscard]] virtual QByteArray name() const = 0;
};

class ScreenStream {
public:
    using Completion = std::function<void(Result<void, ScreenStreamError>)>;
    using StopHandler = std::function<void(ScreenStreamStop)>;

    virtual ~ScreenStream() = default;

    virtual void setStopHandler(StopHandler handler) = 0;
    // Calls `done` once. Bad configuration, unknown display or microphone fail here.
    virtual void startCapture(Completion done) = 0;
    // Ends the capture; attached writers fail with notRunning unless removed first.
    virtual void stopCapture(Completion done) = 0;

    // The file `name` is created exclusively (never following a link) under the folder descriptor
    // when the writer is added. The writer keeps a descriptor of the folder of its own, so the
    // file goes into that folder wherever it has been moved meanwhile.
    [[nodiscard]] virtual std::shared_ptr<SegmentWriter>
    makeSegmentWriter(int folderFd, const QByteArray& name, SegmentWriterReports reports) = 0;
    [[nodiscard]] virtual Result<void, ScreenStreamError>
    addSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) = 0;
    [[nodiscard]] virtual Result<void, ScreenStreamError>
    removeSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) = 0;
};

} // namespace vimble
