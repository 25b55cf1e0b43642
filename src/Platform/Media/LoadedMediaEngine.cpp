/*
 * Forwards every MediaEngine call to the engine inside a shared module that is opened lazily.
 * engine() opens the module once under a once_flag and records either the module's engine or the
 * reason there is none. Each forwarding method asks engine() first. When there is no engine it
 * fails in the form its caller expects: an error result, false, no image, or an assembly task that
 * completes with a MediaError.
 */
#include "Platform/Media/LoadedMediaEngine.h"

#include "Platform/Media/MediaLog.h"
#include "Platform/Modules/ProgramModule.h"

#include <cerrno>

#include <unistd.h>

namespace vimble {
namespace {

// A coroutine that finishes at once, so assemble can still return a Task when the module is
// missing; -ELIBACC reports the library as inaccessible.
QCoro::Task<AssemblyResult> failedAssembly(QString reason) {
    co_return MediaError{-ELIBACC, std::move(reason)};
}

} // namespace

LoadedMediaEngine::LoadedMediaEngine(QByteArray modulePath)
    : m_path(std::move(modulePath)) {}

LoadedMediaEngine& LoadedMediaEngine::beside() {
    static LoadedMediaEngine engine(ProgramModule::locate(moduleFileName));
    return engine;
}

void LoadedMediaEngine::open() {
    // Never closed: frames, encoders and joins of the module may live until the process ends.
    const auto entry = ProgramModule::openEntry(m_path, kMediaModuleEntry);
    if (!entry) {
        m_error = QStringLiteral("media module: ") + entry.error();
        return;
    }
    // The entry receives the interface version this program was built with; a module built for
    // another version returns null.
    m_engine = reinterpret_cast<MediaModuleEntry>(*entry)(MediaEngine::interfaceVersion);
    if (m_engine == nullptr) {
        m_error = QStringLiteral("media module: no engine of this version");
    }
}

Result<MediaEngine*, QString> LoadedMediaEngine::engine() {
    // call_once makes concurrent first callers wait for a single open, so the warning is logged
    // once and later callers only get m_error back.
    std::call_once(m_opened, [this] {
        open();
        if (m_engine == nullptr) {
            qCWarning(lcMedia) << "Media unavailable:" << m_error;
        }
    });
    if (m_engine == nullptr) {
        return failure(m_error);
    }
    return m_engine;
}

Result<std::unique_ptr<MediaEngine::Converter>, QString>
LoadedMediaEngine::makeConverter(QSize source, QSize output, int threads) {
    const auto loaded = engine();
    if (!loaded) {
        return failure(loaded.error());
    }
    return (*loaded)->makeConverter(source, output, threads);
}

Result<std::unique_ptr<MediaEngine::Encoder>, QString>
LoadedMediaEngine::makeEncoder(int fd, SegmentEncoderSettings settings,
                               SegmentEncoderReports reports) {
    const auto loaded = engine();
    // makeEncoder owns fd by contract, so it is closed here when there is no engine to hand it to.
    if (!loaded) {
        ::close(fd);
        return failure(loaded.error());
    }
    return (*loaded)->makeEncoder(fd, std::move(settings), std::move(reports));
}

bool LoadedMediaEngine::isPlayableMovie(const QString& path) {
    const auto loaded = engine();
    return loaded && (*loaded)->isPlayableMovie(path);
}

std::optional<QImage> LoadedMediaEngine::movieFirstFrame(const QString& path, QSize bound) {
    const auto loaded = engine();
    if (!loaded) {
        return std::nullopt;
    }
    return (*loaded)->movieFirstFrame(path, bound);
}

QCoro::Task<AssemblyResult> LoadedMediaEngine::assemble(int folderFd, QList<QByteArray> segments,
                                                        QByteArray output, CancellationToken token,
                                                        ContinuousClock& clock,
                                                        Executor& executor) {
    const auto loaded = engine();
    if (!loaded) {
        return failedAssembly(loaded.error());
    }
    return (*loaded)->assemble(folderFd, std::move(segments), std::move(output), std::move(token),
                               clock, executor);
}

} // namespace vimble
