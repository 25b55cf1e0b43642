/*
 * Checks that the shelf thumbnailer keeps image thumbnails within a bound, gives a kind symbol
 * with no image when a file cannot be read, and hands movies to a loader passed in at
 * construction. The helpers write fixture files into a temporary folder and wrap each one as a
 * capture artifact. Each test waits on the thumbnail task with waitBlocking before it checks the
 * result.
 */
#include "VimbleShelf/ShelfThumbnailer.h"
#include "Platform/Async/BlockingWait.h"

#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace vimble {
namespace {

// Each artifact gets a freshly generated id, so no two captures share one.
CaptureArtifact capture(const QString& path, ArtifactContentType type) {
    return CaptureArtifact(ArtifactID::generate(), QUrl::fromLocalFile(path), type, 0, 1);
}

QString folder() {
    return QString::fromStdString(test::makeTempDir("thumbnails").string());
}

QString pngOf(QSize size) {
    const QString path = folder() + QStringLiteral("/image.png");
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // A failed save marks the test as failed but still returns the path, so the checks that follow
    // report against a missing file.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

QString bytesFile(const char* name, const QByteArray& bytes) {
    const QString path = folder() + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

const ArtifactContentType png = ArtifactContentType::image(ImageFormat::png);

TEST(ShelfThumbnailerTest, ImagesAreBoundedAndFailuresGetTheSymbolOfTheirKind) {
    ShelfThumbnailer thumbnails;
    const auto of = [&](const CaptureArtifact& artifact) {
        return waitBlocking(thumbnails.thumbnail(artifact));
    };

    // The 32768-pixel width is cut to 352, and the height scales to 16 × 352 / 32768 ≈ 0.17, which
    // is why no more than one row is allowed.
    const ShelfThumbnail wide = of(capture(pngOf({32768, 16}), png));
    EXPECT_EQ(wide.image.width(), 352);
    EXPECT_LE(wide.image.height(), 1);

    // An image already within the bound keeps its size and is not scaled up.
    const ShelfThumbnail small = of(capture(pngOf({100, 50}), png));
    EXPECT_EQ(small.image.size(), QSize(100, 50));

    // The bytes begin like a PNG but cannot be decoded, so the image is null and the kind symbol
    // stands in.
    const ShelfThumbnail corrupt = of(capture(bytesFile("broken.png", "\x89PNG garbage"), png));
    EXPECT_TRUE(corrupt.image.isNull());
    EXPECT_EQ(corrupt.symbol, QStringLiteral("photo"));

    // The file is never written, and a missing file gives the same symbol as a corrupt one.
    const ShelfThumbnail missing = of(capture(folder() + QStringLiteral("/gone.png"), png));
    EXPECT_EQ(missing.symbol, QStringLiteral("photo"));

    // Without the media module's loader a movie is only its symbol.
    const ShelfThumbnail movie =
        of(capture(bytesFile("a.mp4", QByteArray(64, 'x')), ArtifactContentType::mp4()));
    EXPECT_TRUE(movie.image.isNull());
    EXPECT_EQ(movie.symbol, QStringLiteral("video"));
}

TEST(ShelfThumbnailerTest, MoviesGoThroughTheLoaderWithTheirBound) {
    QSize asked;
    // The fake loader records the bound it was asked to fit and returns a frame that already fits
    // it.
    ShelfThumbnailer thumbnails([&asked](const QString&, QSize bound) -> std::optional<QImage> {
        asked = bound;
        QImage frame(368, 207, QImage::Format_RGB32);
        frame.fill(Qt::black);
        return frame;
    });
    const ShelfThumbnail movie = waitBlocking(thumbnails.thumbnail(
        capture(bytesFile("a.mp4", QByteArray(64, 'x')), ArtifactContentType::mp4())));
    // The movie bound is 368 by 224, and the 368 by 207 frame comes back at its own size.
    EXPECT_EQ(asked, QSize(368, 224));
    EXPECT_EQ(movie.image.size(), QSize(368, 207));
}

} // namespace
} // namespace vimble
