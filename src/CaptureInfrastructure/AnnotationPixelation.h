#pragma once

#include "Base/Result.h"

#include <QImage>
#include <QRectF>

#include <QCoro/QCoroTask>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace vimble {

// A bitmap, image or pixelation layer could not be made, or the source is outside the limits.
enum class AnnotationRenderingError { allocation };

template <class T>
using RenderingResult = Result<T, AnnotationRenderingError>;

// The source averaged in square blocks: one premultiplied RGBA pixel per block.
class AnnotationPixelationLayer {
public:
    AnnotationPixelationLayer(QImage image, QRectF extent, QImage source, int block)
        : m_image(std::move(image))
        , m_extent(extent)
        , m_source(std::move(source))
        , m_block(block) {}

    [[nodiscard]] const QImage& image() const { return m_image; }
    // (0, 0, block × cells across, block × cells down); may reach past the source's edges.
    [[nodiscard]] const QRectF& extent() const { return m_extent; }
    // Kept alive while the layer lives; compared by cacheKey().
    [[nodiscard]] const QImage& source() const { return m_source; }
    [[nodiscard]] int block() const { return m_block; }

    // Made from this very image, with the block size for the scale.
    [[nodiscard]] bool matches(const QImage& source, double scale) const;

private:
    QImage m_image;
    QRectF m_extent;
    QImage m_source;
    int m_block;
};

using PixelationLayerPtr = std::shared_ptr<const AnnotationPixelationLayer>;

// A one-entry cache of layers with a cost limit in bytes. Making is serialised, so two callers
// asking for the same layer at once make it once; a lookup never waits for a layer being made.
// Kept by what draws and saves one image's redactions (an editor's model), so its layer goes
// with it.
class PixelationCache {
public:
    static constexpr std::int64_t defaultCostLimit = 201'326'592; // 192 MiB

    explicit PixelationCache(std::int64_t costLimit = defaultCostLimit)
        : m_costLimit(costLimit) {}

    // The cached layer for source and block, made and stored (when within the limit) on a miss.
    [[nodiscard]] RenderingResult<PixelationLayerPtr> layer(const QImage& source, int block);
    [[nodiscard]] PixelationLayerPtr cachedLayer(const QImage& source, int block) const;
    void purge();

    // Number of layers made so far.
    [[nodiscard]] int madeCount() const { return m_made.load(); }

private:
    std::int64_t m_costLimit;
    std::mutex m_makeLock;
    mutable std::mutex m_slotLock;
    PixelationLayerPtr m_slot;
    std::atomic<int> m_made{0};
};

namespace AnnotationPixelation {

inline constexpr int maximumSide = 32'768;
inline constexpr std::int64_t maximumPixels = 134'217'728;

// The block edge in pixels for a display scale and an image's larger side.
[[nodiscard]] int blockSize(double scale, double largerSide);

// The rectangle snapped outward to the extent's block grid and clipped to it; null when either
// rectangle is empty, null or not finite.
[[nodiscard]] QRectF alignedRect(const QRectF& rect, double scale, const QRectF& extent);

// Whether a source can be pixelated at all.
[[nodiscard]] bool withinLimits(const QImage& source);

// Averages the source in blocks of the given edge, without any cache.
[[nodiscard]] RenderingResult<PixelationLayerPtr> makeLayer(const QImage& source, int block);

// From the cache, made and stored when missing.
[[nodiscard]] RenderingResult<PixelationLayerPtr> layer(PixelationCache& cache,
                                                        const QImage& source, double scale);
// A lookup that never makes a layer; none outside the limits.
[[nodiscard]] PixelationLayerPtr cachedLayer(const PixelationCache& cache, const QImage& source,
                                             double scale);
// layer() on a background thread, which keeps the cache while it runs; any failure gives none.
[[nodiscard]] QCoro::Task<PixelationLayerPtr> prepareLayer(std::shared_ptr<PixelationCache> cache,
                                                           QImage source, double scale);

} // namespace AnnotationPixelation
} // namespace vimble
