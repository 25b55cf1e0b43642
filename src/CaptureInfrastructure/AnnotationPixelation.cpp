/*
 * Turns an image into a mosaic of block averages for redaction and keeps the last mosaic made so
 * repeated paints can reuse it. Callers go through the free functions: layer() and cachedLayer()
 * check the image against the size limits, derive the block size from the display scale and the
 * image's larger side, and ask the PixelationCache. The cache answers from its single slot when
 * the source's cacheKey and block match; otherwise it builds a layer with makeLayer under its make
 * lock and keeps it only if it fits the cost limit. alignedRect snaps a rectangle to the same
 * block grid, and prepareLayer runs the build on the thread pool.
 */
#include "CaptureInfrastructure/AnnotationPixelation.h"

#include "Platform/Async/ThreadPool.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vimble {

bool AnnotationPixelationLayer::matches(const QImage& source, double scale) const {
    // A layer matches when the source is the same image by cacheKey and the block it was made with
    // equals what blockSize gives for this scale now.
    return source.cacheKey() == m_source.cacheKey() &&
           m_block == AnnotationPixelation::blockSize(
                          scale, static_cast<double>(std::max(source.width(), source.height())));
}

RenderingResult<PixelationLayerPtr> PixelationCache::layer(const QImage& source, int block) {
    // The make lock is held through the whole build, so a second caller for the same layer waits
    // and then finds it in the slot; readers in cachedLayer take only the short slot lock and do
    // not wait for a build.
    const std::lock_guard making(m_makeLock);
    if (PixelationLayerPtr hit = cachedLayer(source, block)) {
        return hit;
    }
    auto made = AnnotationPixelation::makeLayer(source, block);
    if (made) {
        const PixelationLayerPtr& layer = made.value();
        // Every build is counted, including layers too large to keep.
        m_made.fetch_add(1);
        const qsizetype sourceBytes = layer->source().sizeInBytes();
        const qsizetype layerBytes = layer->image().sizeInBytes();
        // The sum is checked for overflow before it is compared with the limit.
        const bool overflow = sourceBytes > std::numeric_limits<qsizetype>::max() - layerBytes;
        // A layer above the cost limit is still returned, just not kept; a kept layer replaces
        // whatever was in the single slot.
        if (!overflow && sourceBytes + layerBytes <= m_costLimit) {
            const std::lock_guard slot(m_slotLock);
            m_slot = layer;
        }
    }
    return made;
}

PixelationLayerPtr PixelationCache::cachedLayer(const QImage& source, int block) const {
    const std::lock_guard slot(m_slotLock);
    if (m_slot && m_slot->block() == block && m_slot->source().cacheKey() == source.cacheKey()) {
        return m_slot;
    }
    return nullptr;
}

void PixelationCache::purge() {
    const std::lock_guard making(m_makeLock);
    PixelationLayerPtr dropped;
    {
        const std::lock_guard slot(m_slotLock);
        // The layer is moved out under the slot lock and released only when dropped leaves scope,
        // so freeing the images does not hold up readers.
        dropped = std::move(m_slot);
    }
}

