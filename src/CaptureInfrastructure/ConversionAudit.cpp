/*
 * Caches, for each colour profile and pixel format, whether the quick conversion to sRGB gives the
 * same bytes as the full redraw. approves derives a hash key and looks it up under the mutex. On a
 * miss it calls runTest, which fills a probe image, runs both ImageExporter conversions on it and
 * compares them row by row. The verdict is then stored and never evicted.
 */
#include "CaptureInfrastructure/ConversionAudit.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QtEndian>

#include <cstring>

namespace vimble {

bool ConversionAudit::approves(const QImage& image, const PixelLayout& /*layout*/) {
    const QColorSpace colorSpace = image.colorSpace();
    // An invalid colour space or one without a profile yields an empty profile and a false
    // verdict, which is not cached. Such images are always redrawn.
    const QByteArray icc = colorSpace.isValid() ? colorSpace.iccProfile() : QByteArray();
    if (icc.isEmpty()) {
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(icc);
    // The format goes into the hash as four little-endian bytes, so the key does not depend on
    // byte order. The layout argument plays no part in the key.
    uchar format[4];
    qToLittleEndian<quint32>(quint32(image.format()), format);
    hash.addData(QByteArrayView(format, 4));
    const QByteArray key = hash.result();

    // Held across the test so that one colour space is tested once.
    const std::lock_guard guard(m_lock);
    const auto found = m_verdicts.constFind(key);
    if (found != m_verdicts.constEnd()) {
        return *found;
    }
    // A test that could not run is cached as false too, so that space is not probed again.
    const bool verdict = runTest(colorSpace, image.format());
    m_verdicts.insert(key, verdict);
    return verdict;
}

qsizetype ConversionAudit::verdictCount() {
    const std::lock_guard guard(m_lock);
    return m_verdicts.size();
}

bool ConversionAudit::runTest(const QColorSpace& colorSpace, QImage::Format format) {
    constexpr int side = 256;
    QImage probe(side, side, format);
    const auto layout = ImageExporter::pixelLayout(probe);
    if (!layout) {
        return false;
    }
    // Every colour step along x and y, with a falling alpha in the lower half.
    for (int y = 0; y < side; ++y) {
        uchar* pixel = probe.scanLine(y);
        // Worked alpha: rows 0 to 127 are opaque. y=128 gives 0, y=191 gives (48705-32640)/127 =
        // 126, and y=255 gives 255.
        const uint alpha = y < 128 ? 255u : uint(y * 255 - 32640) / 127u;
        for (int x = 0; x < side; ++x, pixel += 4) {
            // Red follows x and green follows y, so every pair appears once. Blue mixes both:
            // x=10, y=20 gives 130.
            uint rgb[3] = {uint(x), uint(y), uint(3 * x + 5 * y) % 256u};
            for (uint& value : rgb) {
                // Premultiplying keeps each channel at or below alpha, as premultiplied formats
                // require.
                value = layout->premultiplied ? value * alpha / 255u : value;
            }
            if (!layout->redFirst) {
                std::swap(rgb[0], rgb[2]);
            }
            pixel[0] = uchar(rgb[0]);
            pixel[1] = uchar(rgb[1]);
            pixel[2] = uchar(rgb[2]);
            // Qt expects padding bytes of 0xFF.
            pixel[3] = layout->hasAlpha ? uchar(alpha) : uchar(255);
        }
    }
    probe.setColorSpace(colorSpace);
    const QImage quick = ImageExporter::convertToSRGB(probe);
    const QImage careful = ImageExporter::redrawnInSRGB(probe);
    // Matching format and size are needed before the row compare, which assumes 4 bytes per pixel
    // in both images.
    if (quick.isNull() || careful.isNull() || quick.format() != careful.format() ||
        quick.size() != careful.size()) {
        return false;
    }
    for (int y = 0; y < side; ++y) {
        // Only the side*4 pixel bytes of each row are compared, never the padding after them.
        if (std::memcmp(quick.constScanLine(y), careful.constScanLine(y), side * 4) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace vimble
