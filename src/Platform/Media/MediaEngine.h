#pragma once

#include "Base/Result.h"
#include "Platform/Async/Cancellation.h"
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/Executor.h"
#include "Platform/Media/AssemblyResult.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vimble {

// One picture in the encoders' format (YUV 4:2:0), shared read-only between the writers of a
// stream. Only the media module sees inside it.
struct YuvFrame;
using SharedYuvFrame = std::shared_ptr<const YuvFrame>;

// The same for every segment of a stream, so that segments join by stream copy.
struct SegmentEncoderSettings {
    QSize size;               // even
    int framesPerSecond = 30; // the video time base is 1/framesPerSecond
    int audioChannels = 0;    // 0 (no sound), 1 or 2; 48 kHz
    static constexpr int audioRate = 48000;
};

// Each at most once, from the encoder's thread.
struct SegmentEncoderReports {
    std::function<void()> started;  // first frame in the encoder, header on disk
    std::function<void()> finished; // trailer written, synced, closed
    std::function<void(QString detail)> failed;
};

// Everything that needs the media libraries, behind one interface: the program maps those
// libraries only once something here is first used (LoadedMediaEngine), while tools and tests
// may link them directly (libraryMediaEngine). Thread-safe.
class MediaEngine {
public:
    // BGRX rows to YUV 4:2:0 at the output size.
    class Converter {
    public:
        virtual ~Converter() = default;
        // Null when the conversion failed.
        [[nodiscard]] virtual SharedYuvFrame convert(const std::uint8_t* bgrx, int strideBytes) = 0;
    };

    // One movie segment fed from a stream; see SegmentEncoder.
    class Encoder {
    public:
        virtual ~Encoder() = default;
        // The frame shown from stream tick `tick` on. False when the queue is full: the tick
        // counts as dropped.
        virtual bool pushVideo(SharedYuvFrame frame, std::int64_t tick) = 0;
        [[nodiscard]] virtual std::size_t maxQueuedFrames() const = 0;
        // Interleaved float samples; `firstSample` counts 48 kHz samples from the stream's tick 0.
        virtual void pushAudio(std::vector<float> samples, std::int64_t firstSample) = 0;
        // Ends the segment after what was queued; `finished` (or `failed`) follows.
        virtual void finish() = 0;
        // Abandons the segment: the thread ends without further reports.
        virtual void abandon() = 0;
    };

    virtual ~MediaEngine() = default;

    // Errors are sentences for the log.
    [[nodiscard]] virtual Result<std::unique_ptr<Converter>, QString>
    makeConverter(QSize source, QSize output, int threads) = 0;
    // Takes the descriptor of a freshly created file (closed here on failure too).
    [[nodiscard]] virtual Result<std::unique_ptr<Encoder>, QString>
    makeEncoder(int fd, SegmentEncoderSettings settings, SegmentEncoderReports reports) = 0;

    // See isPlayableMovie, movieFirstFrame and RecordingAssembler::assemble.
    [[nodiscard]] virtual bool isPlayableMovie(const QString& path) = 0;
    [[nodiscard]] virtual std::optional<QImage> movieFirstFrame(const QString& path,
                                                                QSize bound) = 0;
    // Segments and output are named under the folder descriptor, which stays the caller's.
    [[nodiscard]] virtual QCoro::Task<AssemblyResult>
    assemble(int folderFd, QList<QByteArray> segments, QByteArray output, CancellationToken token,
             ContinuousClock& clock, Executor& executor) = 0;

    // Both sides of the module boundary must agree on this interface: the module's entry refuses
    // another version.
    static constexpr int interfaceVersion = 2;
};

// The media module's one entry, by this name: its engine, or null when `interfaceVersion` is not
// its own.
using MediaModuleEntry = MediaEngine* (*)(int interfaceVersion);
inline constexpr char kMediaModuleEntry[] = "vimble_media_engine";

} // namespace vimble
