// What leaving a bar-sized window of ours out of each recorded frame costs: the covers rebuilt
// from what lies below it, over the bare root and over another window, and the check that it did
// not move. Run under a private X server: tests/support/xsession-run build/ci/bench/cover-bench

#include "Platform/X11/X11Grabber.h"
#include "Platform/X11/XcbConnection.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <memory>

namespace {

class SolidWindow final : public QRasterWindow {
public:
    explicit SolidWindow(QColor colour)
        : m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), m_colour);
    }

private:
    QColor m_colour;
};

// Shows the window and lets the server and the window manager settle.
void showAndSettle(QWindow& window) {
    window.show();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 500) {
        QGuiApplication::processEvents();
    }
}

void covers(benchmark::State& state, bool overWindow) {
    auto connection = vimble::XcbConnection::fromApplication();
    if (!connection) {
        state.SkipWithError("not running on xcb");
        return;
    }
    const QRect root(0, 0, connection->screen()->width_in_pixels,
                     connection->screen()->height_in_pixels);
    std::unique_ptr<SolidWindow> below;
    if (overWindow) {
        below = std::make_unique<SolidWindow>(Qt::blue);
        below->setGeometry(root);
        showAndSettle(*below);
    }
    SolidWindow bar(Qt::black);
    bar.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    bar.setGeometry(QRect(root.center() - QPoint(84, 24), QSize(168, 48)));
    showAndSettle(bar);

    vimble::X11Grabber grabber(*connection);
    const QSet<std::uint32_t> leftOut{static_cast<std::uint32_t>(bar.winId())};
    vimble::X11CoverMemory memory; // as a stream keeps it
    for (auto _ : state) {
        const QList<vimble::X11Cover> found = grabber.coversLeavingOut(root, leftOut, &memory);
        if (found.isEmpty() || found.first().image.isNull()) {
            state.SkipWithError("no cover");
            return;
        }
        benchmark::DoNotOptimize(grabber.framesUnmoved(memory));
    }
}

void coversOverRoot(benchmark::State& state) {
    covers(state, false);
}
BENCHMARK(coversOverRoot)->Unit(benchmark::kMicrosecond);

void coversOverWindow(benchmark::State& state) {
    covers(state, true);
}
BENCHMARK(coversOverWindow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
