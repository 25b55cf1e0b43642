/*
 * Implements MediaEngine with the media code linked into the same binary. Each method forwards to
 * the matching converter, segment encoder, movie check, thumbnail or assembler. libraryMediaEngine
 * returns one function-local instance that holds no state of its own.
 */
#include "Platform/Media/LibraryMediaEngine.h"

#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/MovieThumbnail.h"
#include "Platform/Media/PlayableMovie.h"
#include "Platform/Media/RecordingAssembler.h"
#include "Platform/Media/SegmentEncoder.h"

namespace vimble {
namespace {

class LibraryMediaEngine final : public MediaEngine {
public:
    Result<std::unique_ptr<Converter>, QString> makeConverter(QSize source, QSize output,
                                                              int threads) override {
        auto converter = std::make_unique<FrameConverter>(source, output, threads);
        // A converter that lacks its pool or, when scaling, its scaler is turned into a failure
        // with a short reason instead of being handed out.
        if (!converter->isValid()) {
            return failure(QStringLiteral("converter"));
        }
        return std::unique_ptr<Converter>(std::move(converter));
    }

    Result<std::unique_ptr<Encoder>, QString> makeEncoder(int fd, SegmentEncoderSettings settings,
                                                          SegmentEncoderReports reports) override {
        return std::unique_ptr<Encoder>(
            std::make_unique<SegmentEncoder>(fd, std::move(settings), std::move(reports)));
    }

    bool isPlayableMovie(const QString& path) override { return vimble::isPlayableMovie(path); }

    std::optional<QImage> movieFirstFrame(const QString& path, QSize bound) override {
        return vimble::movieFirstFrame(path, bound);
    }

    QCoro::Task<AssemblyResult> assemble(int folderFd, QList<QByteArray> segments,
                                         QByteArray output, CancellationToken token,
                                         ContinuousClock& clock, Executor& executor) override {
        return RecordingAssembler::assemble(folderFd, std::move(segments), std::move(output),
                                            std::move(token), clock, executor);
    }
};

} // namespace

// The function-local static is built on the first call, and C++ makes that initialisation
// thread-safe. The same engine then serves every caller until the process exits.
MediaEngine& libraryMediaEngine() {
    static LibraryMediaEngine engine;
    return engine;
}

} // namespace vimble
