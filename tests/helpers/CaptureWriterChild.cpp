// Writes captures into a folder until it holds the count asked for; the crash test kills it at
// random points. Usage: capture-writer-child FOLDER COUNT

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "CaptureInfrastructure/ImageExporter.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace vimble;
    if (argc != 3) {
        std::fputs("usage: capture-writer-child FOLDER COUNT\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = QByteArray(argv[2]).toInt();
    // Noise, so that each file is large enough to be caught mid-write.
    QImage image(512, 512, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            row[x] = 0xFF000000u | (QRandomGenerator::global()->generate() & 0xFFFFFFu);
        }
    }
    const auto bytes = ImageExporter::encode(image, ImageFormat::png);
    if (!bytes) {
        return 1;
    }
    // Tells the parent that the writes begin, so that its kills land among them.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    CaptureFileStore store(QUrl::fromLocalFile(folder),
                           ExportNaming::counter(QStringLiteral("Crash"), 1));
    for (;;) {
        const QStringList captures =
            QDir(folder).entryList({QStringLiteral("Crash *.png")}, QDir::Files);
        if (captures.size() >= count) {
            return 0;
        }
        auto reservation = store.reserveName(ArtifactContentType::image(ImageFormat::png), 1);
        if (!reservation) {
            std::fprintf(stderr, "%s\n", qPrintable(describe(reservation.error())));
            return 1;
        }
        const auto published = store.publish(reservation.value(),
                                             CaptureFileStore::writeDataExclusively(bytes.value()));
        if (!published) {
            std::fprintf(stderr, "%s\n", qPrintable(describe(published.error())));
            return 1;
        }
    }
}
