#include "CaptureInfrastructure/PngEncoder.h"

#include "ImageFixtures.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

namespace vimble {
namespace {

using test::caseName;

// The file's IDAT data after checking every chunk's length and CRC, or a failure.
testing::AssertionResult idatOf(const QByteArray& png, QByteArray& idat) {
    if (!png.startsWith("\x89PNG\r\n\x1a\n")) {
        return testing::AssertionFailure() << "no PNG signature";
    }
    qsizetype at = 8;
    bool ended = false;
    while (at + 12 <= png.size()) {
        const auto* chunk = reinterpret_cast<const uchar*>(png.constData() + at);
        const quint32 length = qFromBigEndian<quint32>(chunk);
        if (at + 12 + qsizetype(length) > png.size()) {
            return testing::AssertionFailure() << "chunk runs past the end";
        }
        const QByteArray type(png.constData() + at + 4, 4);
        const quint32 crc = qFromBigEndian<quint32>(chunk + 8 + length);
        if (crc != quint32(crc32(0, chunk + 4, length + 4))) {
            return testing::AssertionFailure() << "bad CRC in " << type.toStdString();
        }
        if (type == "IDAT") {
            idat.append(png.constData() + at + 8, length);
        }
        at += 12 + qsizetype(length);
        if (type == "IEND") {
            ended = true;
            break;
        }
    }
    if (!ended || at != png.size()) {
        return testing::AssertionFailure() << "no IEND at the end";
    }
    return testing::AssertionSuccess();
}

// Inflates one zlib stream (its Adler-32 checked) that must fill `data` exactly.
testing::AssertionResult inflateWhole(const QByteArray& stream, std::vector<uchar>& data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return testing::AssertionFailure() << "inflateInit";
    }
    std::vector<uchar> out(data.size() + 1);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    const size_t produced = out.size() - z.avail_out;
    const uInt leftOver = z.avail_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
        return testing::AssertionFailure()
               << "stream ends early or is damaged: " << status << " after " << produced << " of "
               << data.size() << " bytes";
    }
    if (leftOver != 0) {
        return testing::AssertionFailure() << leftOver << " bytes after the stream's end";
    }
    if (produced != data.size()) {
        return testing::AssertionFailure() << produced << " bytes, expected " << data.size();
    }
    std::copy_n(out.begin(), produced, data.begin());
    return testing::AssertionSuccess();
}

// What the rows should inflate to, from the image's pixel values: RGB or straight RGBA rows,
// each with the up filter.
std::vector<uchar> expectedFilteredRows(const QImage& image, bool withAlpha) {
    const int bpp = withAlpha ? 4 : 3;
    const size_t rowBytes = size_t(image.width()) * size_t(bpp);
    std::vector<uchar> previous(rowBytes, 0);
    std::vector<uchar> data;
    for (int y = 0; y < image.height(); ++y) {
        std::vector<uchar> row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            row.insert(row.end(), {uchar(qRed(pixel)), uchar(qGreen(pixel)), uchar(qBlue(pixel))});
            if (withAlpha) {
                row.push_back(uchar(qAlpha(pixel)));
            }
        }
        data.push_back(2); // up
        for (size_t i = 0; i < rowBytes; ++i) {
            data.push_back(uchar(row[i] - previous[i]));
        }
        previous = row;
    }
    return data;
}

// Equal pixel values (the decoded image carries a colour space the source lacks).
testing::AssertionResult samePixels(const QImage& got, const QImage& want) {
    if (got.size() != want.size()) {
        return testing::AssertionFailure() << "sizes differ";
    }
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    const QImage b = want.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return testing::AssertionFailure()
                       << "at " << x << "," << y << ": " << std::hex << a.pixel(x, y)
                       << " instead of " << b.pixel(x, y);
            }
        }
    }
    return testing::AssertionSuccess();
}

