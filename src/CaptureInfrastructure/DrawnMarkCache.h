#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QPoint>

#include <mutex>
#include <optional>

namespace vimble {

// A mark drawn in device pixels: its shadow, the mark over it, and whatever lies on top.
struct DrawnMark {
    QImage image;
    QPoint topLeft;
};

// Marks drawn for a view stay put while the user edits another one, so the view that repaints
// them keeps them here; the key holds everything the pixels depend on. Any thread.
class DrawnMarkCache {
public:
    [[nodiscard]] std::optional<DrawnMark> find(const QByteArray& key);
    void insert(const QByteArray& key, const DrawnMark& drawn);

private:
    static constexpr qsizetype maxKiB = 64 * 1024;
    std::mutex m_mutex;
    QCache<QByteArray, DrawnMark> m_cache{maxKiB};
};

} // namespace vimble
