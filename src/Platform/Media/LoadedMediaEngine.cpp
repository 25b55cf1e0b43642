#include "Platform/Media/LoadedMediaEngine.h"

#include "Platform/Log/Log.h"

#include <QFile>

#include <cerrno>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace vimble {
namespace {

QString programFolder() {
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target)) {
        return {};
    }
    const QString path = QFile::decodeName(QByteArray(target, int(length)));
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

QCoro::Task<AssemblyResult> failedAssembly(QString reason) {
    co_return MediaError{-ELIBACC, std::move(reason)};
}

} // namespace

LoadedMediaEngine::LoadedMediaEngine(QString modulePath)
    : m_path(std::move(modulePath)) {}

LoadedMediaEngine& LoadedMediaEngine::beside() {
    static LoadedMediaEngine engine(programFolder() + QLatin1Char('/') +
                                    QLatin1String(moduleFileName));
    return engine;
}

void LoadedMediaEngine::open() {
    if (!m_path.startsWith(QLatin1Char('/'))) {
        m_error = QStringLiteral("media module: no absolute path to the program");
        return;
    }
    // Never closed: frames, encoders and joins of the module may live until the process ends.
    void* module = ::dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // The reason without the path, which stays out of the log.
        QString reason = QString::fromLocal8Bit(::dlerror());
        const QString prefix = m_path + QStringLiteral(": ");
        if (reason.startsWith(prefix)) {
            reason.remove(0, prefix.size());
        }
        m_error = QStringLiteral("media module: ") + reason;
        return;
    }
    const auto entry = reinterpret_cast<MediaModuleEntry>(::dlsym(module, kMediaModuleEntry));
    m_engine = entry != nullptr ? entry(MediaEngine::interfaceVersion) : nullptr;
    if (m_engine == nullptr) {
        m_error = QStringLiteral("media module: no engine of this version");
    }
}

Result<MediaEngine*, QString> LoadedMediaEngine::engine() {
    std::call_once(m_opened, [this] {
        open();
        if (m_engine == nullptr) {
            qCWarning(lcApp) << "Media unavailable:" << m_error;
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

QCoro::Task<AssemblyResult> LoadedMediaEngine::assemble(QList<QUrl> segments, QUrl output,
                                                        CancellationToken token,
                                                        ContinuousClock& clock,
                                                        Executor& executor) {
    const auto loaded = engine();
    if (!loaded) {
        return failedAssembly(loaded.error());
    }
    return (*loaded)->assemble(std::move(segments), std::move(output), std::move(token), clock,
                               executor);
}

} // namespace vimble
