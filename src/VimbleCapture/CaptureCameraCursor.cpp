/*
 * Renders the window-picking pointer image off the main thread and turns it into a cursor when
 * asked. prepare moves the shared State from notStarted to rendering under its mutex and runs the
 * renderer in the thread pool; the worker stores the image and marks the stage done. cursor copies
 * the image under the lock, renders on the calling thread when none is there yet, and caches the
 * result, falling back to the crosshair. render stacks three layers: a blurred drop shadow from
 * blurredAlpha, then a white halo from outline, then the glyph.
 */
#include "VimbleCapture/CaptureCameraCursor.h"

#include "OrlinUI/Symbols.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/Async/ThreadPool.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <mutex>
#include <vector>

namespace vimble {
namespace {

// One-dimensional Gaussian weights for a standard deviation in pixels.
std::vector<double> gaussian(double sigma) {
    // The kernel spans three deviations each way; the picker's shadow uses sigma 3, giving reach 9
    // and 19 weights. The weights are normalised to sum to 1, so an opaque area well inside the
    // image keeps alpha 1.
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> weights(static_cast<std::size_t>(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        const double w = std::exp(-(i * i) / (2 * sigma * sigma));
        weights[static_cast<std::size_t>(i + reach)] = w;
        sum += w;
    }
    for (double& w : weights) {
        w /= sum;
    }
    return weights;
}

// The alpha channel of an image, blurred, as a list of rows.
std::vector<double> blurredAlpha(const QImage& image, double sigma) {
    const int w = image.width();
    const int h = image.height();
    const std::vector<double> weights = gaussian(sigma);
    // Recovers the reach from the kernel length, for example 19 / 2 = 9.
    const int reach = static_cast<int>(weights.size() / 2);
    std::vector<double> alpha(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[static_cast<std::size_t>(y * w + x)] = qAlpha(row[x]) / 255.0;
        }
    }
    // A separable blur: a horizontal pass into `across`, then a vertical pass back into `alpha`.
    // Samples past the edge are skipped without renormalising, so they count as transparent and
    // edges fade.
    std::vector<double> across(alpha.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = -reach; k <= reach; ++k) {
                const int sx = x + k;
                if (sx >= 0 && sx < w) {
                    sum += weights[static_cast<std::size_t>(k + reach)] *
                           alpha[static_cast<std::size_t>(y * w + sx)];
                }
            }
            across[static_cast<std::size_t>(y * w + x)] = sum;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = -reach; k <= reach; ++k) {
                const int sy = y + k;
                if (sy >= 0 && sy < h) {
                    sum += weights[static_cast<std::size_t>(k + reach)] *
                           across[static_cast<std::size_t>(sy * w + x)];
                }
            }
            alpha[static_cast<std::size_t>(y * w + x)] = sum;
        }
    }
    return alpha;
}

} // namespace

// Shared by the object and its background task, which is why stage and image sit behind a mutex.
struct CaptureCameraCursor::State {
    enum class Stage { notStarted, rendering, done };

    explicit State(Renderer renderer)
        : renderer(std::move(renderer)) {}

    const Renderer renderer;
    mutable std::mutex mutex; // guards stage and image; never held while rendering
    Stage stage = Stage::notStarted;
    QImage image;
};

CaptureCameraCursor::CaptureCameraCursor(Renderer renderer)
    : m_state(std::make_shared<State>(std::move(renderer))) {}

void CaptureCameraCursor::prepare() {
    {
        const std::lock_guard lock(m_state->mutex);
        // Only the first call starts rendering; a later call returns even after rendering is done
        // or has failed.
        if (m_state->stage != State::Stage::notStarted) {
            return;
        }
        m_state->stage = State::Stage::rendering;
    }
    // The task holds the state, so the result lands even if this object is gone by then.
    auto body = [state = m_state]() -> QCoro::Task<> {
        auto work = [state] {
            QImage image = state->renderer();
            const std::lock_guard lock(state->mutex);
            state->image = std::move(image);
            state->stage = State::Stage::done;
        };
        co_await runInPool(std::move(work));
    };
    m_rendering = startTask(std::move(body));
}

bool CaptureCameraCursor::isRendered() const {
    const std::lock_guard lock(m_state->mutex);
    return m_state->stage == State::Stage::done;
}

