// Full-screen grab: our shared-memory grab against Qt's own screen grab, in the same run.
// Run under a private X server: tests/support/xsession-run build/ci/bench/x11-grab-bench

#include "Platform/X11/X11Grabber.h"
#include "Platform/X11/XcbConnection.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace {

void ownGrab(benchmark::State& state) {
    auto connection = vimble::XcbConnection::fromApplication();
    // Skips with a message under another platform instead of failing.
    if (!connection) {
        state.SkipWithError("not running on xcb");
        return;
    }
    vimble::X11Grabber grabber(*connection);
    // The rectangle is the whole root window as the xcb screen reports it, all monitors together.
    const QRect root(0, 0, connection->screen()->width_in_pixels,
                     connection->screen()->height_in_pixels);
    for (auto _ : state) {
        QImage image = grabber.grabRect(root);
        benchmark::DoNotOptimize(image.constBits());
    }
    // The label records the grabbed size, for example 3840x2160.
    state.SetLabel(QStringLiteral("%1x%2").arg(root.width()).arg(root.height()).toStdString());
}
BENCHMARK(ownGrab)->Unit(benchmark::kMillisecond);

void qtGrab(benchmark::State& state) {
    QScreen* screen = QGuiApplication::primaryScreen();
    for (auto _ : state) {
        // Window 0 asks Qt for the whole screen; the cache key keeps the pixmap from being
        // optimised away.
        QPixmap pixmap = screen->grabWindow(0);
        benchmark::DoNotOptimize(pixmap.cacheKey());
    }
}
BENCHMARK(qtGrab)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