enum class Content {
    noise,       // incompressible
    bands,       // noise, flat colour, a gradient and text-like stripes, in turn down the image
    translucent, // straight alpha over colours
    // Rows picked at random from black and a few noise rows, each shifted at random: long matches
    // at every distance, so a strip that assumed wrong bytes before it refers to them.
    shuffledRows,
    // For 341-pixel rows in 40-row strips: each strip's first row repeats, shifted, the row at the
    // far end of the window before it (which follows a noise row), so the strip refers to the
    // oldest bytes its priming gave it.
    farRepeats,
};

QImage makeContent(Content content, int width, int height) {
    QImage image(width, height,
                 content == Content::translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QRandomGenerator random(17);
    std::vector<std::vector<QRgb>> patterns(4, std::vector<QRgb>(size_t(2 * width)));
    for (auto& pattern : patterns) {
        for (QRgb& pixel : pattern) {
            pixel = random.generate() | 0xff000000u;
        }
    }
    for (int y = 0; y < height; ++y) {
        const int pick = int(random.bounded(5));
        const int shift = int(random.bounded(width));
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int band = (y / 23) % 4;
            switch (content) {
            case Content::noise:
                row[x] = random.generate() | 0xff000000u;
                break;
            case Content::bands:
                row[x] = band == 0   ? (random.generate() | 0xff000000u)
                         : band == 1 ? qRgb(30, 144, 255)
                         : band == 2
                             ? qRgb(x % 256, y % 256, (x + y) % 256)
                             : ((x / 3 + y) % 7 == 0 ? qRgb(20, 20, 20) : qRgb(250, 250, 250));
                break;
            case Content::translucent:
                row[x] = qRgba(x * 7 % 256, y * 5 % 256, (x ^ y) % 256, (x + 3 * y) % 256);
                break;
            case Content::farRepeats:
                row[x] = y % 40 == 7            ? (random.generate() | 0xff000000u)
                         : y % 40 == 8          ? patterns[0][size_t(x)]
                         : y % 40 == 0 && y > 0 ? patterns[0][size_t(x + 100)]
                                                : qRgb(0, 0, 0);
                break;
            case Content::shuffledRows:
                row[x] = pick == 4 ? qRgb(0, 0, 0) : patterns[size_t(pick)][size_t(x + shift)];
                break;
            }
        }
    }
    return image;
}

struct StripCase {
    const char* name;
    int width;
    int height;
    int stripBytes; // 0: the default
    Content content;
};

// With the default strip size a 512-pixel RGB row is 1537 filtered bytes: 170 rows to a strip.
constexpr int defaultStripRows = 256 * 1024 / (512 * 3 + 1);

class PngStripTest : public testing::TestWithParam<StripCase> {};

