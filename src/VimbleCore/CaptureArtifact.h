#pragma once

#include "VimbleCore/ImageFormat.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace vimble {

// What a capture file holds: an image in one format, or an MPEG-4 movie.
class ArtifactContentType {
public:
    [[nodiscard]] static ArtifactContentType image(ImageFormat format) {
        return ArtifactContentType(format);
    }
    [[nodiscard]] static ArtifactContentType mp4() { return ArtifactContentType(std::nullopt); }

    [[nodiscard]] bool isMp4() const { return !m_format.has_value(); }
    // The image format, or none for a movie.
    [[nodiscard]] std::optional<ImageFormat> imageFormat() const { return m_format; }

    [[nodiscard]] QString fileExtension() const;
    [[nodiscard]] QString typeIdentifier() const;

    bool operator==(const ArtifactContentType&) const = default;

private:
    explicit ArtifactContentType(std::optional<ImageFormat> format)
        : m_format(format) {}

    std::optional<ImageFormat> m_format;
};

// The identity of one capture; a fresh random UUID per new capture.
struct ArtifactID {
    QUuid rawValue;

    [[nodiscard]] static ArtifactID generate() { return {QUuid::createUuid()}; }

    bool operator==(const ArtifactID&) const = default;
};

[[nodiscard]] inline size_t qHash(const ArtifactID& id, size_t seed = 0) noexcept {
    return qHash(id.rawValue, seed);
}

// One capture file. All fields are fixed once made; an edit produces a record with the next
// revision and the same identity.
class CaptureArtifact {
public:
    // A pixel scale below 1, NaN or infinite is stored as 1.
    CaptureArtifact(ArtifactID id, QUrl url, ArtifactContentType contentType,
                    std::uint64_t revision, double pixelScale);

    [[nodiscard]] const ArtifactID& id() const { return m_id; }
    [[nodiscard]] const QUrl& url() const { return m_url; }
    [[nodiscard]] const ArtifactContentType& contentType() const { return m_contentType; }
    [[nodiscard]] std::uint64_t revision() const { return m_revision; }
    [[nodiscard]] double pixelScale() const { return m_pixelScale; }

    // The last path component of the URL.
    [[nodiscard]] QString fileName() const;

    bool operator==(const CaptureArtifact&) const = default;

private:
    ArtifactID m_id;
    QUrl m_url;
    ArtifactContentType m_contentType;
    std::uint64_t m_revision;
    double m_pixelScale;
};

} // namespace vimble

template <>
struct std::hash<vimble::ArtifactID> {
    size_t operator()(const vimble::ArtifactID& id) const noexcept { return qHash(id.rawValue); }
};
