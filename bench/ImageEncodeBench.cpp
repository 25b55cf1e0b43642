// Encode speed and size of our writers against Qt's default writers, on captures made in code.

#include "CaptureInfrastructure/ImageExporter.h"
#include "CaptureInfrastructure/PngEncoder.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <map>

namespace {

using vimble::ImageFormat;

// A desktop: flat wallpaper, overlapping windows with title bars, lines of text, buttons, a
// sidebar and a small photo-like area, as a screen grab holds them (BGRX).
QImage screenshot(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(46, 52, 64));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Fixed seeds make every run draw the same words and noise, so byte counts compare across runs
    // and writers.
    QRandomGenerator random(7);
    // The layout is drawn in units of a 1920-wide screen: at 3840, unit is 2 and every size
    // doubles, with font pixel sizes 13 and 26.
    const double unit = width / 1920.0;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(13 * unit));
    painter.setFont(font);
    const QString words = QStringLiteral(
        "capture shelf annotation editor preferences recording segment folder export the of and "
        "window area screen shortcut format number image movie file pixel scale crop arrow text");
    const QStringList vocabulary = words.split(QLatin1Char(' '));
    for (int w = 0; w < 5; ++w) {
        // Five windows stagger by 300 and 140 units; the last starts at 1280 units and reaches
        // 2180, past the 1920 edge, so it is clipped, as is the bottom of the lower windows.
        const QRectF frame(unit * (80 + w * 300), unit * (60 + w * 140), unit * 900, unit * 620);
        painter.fillRect(frame, QColor(250, 250, 250));
        painter.fillRect(QRectF(frame.topLeft(), QSizeF(frame.width(), unit * 32)),
                         QColor(225, 228, 232));
        painter.fillRect(
            QRectF(frame.left(), frame.top() + unit * 32, unit * 180, frame.height() - unit * 32),
            QColor(238, 240, 243));
        painter.setPen(QColor(30, 30, 30));
        double y = frame.top() + unit * 60;
        // Lines of twelve random words go every 20 units until 20 units above the window's bottom.
        while (y < frame.bottom() - unit * 20) {
            QString line;
            for (int i = 0; i < 12; ++i) {
                line += vocabulary[int(random.bounded(vocabulary.size()))] + QLatin1Char(' ');
            }
            painter.drawText(QPointF(frame.left() + unit * 200, y), line);
            y += unit * 20;
        }
        for (int b = 0; b < 3; ++b) {
            painter.setBrush(QColor(53, 132, 228));
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(frame.right() - unit * (120 + b * 110),
                                           frame.bottom() - unit * 44, unit * 100, unit * 30),
                                    6 * unit, 6 * unit);
        }
    }
    // A small photo in one window.
    const QRect photo(int(unit * 1300), int(unit * 700), int(unit * 400), int(unit * 260));
    for (int y = photo.top(); y <= photo.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = photo.left(); x <= photo.right(); ++x) {
            // The noise of 0 to 23 goes on all three channels over patterns of periods 97, 131 and
            // 53; the largest values, 219, 168 and 135, stay below 255, so qRgb needs no clamping.
            const int n = int(random.bounded(24));
            row[x] = qRgb(100 + (x % 97) + n, 80 + (y % 131) / 2 + n, 60 + ((x + y) % 53) + n);
        }
    }
    return image;
}

// Smooth gradients with sensor-like noise: the worst case for lossless coding.
QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double v = double(y) / height;
            // Noise from -6 to 5 per pixel, the same on all channels.
            const int n = int(random.bounded(12)) - 6;
            row[x] = qRgb(std::clamp(int(120 + 100 * std::sin(6 * u + v)) + n, 0, 255),
                          std::clamp(int(110 + 90 * std::cos(4 * v + u)) + n, 0, 255),
                          std::clamp(int(90 + 60 * std::sin(3 * (u + v))) + n, 0, 255));
        }
    }
    return image;
}