TEST_P(PngStripTest, StripsJoinIntoOneStreamOfTheRows) {
    const StripCase& c = GetParam();
    const QImage image = makeContent(c.content, c.width, c.height);
    const bool withAlpha = c.content == Content::translucent;
    const PixelLayout layout{false, withAlpha, false, image.bytesPerLine(), true};
    PngSettings settings;
    if (c.stripBytes > 0) {
        settings.stripBytes = c.stripBytes;
    }
    const auto encoded =
        encodePng({image.constBits(), image.width(), image.height(), layout}, settings);
    ASSERT_TRUE(encoded.hasValue());
    const QByteArray& png = encoded.value();

    QByteArray idat;
    ASSERT_TRUE(idatOf(png, idat));
    const std::vector<uchar> expected = expectedFilteredRows(image, withAlpha);
    std::vector<uchar> inflated(expected.size());
    ASSERT_TRUE(inflateWhole(idat, inflated));
    EXPECT_TRUE(inflated == expected) << "the rows differ from the image's";

    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_TRUE(samePixels(decoded, image));

    const std::filesystem::path file = test::makeTempDir("png") / "strips.png";
    test::writeBytes(file, png);
    const QString pngcheck = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
    ASSERT_FALSE(pngcheck.isEmpty()) << "pngcheck is missing: scripts/setup installs it";
    QProcess check;
    check.start(pngcheck, {QStringLiteral("-q"), QString::fromStdString(file.string())});
    ASSERT_TRUE(check.waitForFinished(30'000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, PngStripTest,
    testing::Values(
        StripCase{"one row", 512, 1, 0, Content::bands},
        StripCase{"one row short of a strip", 512, defaultStripRows - 1, 0, Content::bands},
        StripCase{"exactly one strip", 512, defaultStripRows, 0, Content::bands},
        StripCase{"one row into the second strip", 512, defaultStripRows + 1, 0, Content::bands},
        StripCase{"odd last strip", 512, 3 * defaultStripRows + 77, 0, Content::bands},
        StripCase{"every row its own strip", 40, 37, 1, Content::bands},
        StripCase{"strips shorter than the window", 200, 300, 6000, Content::bands},
        StripCase{"incompressible strips", 300, 200, 20'000, Content::noise},
        // 1024-byte rows: the window before a strip is exactly 32 whole rows.
        StripCase{"window of whole rows", 341, 600, 40 * 1024, Content::shuffledRows},
        StripCase{"repeats from the window's far end", 341, 400, 40 * 1024, Content::farRepeats},
        StripCase{"repeats across many strips", 200, 900, 9000, Content::shuffledRows},
        StripCase{"row wider than a strip", 32768, 3, 50'000, Content::bands},
        StripCase{"window reaches into one row", 9000, 5, 30'000, Content::bands},
        StripCase{"straight alpha in strips", 257, 211, 16'000, Content::translucent}),
    caseName);

TEST(PngEncoderTest, PremultipliedRowsAreStraightenedInEveryStrip) {
    const QImage straight = makeContent(Content::translucent, 123, 97);
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const PixelLayout layout{false, true, true, premultiplied.bytesPerLine(), true};
    PngSettings settings;
    settings.stripBytes = 5000;
    const auto encoded = encodePng(
        {premultiplied.constBits(), premultiplied.width(), premultiplied.height(), layout},
        settings);
    ASSERT_TRUE(encoded.hasValue());

    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(encoded.value(), "PNG"));
    // Un-premultiplying loses precision at low alpha: compare what each pixel shows.
    EXPECT_TRUE(
        samePixels(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), premultiplied));
}

TEST(PngEncoderTest, SameFileWhateverTheThreadsFree) {
    const QImage image = makeContent(Content::bands, 700, 900);
    const PixelLayout layout{false, false, false, image.bytesPerLine(), true};
    const PixelRows rows{image.constBits(), image.width(), image.height(), layout};
    PngSettings settings;
    settings.stripBytes = 30'000;

    const auto many = encodePng(rows, settings);
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    const auto alone = encodePng(rows, settings);
    pool->setMaxThreadCount(threads);

    ASSERT_TRUE(many.hasValue());
    ASSERT_TRUE(alone.hasValue());
    EXPECT_EQ(many.value(), alone.value());
}

TEST(PngEncoderTest, StripsKeepRepeatsThatCrossTheirBoundaries) {
    // Sixteen rows of noise repeated down the image: one stream codes each repeat as a match
    // into the previous rows; strips that did not see the rows before them would code noise anew.
    QImage image(256, 512, QImage::Format_RGB32);
    QRandomGenerator random(5);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, random.generate() | 0xff000000u);
        }
    }
    for (int y = 16; y < image.height(); ++y) {
        std::memcpy(image.scanLine(y), image.scanLine(y % 16), size_t(image.bytesPerLine()));
    }
    const PixelLayout layout{false, false, false, image.bytesPerLine(), true};
    const PixelRows rows{image.constBits(), image.width(), image.height(), layout};

    PngSettings oneStrip;
    oneStrip.stripBytes = 1 << 30;
    PngSettings strips; // 10 rows each: 52 strips
    strips.stripBytes = 10 * (256 * 3 + 1);
    const auto whole = encodePng(rows, oneStrip);
    const auto split = encodePng(rows, strips);
    ASSERT_TRUE(whole.hasValue());
    ASSERT_TRUE(split.hasValue());
    // 52 strips each ending on a byte boundary cost a few bytes apiece; anything more is lost
    // matches (a strip coding its noise afresh adds about 7 KB).
    EXPECT_LE(split.value().size(), whole.value().size() + 52 * 16)
        << "one strip: " << whole.value().size() << " bytes";
}

} // namespace
} // namespace vimble
