#pragma once

#include "Platform/Async/Executor.h"
#include "VimbleCore/CaptureArtifact.h"
#include "VimbleShelf/ShelfItem.h"

#include <QImage>
#include <QSize>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vimble {

// Makes the card pictures of captures on disk.
class ShelfThumbnailing {
public:
    virtual ~ShelfThumbnailing() = default;
    // Never fails: a capture that cannot be read gets its placeholder.
    [[nodiscard]] virtual QCoro::Task<ShelfThumbnail> thumbnail(CaptureArtifact artifact) = 0;
};

// A movie's first picture within a bound; the media module's, handed in by whoever may load it.
using MovieFrameLoader = std::function<std::optional<QImage>(const QString& path, QSize bound)>;

// Decodes off the main thread: images bounded to 352 pixels on the longer side, movies to their
// first picture within 368 × 224.
class ShelfThumbnailer final : public ShelfThumbnailing {
public:
    static constexpr int thumbnailPixelSize = 352;
    static constexpr QSize movieBound{368, 224};

    // Without a movie loader every movie gets its placeholder.
    explicit ShelfThumbnailer(MovieFrameLoader movieFrame = {},
                              Executor& executor = mainExecutor());

    [[nodiscard]] QCoro::Task<ShelfThumbnail> thumbnail(CaptureArtifact artifact) override;

    // A picture symbol for an image, a movie camera for a movie.
    [[nodiscard]] static ShelfThumbnail placeholder(const ArtifactContentType& contentType);

private:
    MovieFrameLoader m_movieFrame;
    Executor& m_executor;
};

} // namespace vimble
