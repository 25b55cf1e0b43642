// One paint pass of the annotation surface over a 3840 x 2160 capture with 50 marks, against the
// same surface painting the image alone, in a 1600 x 1000 view.

#include "CaptureInfrastructure/AnnotationPixelation.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleEditor/AnnotationSurface.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QUrl>

#include <memory>

namespace {

using namespace vimble;

// The capture is 3840 x 2160 while the surface and the target are 1600 x 1000, so each pass draws
// a larger image than the target it fills.
constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// A desktop-like capture: a gradient wallpaper with windows and text.
QImage capture() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wallpaper(0, 0, kWidth, kHeight);
    wallpaper.setColorAt(0, QColor(40, 70, 120));
    wallpaper.setColorAt(1, QColor(180, 120, 90));
    painter.fillRect(image.rect(), wallpaper);
    // Twelve windows step 280 px right and cycle over four rows 480 px apart; window 11 starts at
    // x = 100 + 11 * 280 = 3180, so its 900 px width runs past the 3840 edge and the painter clips
    // it.
    for (int i = 0; i < 12; ++i) {
        const QRect window(100 + i * 280, 80 + (i % 4) * 480, 900, 600);
        painter.fillRect(window, QColor(245, 245, 245));
        // Cutting 560 px off the bottom of the 600 px window leaves its top 40 px as a dark title
        // bar.
        painter.fillRect(window.adjusted(0, 0, 0, -560), QColor(60, 60, 60));
        painter.setPen(Qt::black);
        for (int line = 0; line < 20; ++line) {
            painter.drawText(window.left() + 20, window.top() + 70 + line * 26,
                             QStringLiteral("Line %1 of a document in window %2").arg(line).arg(i));
        }
    }
    return image;
}

QList<AnnotationMark> fiftyMarks() {
    QList<AnnotationMark> marks;
    const auto tools = allCases<AnnotationTool>();
    int redactions = 0;
    // The loop stops on kept marks, not attempts, so skipped redactions do not shorten the list; i
    // keeps advancing the tool cycle and the grid position for every attempt.
    for (int i = 0; marks.size() < 50; ++i) {
        AnnotationMark mark;
        mark.id = AnnotationID::generate();
        mark.tool = tools[static_cast<std::size_t>(i) % tools.size()];
        // The post-increment lets redact marks through while the count is 0 to 4, so at most five
        // are kept and every later one is skipped.
        if (mark.tool == AnnotationTool::redact && redactions++ >= 5) {
            continue;
        }
        // Positions follow the attempt index, ten columns 360 px apart and rows 380 px apart, so a
        // skipped attempt leaves a gap in the grid.
        const double x = 150 + (i % 10) * 360;
        const double y = 150 + (i / 10) * 380;
        mark.start = {x, y};
        mark.end = {x + 300, y + 200};
        mark.color = allCases<AnnotationColor>()[static_cast<std::size_t>(i) % 6];
        mark.text = QStringLiteral("Note %1").arg(i);
        // Only number marks get a number, taken from the attempt index plus one, so the numbers
        // can have gaps where attempts were skipped.
        if (mark.tool == AnnotationTool::number) {
            mark.number = i + 1;
        }
        marks << mark;
    }
    return marks;
}

// Members are built in declaration order: defaults before model, and model before surface. That is
// what lets the model take defaults and the surface take the model in the initialiser list.
struct Canvas {
    explicit Canvas(bool withMarks)
        : model(capture(),
                CaptureArtifact(ArtifactID::generate(), QUrl::fromLocalFile("/tmp/c.png"),
                                ArtifactContentType::image(ImageFormat::png), 1, 2),
                defaults)
        , surface(model)
        , target(1600, 1000, QImage::Format_ARGB32_Premultiplied) {
        surface.resize(1600, 1000);
        if (withMarks) {
            // All fifty marks go in through one editDocument call.
            model.editDocument([](AnnotationDocument& document) {
                for (const AnnotationMark& mark : fiftyMarks()) {
                    document.add(mark);
                }
            });
            // The layer is built at scale 2 and handed to the model before timing starts, so the
            // timed passes paint redactions that are already prepared. value() expects the build
            // to succeed.
            auto layer = AnnotationPixelation::layer(*model.pixelationCache(), model.image(), 2);
            model.setPreparedRedactions(layer.value());
        }
    }

    InMemoryUserDefaults defaults;
    AnnotationEditorModel model;
    AnnotationSurface surface;
    QImage target;
};

void paint(benchmark::State& state, bool withMarks) {
    Canvas canvas(withMarks);
    // The count before the loop lets the counter report only the layers that the paint passes made
    // themselves.
    const int madeBefore = canvas.model.pixelationCache()->madeCount();
    for (auto _ : state) {
        canvas.surface.render(&canvas.target);
        benchmark::DoNotOptimize(canvas.target.constBits());
    }
    state.counters["layersMade"] = canvas.model.pixelationCache()->madeCount() - madeBefore;
    // The check runs after timing: if fewer than 50 marks went in, the run is flagged as an error
    // rather than reported as if all 50 were there.
    if (withMarks && canvas.model.document().marks().size() != 50) {
        state.SkipWithError("the marks were not all added");
    }
}

void imageAlone(benchmark::State& state) {
    paint(state, false);
}
void fiftyMarksOnTop(benchmark::State& state) {
    paint(state, true);
}

BENCHMARK(imageAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(fiftyMarksOnTop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform only when none is set, so it runs without a display
    // while an explicit choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