// Each kind and width is generated once and kept in a static map, so fixture work happens outside
// the timing loops and is shared across benchmarks; heights are 16:9, giving 1080 for 1920 and
// 2160 for 3840.
const QImage& fixture(int kind, int width) {
    static std::map<std::pair<int, int>, QImage> cache;
    const auto key = std::make_pair(kind, width);
    auto found = cache.find(key);
    if (found == cache.end()) {
        const int height = width * 9 / 16;
        found =
            cache.emplace(key, kind == 0 ? screenshot(width, height) : photo(width, height)).first;
    }
    return found->second;
}

// Labels read like "screenshot 1920" or "photo 3840".
void label(benchmark::State& state) {
    state.SetLabel((state.range(0) == 0 ? "screenshot " : "photo ") +
                   std::to_string(state.range(1)));
}

void ours(benchmark::State& state, ImageFormat format) {
    const QImage& image = fixture(int(state.range(0)), int(state.range(1)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        auto encoded = vimble::ImageExporter::encode(image, format);
        // value() expects the encode to succeed; the counter reports the size from the last
        // iteration.
        bytes = encoded.value().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
    label(state);
}

void qtDefault(benchmark::State& state, const char* format) {
    const QImage& image = fixture(int(state.range(0)), int(state.range(1)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        // Buffer and writer are made inside the loop, so their setup counts in Qt's time.
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        // A failed Qt write stops the benchmark with an error instead of reporting a size.
        if (!writer.write(image)) {
            state.SkipWithError("Qt writer failed");
            return;
        }
        bytes = data.size();
    }
    state.counters["bytes"] = double(bytes);
    label(state);
}

// PNG settings the default was chosen from: range(2) is the level of mostly flat strips (noisy
// ones keep the default), range(3) the filter, range(4) the strip size in KiB (0: the whole
// image as one strip, on one thread).
void pngSettings(benchmark::State& state) {
    const QImage& image = fixture(int(state.range(0)), int(state.range(1)));
    // Dereferencing expects the fixture to have a pixel layout the encoder knows.
    const auto layout = *vimble::ImageExporter::pixelLayout(image);
    const int stripKiB = int(state.range(4));
    vimble::PngSettings settings;
    settings.compressionLevel = int(state.range(2));
    settings.filter = vimble::PngFilter(state.range(3));
    // A strip size of 0 becomes INT_MAX, so the whole image is one strip; 256 KiB gives 262144
    // bytes.
    settings.stripBytes = stripKiB > 0 ? stripKiB * 1024 : INT_MAX;
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes =
            vimble::encodePng({image.constBits(), image.width(), image.height(), layout}, settings)
                .value()
                .size();
    }
    state.counters["bytes"] = double(bytes);
    label(state);
}

// Four argument pairs: both kinds at 1920 and 3840. Real time is measured because wall-clock time
// is what counts when work spreads over threads.
void sizes(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1}) {
        for (int width : {1920, 3840}) {
            b->Args({kind, width});
        }
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(ours, png, ImageFormat::png)->Apply(sizes);
BENCHMARK_CAPTURE(qtDefault, png, "png")->Apply(sizes);
BENCHMARK_CAPTURE(ours, jpeg, ImageFormat::jpeg)->Apply(sizes);
BENCHMARK_CAPTURE(qtDefault, jpeg, "jpeg")->Apply(sizes);
BENCHMARK_CAPTURE(ours, webp, ImageFormat::webp)->Apply(sizes);
// Levels and filters at the default strip size, then strip sizes at the default level and filter.
BENCHMARK(pngSettings)
    ->ArgsProduct({{0, 1}, {3840}, {1, 2, 3, 4, 5, 6}, {1, 2, 3}, {256}})
    ->ArgsProduct({{0, 1}, {1920, 3840}, {5}, {2}, {0, 128, 512, 1024, 4096}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The platform is forced offscreen, so fonts for the fixture come without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the screenshot fixture
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
