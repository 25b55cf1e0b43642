// One resident capture process for bench/capture-vs-scrot: each "shot" line on stdin takes the
// path a hot key takes (prepare, capture the display, save as PNG through the file store) and
// answers "MS BYTES" from request to published file.
//   capture-bench FOLDER

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "Platform/Async/BlockingWait.h"
#include "Platform/Async/ContinuousClock.h"
#include "VimbleCapture/CaptureService.h"
#include "VimbleCapture/ScreenAccess.h"
#include "VimblePlatform/ScreenLookup.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The application is created before the argument check, so Qt also sees and takes its own
    // options.
    if (argc != 2) {
        std::fprintf(stderr, "usage: capture-bench FOLDER\n");
        return 2;
    }
    using namespace vimble;
    // The primary screen must map to a display id; without one there is no capture target, and the
    // program exits with 1.
    const auto display = displayId(QGuiApplication::primaryScreen());
    if (!display) {
        std::fprintf(stderr, "capture-bench: no display id\n");
        return 1;
    }
    ScreenAccess access(ScreenAccess::liveOperations());
    const auto service = CaptureService::live(access);
    // The folder is made absolute before it becomes a URL, so a relative argument resolves against
    // the working directory; files are named by a counter from 1 with the prefix Shot.
    CaptureFileStore store(
        QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()),
        ExportNaming::counter(QStringLiteral("Shot"), 1));
    ContinuousClock& clock = systemContinuousClock();
    std::string line;
    // Reads until stdin closes; any line that is not exactly "shot" is ignored and gets no answer.
    while (std::getline(std::cin, line)) {
        if (line != "shot") {
            continue;
        }
        // The start is taken before prepare(), so the time covers preparing, capturing, encoding
        // and publishing the file.
        const ContinuousInstant start = clock.now();
        service->prepare();
        const CaptureTarget target = CaptureTarget::display(*display);
        const auto image = waitBlocking(service->capture(target));
        if (!image) {
            std::printf("error %s\n", qPrintable(rawValue(image.error())));
            std::fflush(stdout);
            continue;
        }
        // The save uses the service's pixel scale for the same target as the capture.
        const auto saved = waitBlocking(
            store.saveImage(image.value(), ImageFormat::png, true, service->pixelScale(target)));
        const double ms = std::chrono::duration<double, std::milli>(clock.now() - start).count();
        if (!saved) {
            std::printf("error %s\n", qPrintable(describe(saved.error())));
        } else {
            std::printf(
                "%.1f %lld\n", ms,
                static_cast<long long>(QFileInfo(saved.value().url().toLocalFile()).size()));
        }
        // Flushing after every answer, errors included, lets a driver reading the pipe see each
        // line at once instead of when the buffer fills.
        std::fflush(stdout);
    }
    return 0;
}
