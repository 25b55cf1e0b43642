#include "Platform/Media/MovieThumbnail.h"

#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

namespace vimble {
namespace {

// ffmpeg with the arguments, writing `name` in a fresh folder; its path.
QString makeWithFfmpeg(const char* name, QStringList args) {
    const QString path = QString::fromStdString((test::makeTempDir("movies") / name).string());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error")} + args << path);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    return path;
}

// Left half red, right half blue, 320 × 180; with a rotation other than 0 its display matrix
// turns it (set on a stream copy, as the muxer writes it only there).
QString halvesMovie(int rotate) {
    const QString plain = makeWithFfmpeg(
        "halves.mp4",
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=blue:size=320x180:rate=10"), QStringLiteral("-t"),
         QStringLiteral("1"), QStringLiteral("-vf"),
         QStringLiteral("drawbox=x=0:y=0:w=160:h=180:color=red:t=fill"), QStringLiteral("-pix_fmt"),
         QStringLiteral("yuv420p"), QStringLiteral("-c:v"), QStringLiteral("libx264")});
    if (rotate == 0) {
        return plain;
    }
    return makeWithFfmpeg("turned.mp4", {QStringLiteral("-i"), plain, QStringLiteral("-c"),
                                         QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
                                         QStringLiteral("rotate=%1").arg(rotate)});
}

// The first picture as ffmpeg itself shows the movie.
QImage shownByFfmpeg(const QString& movie) {
    const QString png =
        makeWithFfmpeg("shown.png", {QStringLiteral("-i"), movie, QStringLiteral("-frames:v"),
                                     QStringLiteral("1")});
    return QImage(png);
}

// Which of the four edge midpoints are red, as "top right bottom left" flags.
std::string redEdges(const QImage& image) {
    const auto red = [&](double x, double y) {
        const QRgb pixel = image.pixel(int(x * (image.width() - 1)), int(y * (image.height() - 1)));
        return qRed(pixel) > 160 && qBlue(pixel) < 96 ? '1' : '0';
    };
    return {red(0.5, 0.05), red(0.95, 0.5), red(0.5, 0.95), red(0.05, 0.5)};
}

struct RotationCase {
    const char* name;
    int rotate;
    QSize size;
};

class MovieFirstFrameTest : public testing::TestWithParam<RotationCase> {};

TEST_P(MovieFirstFrameTest, TheFirstPictureIsTurnedAsPlayersShowItAndFitsTheBound) {
    const QString movie = halvesMovie(GetParam().rotate);
    const auto frame = movieFirstFrame(movie, QSize(368, 224));
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->size(), GetParam().size);
    const QImage expected = shownByFfmpeg(movie);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(redEdges(*frame), redEdges(expected));
}

const RotationCase kRotationCases[] = {
    // Never enlarged.
    {"upright", 0, {320, 180}},
    // Turned upright, 180 × 320 fits as 126 × 224.
    {"quarter turn", 90, {126, 224}},
    {"half turn", 180, {320, 180}},
    {"three quarters", 270, {126, 224}},
};
INSTANTIATE_TEST_SUITE_P(Cases, MovieFirstFrameTest, testing::ValuesIn(kRotationCases),
                         test::caseName);

// 200 pixels is no multiple of the scaler's vector width: its rows must not spill over (the
// sanitizer run sees a spill).
TEST(MovieFirstFrameTest, NarrowFrameFillsItsPictureExactly) {
    const QString movie = makeWithFfmpeg(
        "narrow.mp4", {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("color=c=red:size=200x100:rate=10"), QStringLiteral("-t"),
                       QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                       QStringLiteral("-c:v"), QStringLiteral("libx264")});
    const auto frame = movieFirstFrame(movie, QSize(368, 224));
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->size(), QSize(200, 100));
    EXPECT_GT(qRed(frame->pixel(199, 99)), 200);
}

TEST(MovieFirstFrameTest, FilesWithoutDecodableVideoGiveNone) {
    const QString soundOnly = makeWithFfmpeg(
        "sound.mp4", {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("anullsrc=r=48000:cl=mono"), QStringLiteral("-t"),
                      QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("aac")});
    EXPECT_FALSE(movieFirstFrame(soundOnly, QSize(368, 224)).has_value());

    const QString garbage =
        QString::fromStdString((test::makeTempDir("movies") / "garbage.mp4").string());
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_FALSE(movieFirstFrame(garbage, QSize(368, 224)).has_value());

    // A link to a real movie is not followed.
    const QString movie = halvesMovie(0);
    const QString link = movie + QStringLiteral(".link.mp4");
    ASSERT_TRUE(QFile::link(movie, link));
    EXPECT_FALSE(movieFirstFrame(link, QSize(368, 224)).has_value());
}

} // namespace
} // namespace vimble
