#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace vimble::test {

// How a fixture segment is encoded (the ffmpeg command with libx264 and AAC).
struct SegmentSpec {
    double videoSeconds = 2;
    int audioTracks = 1;
    double audioSeconds = -1; // < 0: as long as the video
    bool bFrames = false;
    bool fragmented = false;
    double startOffsetSeconds = 0; // an empty edit before the media
    int width = 160;
};

// Writes the segment at `path`; fails the test when ffmpeg does.
void makeSegment(const std::filesystem::path& path, const SegmentSpec& spec);

// Output of `ffmpeg -v error -i FILE -f null -`: empty when the file decodes cleanly.
[[nodiscard]] QString decodeErrors(const std::filesystem::path& path);

struct PacketFacts {
    double ptsSeconds;
    double endSeconds;
    bool key;
};

// The packets of a movie, read back with libavformat; streams in file order.
struct MovieFacts {
    std::vector<PacketFacts> video;
    std::vector<std::vector<PacketFacts>> audio;
    std::vector<QByteArray> videoPayloads;
    std::vector<std::vector<QByteArray>> audioPayloads;
    bool moovBeforeMdat = false;

    [[nodiscard]] std::vector<double> keyframeSeconds() const;
    [[nodiscard]] double videoEndSeconds() const;
};

[[nodiscard]] MovieFacts readMovie(const std::filesystem::path& path);

} // namespace vimble::test
