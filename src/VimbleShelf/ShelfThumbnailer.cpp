/*
 * Makes card pictures as coroutines. thumbnail picks an image decoder or the movie frame loader by
 * content type and hands it to runInPool with the stored executor. It turns any missing or null
 * result into the type's placeholder.
 */
#include "VimbleShelf/ShelfThumbnailer.h"

#include "CaptureInfrastructure/ImageExporter.h"
#include "OrlinUI/Symbols.h"
#include "Platform/Async/ThreadPool.h"

namespace vimble {

ShelfThumbnailer::ShelfThumbnailer(MovieFrameLoader movieFrame, Executor& executor)
    : m_movieFrame(std::move(movieFrame))
    , m_executor(executor) {}

ShelfThumbnail ShelfThumbnailer::placeholder(const ArtifactContentType& contentType) {
    const QString symbol = contentType.isMp4() ? QStringLiteral("video") : QStringLiteral("photo");
    return {QImage(), Symbols::exists(symbol) ? symbol : QString()};
}

QCoro::Task<ShelfThumbnail> ShelfThumbnailer::thumbnail(CaptureArtifact artifact) {
    const QUrl url = artifact.url();
    std::optional<QImage> image;
    if (const auto format = artifact.contentType().imageFormat()) {
        // Captures copies of the URL and format, so the pool work reads nothing from the
        // coroutine's locals.
        auto load = [url, format = *format]() -> std::optional<QImage> {
            auto loaded = ImageExporter::loadThumbnail(url, format, thumbnailPixelSize);
            if (!loaded) {
                return std::nullopt;
            }
            return std::move(loaded).value();
        };
        image = co_await runInPool(std::move(load), {}, m_executor);
    } else if (m_movieFrame) {
        auto load = [loader = m_movieFrame, path = url.toLocalFile()] {
            return loader(path, movieBound);
        };
        image = co_await runInPool(std::move(load), {}, m_executor);
    }
    // A failed load and a null image both end here, so the task never fails.
    if (!image || image->isNull()) {
        co_return placeholder(artifact.contentType());
    }
    co_return ShelfThumbnail{std::move(*image), QString()};
}

} // namespace vimble
