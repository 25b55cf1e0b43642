// Prints "WIDTH HEIGHT COLOURS" of each PNG given (COLOURS stops counting at 2), or "unreadable".
#include <QGuiApplication>
#include <QImage>
#include <QSet>

#include <cstdio>

// Each argument is read strictly as PNG. A file that cannot be read sets the exit status to 1, but
// the remaining files are still reported.
int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const QImage image(QString::fromLocal8Bit(argv[i]), "PNG");
        if (image.isNull()) {
            std::printf("%s unreadable\n", argv[i]);
            status = 1;
            continue;
        }
        // ARGB32 makes each pixel one QRgb word, which the scan-line cast below relies on. Pixels
        // that differ only in alpha count as different colours.
        const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
        QSet<QRgb> colours;
        // Both loops stop once two distinct colours are seen, so a 2 means two or more. A
        // single-colour image prints 1.
        for (int y = 0; y < pixels.height() && colours.size() < 2; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width() && colours.size() < 2; ++x) {
                colours.insert(line[x]);
            }
        }
        std::printf("%s %d %d %d\n", argv[i], image.width(), image.height(),
                    static_cast<int>(colours.size()));
    }
    return status;
}
