/*
 * Keeps drawn marks in a QCache guarded by a mutex. Each entry's cost is its size in KiB, and the
 * total is capped at 64 MiB.
 */
#include "CaptureInfrastructure/DrawnMarkCache.h"

namespace vimble {

std::optional<DrawnMark> DrawnMarkCache::find(const QByteArray& key) {
    const std::scoped_lock lock(m_mutex);
    if (const DrawnMark* drawn = m_cache.object(key)) {
        // Returns a copy, because the cached object may be evicted once the lock is released.
        return *drawn;
    }
    return std::nullopt;
}

void DrawnMarkCache::insert(const QByteArray& key, const DrawnMark& drawn) {
    const std::scoped_lock lock(m_mutex);
    // Adding 1 gives even a null image a cost of at least 1 KiB. QCache deletes, rather than
    // stores, an entry that costs more than the whole cap.
    const auto kib = static_cast<qsizetype>(drawn.image.sizeInBytes() / 1024 + 1);
    m_cache.insert(key, new DrawnMark(drawn), kib);
}

} // namespace vimble