QCursor CaptureCameraCursor::cursor() {
    // Cached for good, so any fallback rendering below happens at most once per object.
    if (m_cursor) {
        return *m_cursor;
    }
    QImage image;
    {
        const std::lock_guard lock(m_state->mutex);
        image = m_state->image;
    }
    // A null image here also covers a renderer that returned null. Rendering again happens on the
    // main thread and may take time; a second failure caches the crosshair.
    if (image.isNull()) {
        // Not started, still rendering, or failed: once more, here.
        image = m_state->renderer();
    }
    if (image.isNull()) {
        m_cursor = QCursor(Qt::CrossCursor);
    } else {
        m_cursor = QCursor(QPixmap::fromImage(image), hotSpot, hotSpot);
    }
    return *m_cursor;
}

QImage CaptureCameraCursor::render(int side) {
    const QString file = Symbols::file(QStringLiteral("camera.fill"));
    // A missing symbol file or a non-positive side yields a null image.
    if (file.isEmpty() || side <= 0) {
        return {};
    }
    QSvgRenderer symbol(file);
    const QSizeF symbolSize = symbol.viewBoxF().size();
    if (!symbol.isValid() || !(symbolSize.width() > 0) || !(symbolSize.height() > 0)) {
        return {};
    }
    // Keeps the symbol's aspect ratio at 24 points wide. With side 32, the left edge is round((32
    // − 24) / 2) = 4 points.
    const double height = std::round(symbolSize.height() * glyphWidth / symbolSize.width());
    const QRectF target(std::round((side - glyphWidth) / 2.0), std::round((side - height) / 2.0),
                        glyphWidth, height);
    // 64 by 64 pixels for side 32. The painter is scaled by 2, so `target` stays in points.
    const QSize pixels(side * pixelRatio, side * pixelRatio);

    QImage glyph(pixels, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelRatio, pixelRatio);
        symbol.render(&painter, target);
    }
    // The halo is the glyph's alpha dilated by 3 pixels. It is drawn under the glyph in `layer`,
    // so the glyph gets a white rim.
    const QImage halo = outline(glyph, haloRadius);
    if (halo.isNull()) {
        return {};
    }

    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.drawImage(0, 0, halo);
        painter.drawImage(0, 0, glyph);
    }
    // The layer's shadow, dropped and blurred, under the layer.
    const std::vector<double> shadow = blurredAlpha(layer, shadowBlur * pixelRatio / 2);
    // The drop is lround(2 × 2) = 4 pixels. Each pixel takes the blurred alpha from 4 rows above,
    // scaled by 0.35 and clamped. The top 4 rows stay fully transparent. Black with any alpha is
    // already a valid premultiplied value.
    const int drop = static_cast<int>(std::lround(shadowDrop * pixelRatio));
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        const int sy = y - drop;
        for (int x = 0; x < pixels.width(); ++x) {
            const double a =
                sy >= 0 ? shadow[static_cast<std::size_t>(sy * pixels.width() + x)] * shadowOpacity
                        : 0;
            const int alpha = static_cast<int>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
            row[x] = qRgba(0, 0, 0, alpha);
        }
    }
    {
        QPainter painter(&result);
        // The layer is drawn over the shadow, so the shadow shows only around the halo.
        painter.drawImage(0, 0, layer);
    }
    // With ratio 2, the pixmap and cursor treat the image as 32 points, so a hot spot of 16 is the
    // centre.
    result.setDevicePixelRatio(pixelRatio);
    return result;
}

QImage CaptureCameraCursor::outline(const QImage& glyph, int radius) {
    if (glyph.isNull() || radius < 0) {
        return {};
    }
    // Converted so that qAlpha reads straight alpha values from a known layout.
    const QImage source = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width();
    const int h = source.height();
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int alpha = 0;
            // Stops once full coverage is found, since no neighbour can raise alpha past 255.
            for (int dy = -radius; dy <= radius && alpha < 255; ++dy) {
                const int sy = y + dy;
                if (sy < 0 || sy >= h) {
                    continue;
                }
                const auto* sourceRow = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx;
                    // Only neighbours inside the disc count. For radius 3, (3, 0) is in, but (2,
                    // 3) is out because 4 + 9 > 9.
                    if (sx >= 0 && sx < w && dx * dx + dy * dy <= radius * radius) {
                        alpha = std::max(alpha, qAlpha(sourceRow[sx]));
                    }
                }
            }
            // White at the dilated alpha, premultiplied.
            row[x] = qRgba(alpha, alpha, alpha, alpha);
        }
    }
    return result;
}

} // namespace vimble