namespace AnnotationPixelation {

int blockSize(double scale, double largerSide) {
    // A non-finite, zero or negative side gives block 1.
    if (!std::isfinite(largerSide) || largerSide <= 0) {
        return 1;
    }
    // Fourteen pixels per unit of scale, with scales below 1 taken as 1 and a non-finite scale as
    // 1: scale 2 gives 28 and 1.5 gives 21.
    double b = std::isfinite(scale) ? std::round(std::max(scale, 1.0) * 14) : 14;
    // The block never exceeds the larger side, so a 10 px image at scale 1 gets block 10, a single
    // cell.
    if (b >= largerSide) {
        b = largerSide;
    }
    // Larger sides beyond any image are capped with it; the limit check refuses them anyway.
    b = std::min(b, static_cast<double>(std::numeric_limits<int>::max()));
    // At least 1: a larger side of 0.4 gives b = 0.4, which truncates to 0 and becomes 1.
    return std::max(static_cast<int>(b), 1);
}

QRectF alignedRect(const QRectF& rect, double scale, const QRectF& extent) {
    const auto finite = [](const QRectF& r) {
        return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
               std::isfinite(r.height()) && std::isfinite(r.x() + r.width()) &&
               std::isfinite(r.y() + r.height());
    };
    // Non-finite or empty inputs give an empty rectangle.
    if (!finite(rect) || !finite(extent) || !(rect.width() > 0) || !(rect.height() > 0) ||
        !(extent.width() > 0) || !(extent.height() > 0)) {
        return {};
    }
    const double b = blockSize(scale, std::max(extent.width(), extent.height()));
    // Edges snap outward to the block grid anchored at the extent's origin: with b = 14 and the
    // extent at 0, x from 20 to 50 becomes 14 to 56; the result is then clipped to the extent.
    const double left = extent.left() + b * std::floor((rect.left() - extent.left()) / b);
    const double top = extent.top() + b * std::floor((rect.top() - extent.top()) / b);
    const double right = extent.left() + b * std::ceil((rect.right() - extent.left()) / b);
    const double bottom = extent.top() + b * std::ceil((rect.bottom() - extent.top()) / b);
    const double l = std::max(left, extent.left());
    const double t = std::max(top, extent.top());
    const double r = std::min(right, extent.right());
    const double btm = std::min(bottom, extent.bottom());
    // A rectangle lying wholly outside the extent collapses to empty.
    if (r <= l || btm <= t) {
        return {};
    }
    return {l, t, r - l, btm - t};
}

bool withinLimits(const QImage& source) {
    const int w = source.width();
    const int h = source.height();
    // The pixel count is taken in 64 bits so that w * h cannot overflow int.
    return !source.isNull() && w >= 1 && h >= 1 && w <= maximumSide && h <= maximumSide &&
           static_cast<std::int64_t>(w) * h <= maximumPixels;
}

RenderingResult<PixelationLayerPtr> makeLayer(const QImage& source, int block) {
    if (!withinLimits(source) || block < 1) {
        return AnnotationRenderingError::allocation;
    }
    QImage pixels = source;
    // Averaging happens on sRGB values; an image without a valid colour space is used as it is.
    if (pixels.colorSpace().isValid() && pixels.colorSpace() != QColorSpace::SRgb) {
        pixels = pixels.convertedToColorSpace(QColorSpace::SRgb);
    }
    // Premultiplied RGBA gives four bytes per pixel in a fixed order and weights each colour by
    // its alpha, so transparent pixels add no colour.
    pixels = pixels.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull()) {
        return AnnotationRenderingError::allocation;
    }
    const int w = pixels.width();
    const int h = pixels.height();
    // Ceiling division: 100 px at block 28 gives 4 cells, the last covering 16 px.
    const int across = (w + block - 1) / block;
    const int down = (h + block - 1) / block;
    QImage cells(across, down, QImage::Format_RGBA8888_Premultiplied);
    if (cells.isNull()) {
        return AnnotationRenderingError::allocation;
    }
    cells.setColorSpace(QColorSpace::SRgb);
    for (int r = 0; r < down; ++r) {
        const int rowEnd = std::min((r + 1) * block, h);
        uchar* out = cells.scanLine(r);
        for (int c = 0; c < across; ++c) {
            const int colEnd = std::min((c + 1) * block, w);
            std::uint64_t sums[4] = {0, 0, 0, 0};
            for (int y = r * block; y < rowEnd; ++y) {
                const uchar* in = pixels.constScanLine(y);
                for (int x = c * block; x < colEnd; ++x) {
                    for (int k = 0; k < 4; ++k) {
                        sums[k] += in[4 * x + k];
                    }
                }
            }
            // n is the real pixel count of this cell, so a clipped edge cell averages only what
            // exists: 16 x 28 = 448 for the last column above.
            const auto n = static_cast<std::uint64_t>(rowEnd - r * block) *
                           static_cast<std::uint64_t>(colEnd - c * block);
            for (int k = 0; k < 4; ++k) {
                // Adding n / 2 rounds the average to the nearest value instead of down.
                out[4 * c + k] = static_cast<uchar>((sums[k] + n / 2) / n);
            }
        }
    }
    return std::make_shared<const AnnotationPixelationLayer>(
        std::move(cells),
        QRectF(0, 0, static_cast<double>(block) * across, static_cast<double>(block) * down),
        source, block);
}

namespace {

int blockFor(const QImage& source, double scale) {
    return blockSize(scale, static_cast<double>(std::max(source.width(), source.height())));
}

} // namespace

RenderingResult<PixelationLayerPtr> layer(PixelationCache& cache, const QImage& source,
                                          double scale) {
    // Limits are checked before the block is derived, so an image that cannot be pixelated never
    // reaches the cache.
    if (!withinLimits(source)) {
        return AnnotationRenderingError::allocation;
    }
    return cache.layer(source, blockFor(source, scale));
}

PixelationLayerPtr cachedLayer(const PixelationCache& cache, const QImage& source, double scale) {
    if (!withinLimits(source)) {
        return nullptr;
    }
    return cache.cachedLayer(source, blockFor(source, scale));
}

QCoro::Task<PixelationLayerPtr> prepareLayer(std::shared_ptr<PixelationCache> cache, QImage source,
                                             double scale) {
    // The lambda owns the cache pointer and the image, keeping both alive while the pool runs it;
    // a failed build comes back as nullptr.
    auto make = [cache = std::move(cache), source = std::move(source),
                 scale]() -> PixelationLayerPtr {
        return layer(*cache, source, scale).valueOr(nullptr);
    };
    co_return co_await runInPool(std::move(make));
}

} // namespace AnnotationPixelation
} // namespace vimble
