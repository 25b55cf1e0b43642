/*
 * Derives an artifact's file extension and type identifier from its content type, and stores a
 * capture's fixed fields, normalising the pixel scale on construction.
 */
#include "VimbleCore/CaptureArtifact.h"

#include <cmath>

namespace vimble {

QString ArtifactContentType::fileExtension() const {
    // No image format means a movie, so both lookups fall back to MPEG-4 values.
    return m_format ? vimble::fileExtension(*m_format) : QStringLiteral("mp4");
}

QString ArtifactContentType::typeIdentifier() const {
    return m_format ? vimble::typeIdentifier(*m_format) : QStringLiteral("public.mpeg-4");
}

CaptureArtifact::CaptureArtifact(ArtifactID id, QUrl url, ArtifactContentType contentType,
                                 std::uint64_t revision, double pixelScale)
    : m_id(id)
    , m_url(std::move(url))
    , m_contentType(contentType)
    , m_revision(revision)
    , m_pixelScale(std::isfinite(pixelScale) && pixelScale >= 1.0 ? pixelScale : 1.0) {}

QString CaptureArtifact::fileName() const {
    return m_url.fileName();
}

} // namespace vimble
