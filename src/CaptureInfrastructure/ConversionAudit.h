#pragma once

#include "CaptureInfrastructure/ImageExporter.h"

#include <QByteArray>
#include <QHash>
#include <QImage>

#include <mutex>

namespace vimble {

// Decides once per colour space and pixel format whether the quick conversion to sRGB gives the
// same bytes as the careful one, so that captures in that space can skip the redraw. Its owner
// (the file store) keeps it as long as it encodes: the verdicts are what saves the work. Any
// thread.
class ConversionAudit {
public:
    ConversionAudit() = default;
    ConversionAudit(const ConversionAudit&) = delete;
    ConversionAudit& operator=(const ConversionAudit&) = delete;

    [[nodiscard]] bool approves(const QImage& image, const PixelLayout& layout);

    // Verdicts stored so far (they are never dropped).
    [[nodiscard]] qsizetype verdictCount();

    // The byte-exact comparison on a 256 x 256 test image; no caching.
    [[nodiscard]] static bool runTest(const QColorSpace& colorSpace, QImage::Format format);

private:
    std::mutex m_lock;
    QHash<QByteArray, bool> m_verdicts;
};

} // namespace vimble
