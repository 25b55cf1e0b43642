/*
 * Draws a captured image and its annotation marks into a QPainter whose user space is image
 * pixels, or into a new image of the same size. The order is fixed: redactions are copied from an
 * averaged pixelation layer, or painted black when none is ready; highlights are multiplied in;
 * then arrows, shapes, numbers and text follow in list order. Each of those last marks goes
 * through withShadow. It paints the mark offscreen in device pixels, blurs its alpha into a soft
 * black shadow and composes both. It then copies the result back unscaled, optionally reusing it
 * from a DrawnMarkCache under a key built from the mark and the painter state. All text comes from
 * one bold reference font scaled linearly.
 */
#include "CaptureInfrastructure/AnnotationRasterizer.h"

#include "VimbleCore/AnnotationGeometry.h"
#include "VimbleCore/AnnotationStyle.h"

#include <QColorSpace>
#include <QDataStream>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace vimble::AnnotationRasterizer {
namespace {

// Glyph outlines are made at this pixel size and scaled, because QFont pixel sizes are whole
// numbers and marks need fractional ones.
constexpr int referencePixelSize = 256;

// Made once: asking the font database on every mark costs more than drawing a cached one.
const QFont& referenceFont() {
    // A function-local static, so the lambda runs once, on first use, and the language makes that
    // initialisation thread-safe.
    static const QFont font = [] {
        QFont made = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        made.setWeight(QFont::Bold);
        made.setPixelSize(referencePixelSize);
        made.setHintingPreference(QFont::PreferNoHinting);
        made.setKerning(true);
        return made;
    }();
    return font;
}

struct LineMetrics {
    double width = 0;
    double ascent = 0;
    double descent = 0;
    double capHeight = 0;
};

// Metrics scale linearly from the 256 px reference, e.g. fontSize 20 gives k = 0.078125, so a
// 512-unit advance becomes 40 px.
LineMetrics measure(const QString& text, double fontSize) {
    const QFontMetricsF metrics(referenceFont());
    const double k = fontSize / referencePixelSize;
    return {metrics.horizontalAdvance(text) * k, metrics.ascent() * k, metrics.descent() * k,
            metrics.capHeight() * k};
}

// One line of text with its baseline start at the given point.
QPainterPath textLine(const QString& text, double fontSize, QPointF baseline) {
    // addText puts the baseline start at the origin, so the transform below only has to scale by k
    // and move it to the baseline point.
    QPainterPath glyphs;
    glyphs.addText(0, 0, referenceFont(), text);
    const double k = fontSize / referencePixelSize;
    return QTransform(k, 0, 0, k, baseline.x(), baseline.y()).map(glyphs);
}

bool isFinite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Three box passes approximate a Gaussian of the given standard deviation.
void blurAlpha(std::vector<float>& alpha, int w, int h, double sigma) {
    // Box radius whose three passes come close to the given sigma, e.g. sigma 3 gives (√37 − 1) /
    // 2 ≈ 2.54, rounded to 3; any sigma below about 0.87 rounds to 0 and leaves the alpha
    // unblurred.
    const int radius = static_cast<int>(std::round((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (radius < 1) {
        return;
    }
    // Each row or column is copied here first, because the pass writes its results back into the
    // same array it reads.
    std::vector<float> line(static_cast<std::size_t>(std::max(w, h)));
    const auto pass = [&](int count, int length, auto at) {
        const float norm = 1.0f / static_cast<float>(2 * radius + 1);
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < length; ++j) {
                line[static_cast<std::size_t>(j)] = at(i, j);
            }
            // Sliding window sum: it starts over [−radius, radius] and then drops one sample and
            // adds one per step. Samples beyond the edges count as zero while the divisor stays
            // 2·radius+1, so the shadow fades towards the layer's edges.
            float sum = 0;
            for (int j = -radius; j <= radius; ++j) {
                if (j >= 0 && j < length) {
                    sum += line[static_cast<std::size_t>(j)];
                }
            }
            for (int j = 0; j < length; ++j) {
                at(i, j) = sum * norm;
                const int out = j - radius;
                const int in = j + radius + 1;
                if (out >= 0) {
                    sum -= line[static_cast<std::size_t>(out)];
                }
                if (in < length) {
                    sum += line[static_cast<std::size_t>(in)];
                }
            }
        }
    };
    // Each round blurs rows (count h, length w) and then columns (count w, length h), three rounds
    // in all.
    for (int k = 0; k < 3; ++k) {
        pass(h, w,
             [&](int y, int x) -> float& { return alpha[static_cast<std::size_t>(y) * w + x]; });
        pass(w, h,
             [&](int x, int y) -> float& { return alpha[static_cast<std::size_t>(y) * w + x]; });
    }
}

// The shadow keeps only the layer's alpha, blurred with sigma blur/2 and scaled to 30 %. Far
// inside an opaque area that gives 255 × 0.3 = 76.5, rounded to 77, in black. Since the colour is
// zero, the premultiplied pixel is consistent.
QImage shadowOf(const QImage& layer, double blur) {
    const int w = layer.width();
    const int h = layer.height();
    std::vector<float> alpha(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[static_cast<std::size_t>(y) * w + x] = static_cast<float>(qAlpha(row[x]));
        }
    }
    blurAlpha(alpha, w, h, blur / 2);
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = alpha[static_cast<std::size_t>(y) * w + x] * 0.3f;
            row[x] = qRgba(0, 0, 0, std::clamp(static_cast<int>(std::lround(a)), 0, 255));
        }
    }
    return shadow;
}

// What the painter applies after its world and view transforms, in device pixels: the device's
// pixel ratio and, for a widget painted into its window's backing store, the widget's offset
// there. Whatever is drawn passes through it, so device-pixel copies must take it out again.
std::optional<QTransform> beyondUserSpace(QPainter& painter) {
    // Saved and restored so that the caller's view-transform setting survives. With the view
    // transform off, the device transform is the world transform followed by only the remainder
    // asked for.
    painter.save();
    painter.setViewTransformEnabled(false);
    const QTransform world = painter.worldTransform();
    const QTransform device = painter.deviceTransform();
    painter.restore();
    bool invertible = false;
    const QTransform inverse = world.inverted(&invertible);
    // A singular world transform, e.g. one scaled by zero, leaves no remainder to take out, and
    // callers then draw nothing.
    if (!invertible) {
        return std::nullopt;
    }
    return inverse * device;
}

// The painter's target in device pixels.
std::optional<QRectF> targetArea(QPainter& painter) {
    const QPaintDevice* target = painter.device();
    const std::optional<QTransform> beyond = beyondUserSpace(painter);
    if (target == nullptr || !beyond) {
        return std::nullopt;
    }
    // The device's own width × height rectangle, carried through that remainder.
    return beyond->mapRect(QRectF(0, 0, target->width(), target->height()));
}

// Whether user-space bounds reach the painter's target at all; false for non-finite ones.
bool reachesTarget(QPainter& painter, const QRectF& userBounds) {
    const std::optional<QRectF> area = targetArea(painter);
    const QRectF mapped = painter.deviceTransform().mapRect(userBounds);
    return area && isFinite(mapped.topLeft()) && isFinite(mapped.bottomRight()) &&
           mapped.intersects(*area);
}

// Far beyond any shadow a sane scale makes; keeps the padding below in the int range.
constexpr double kMaxBlur = 1 << 20;

// Begins a mark's cache key; each drawing function adds what its pixels depend on.
class MarkKey {
public:
    explicit MarkKey(const char* kind)
        : stream_(&bytes_, QIODevice::WriteOnly) {
        stream_ << QByteArray(kind);
    }
    template <typename T>
    MarkKey& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }
    [[nodiscard]] QByteArray bytes() const { return bytes_; }

private:
    // Must stay declared before stream_, which is constructed pointing at this array.
    QByteArray bytes_;
    QDataStream stream_;
};

// Paints into an offscreen layer in device pixels, then puts the layer's blurred shadow and the
// layer itself into the painter, so the shadow falls once under the whole mark; `overlay` is
// painted over both without a shadow of its own.
void withShadow(QPainter& painter, DrawnMarkCache* cache, const QRectF& userBounds, double s,
                MarkKey&& key, const std::function<void(QPainter&)>& paint,
                const std::function<void(QPainter&)>& overlay = {}) {
    // The shadow's offset is one s-unit straight down in device pixels, and its blur is the device
    // length of 3·s. E.g. a device transform scaling by 2 with s = 1 gives an offset of (0, 2) and
    // a blur of 6.
    const QTransform device = painter.deviceTransform();
    const QPointF origin = device.map(QPointF(0, 0));
    const QPointF offset = device.map(QPointF(0, s)) - origin;
    const QPointF blurVector = device.map(QPointF(3 * s, 0)) - origin;
    const double blur = std::hypot(blurVector.x(), blurVector.y());
    const std::optional<QRectF> area = targetArea(painter);
    const std::optional<QTransform> beyond = beyondUserSpace(painter);
    const QRectF mapped = device.mapRect(userBounds);
    // A missing target, a singular world transform, or a blur or bounds that are not finite or too
    // large leave the mark undrawn.
    if (!area || !beyond || !std::isfinite(blur) || blur > kMaxBlur || !std::isfinite(offset.x()) ||
        !std::isfinite(offset.y()) || !isFinite(mapped.topLeft()) ||
        !isFinite(mapped.bottomRight())) {
        return;
    }
    // Clipped to what can reach the target in floating point first: marks may lie far beyond
    // the int range, and integer rectangles are made only from what is left.
    const double pad = std::ceil(1.5 * blur) + 2;
    const double margin = pad + std::ceil(std::abs(offset.y()) + std::abs(offset.x()));
    const QRectF reach = area->adjusted(-margin, -margin, margin, margin);
    const QRectF clipped = mapped.adjusted(-pad, -pad, pad, pad).intersected(reach);
    if (clipped.isEmpty()) {
        return;
    }
    // The cached image sits at fixed device-pixel positions, so any change of device transform,
    // target or render hints must give a different key.
    key << device.m11() << device.m12() << device.m21() << device.m22() << device.dx()
        << device.dy() << *area << painter.renderHints().toInt();
    const QByteArray cacheKey = key.bytes();
    std::optional<DrawnMark> drawn =
        cache != nullptr ? cache->find(cacheKey) : std::optional<DrawnMark>();
    if (!drawn) {
        // This integer rectangle covering the clipped bounds shadows the outer target area inside
        // this block; it is the layer's extent in device pixels.
        const QRect area = clipped.toAlignedRect();
        QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (layer.isNull()) {
            return;
        }
        layer.fill(Qt::transparent);
        {
            QPainter layerPainter(&layer);
            layerPainter.setRenderHint(QPainter::Antialiasing);
            // The layer painter draws in device pixels shifted so that the covering rectangle's
            // top-left corner lands at the layer's origin.
            layerPainter.setTransform(device * QTransform::fromTranslate(-area.x(), -area.y()));
            paint(layerPainter);
        }
        const QImage shadow = shadowOf(layer, blur);
        // The final image spans both the layer and its shifted shadow, so neither is cut off.
        const QRect whole = QRectF(area).united(QRectF(area).translated(offset)).toAlignedRect();
        QImage image(whole.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            return;
        }
        image.fill(Qt::transparent);
        {
            QPainter imagePainter(&image);
            imagePainter.setRenderHints(painter.renderHints());
            // The shadow goes in first and the mark over it, both placed relative to the combined
            // rectangle's corner.
            imagePainter.drawImage(QPointF(area.topLeft() - whole.topLeft()) + offset, shadow);
            imagePainter.drawImage(area.topLeft() - whole.topLeft(), layer);
            if (overlay) {
                // The overlay is drawn after the shadow is made, so it casts none, and in the
                // combined image's own device coordinates.
                imagePainter.setTransform(device *
                                          QTransform::fromTranslate(-whole.x(), -whole.y()));
                overlay(imagePainter);
            }
        }
        drawn = DrawnMark{image, whole.topLeft()};
        if (cache != nullptr) {
            cache->insert(cacheKey, *drawn);
        }
    }
    // The world transform undoes only the remainder, so a device-pixel position such as topLeft
    // reaches the device exactly as stored.
    painter.save();
    painter.setViewTransformEnabled(false);
    painter.setWorldTransform(beyond->inverted());
    // A whole-pixel copy: smoothing would only slow it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(drawn->topLeft, drawn->image);
    painter.restore();
}

void drawArrow(QPainter& painter, DrawnMarkCache* cache, const AnnotationMark& mark, double scale,
               double s) {
    if (!isFinite(mark.start) || !isFinite(mark.end)) {
        return;
    }
    // The head sits at mark.end only for ArrowHead::end; any other value puts it at mark.start.
    const bool headAtEnd = mark.arrowHead == ArrowHead::end;
    const QPointF tip = headAtEnd ? mark.end : mark.start;
    const QPointF tail = headAtEnd ? mark.start : mark.end;
    const ArrowOutline outline = AnnotationStyle(scale).arrowOutline(tail, tip);
    QPolygonF polygon;
    for (const QPointF& point : outline.points) {
        polygon << point;
    }
    QPainterPath shape;
    shape.addPolygon(polygon);
    shape.closeSubpath();
    const double t = outline.tailHalfWidth;
    const QColor colour = color(mark.color);
    // The bounds hold the polygon, the white tail disc of radius 3.5·s + t, and half of the 7·s
    // white stroke around everything.
    const double reach = 3.5 * s + t;
    const QRectF bounds =
        polygon.boundingRect()
            .united(QRectF(tail.x() - reach, tail.y() - reach, 2 * reach, 2 * reach))
            .adjusted(-3.5 * s, -3.5 * s, 3.5 * s, 3.5 * s);
    MarkKey key("arrow");
    key << tail << tip << scale << static_cast<int>(mark.color);
    withShadow(painter, cache, bounds, s, std::move(key), [&](QPainter& p) {
        const auto fillAndStroke = [&](const QColor& c, double width) {
            p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            p.setBrush(c);
            p.drawPath(shape);
        };
        const auto disc = [&](const QColor& c, double radius) {
            QPainterPath circle;
            circle.addEllipse(tail, radius, radius);
            p.fillPath(circle, c);
        };
        // White first, wide enough to leave a white rim round the coloured arrow drawn over it.
        // That arrow has a 2·s stroke and a tail disc of radius s + t, inside the white disc of
        // radius 3.5·s + t.
        fillAndStroke(Qt::white, 7 * s);
        disc(Qt::white, 3.5 * s + t);
        fillAndStroke(colour, 2 * s);
        disc(colour, s + t);
    });
}

void drawShape(QPainter& painter, DrawnMarkCache* cache, const AnnotationMark& mark, double s) {
    // No path means nothing to draw for this mark.
    const std::optional<QPainterPath> path = AnnotationGeometry::path(mark);
    if (!path) {
        return;
    }
    const QColor colour = color(mark.color);
    // Padded by half the 10·s white pen.
    const QRectF bounds = path->boundingRect().adjusted(-5 * s, -5 * s, 5 * s, 5 * s);
    MarkKey key("shape");
    key << static_cast<int>(mark.tool) << mark.start << mark.end << s
        << static_cast<int>(mark.color);
    withShadow(painter, cache, bounds, s, std::move(key), [&](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        // The 5·s coloured stroke over the 10·s white one leaves 2.5·s of white on each side.
        p.setPen(QPen(Qt::white, 10 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(*path);
        p.setPen(QPen(colour, 5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(*path);
    });
}

void drawNumber(QPainter& painter, DrawnMarkCache* cache, const AnnotationMark& mark,
                std::int64_t value, double s) {
    const QPointF c = mark.start;
    const double outer = 21 * s;
    // Checked before the key is built, so a number outside the target costs no key and no cache
    // lookup.
    if (!isFinite(c) ||
        !reachesTarget(painter, QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer))) {
        return;
    }
    MarkKey key("number");
    key << c << s << static_cast<qint64>(value) << static_cast<int>(mark.color);
    // Only the white disc casts a shadow; the coloured disc and the digits lie over it.
    withShadow(
        painter, cache, QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), s,
        std::move(key),
        [&](QPainter& p) {
            QPainterPath disc;
            disc.addEllipse(c, outer, outer);
            p.fillPath(disc, Qt::white);
        },
        [&](QPainter& p) {
            QPainterPath inner;
            inner.addEllipse(c, 18 * s, 18 * s);
            p.fillPath(inner, color(mark.color));

            const QString digits = QString::number(value);
            // Longer numbers start smaller: one character uses factor 1, two use 0.82, and three
            // or more use 0.66. With s = 1, "12" starts at 16.4 px.
            const double factor = digits.size() == 1 ? 1 : digits.size() == 2 ? 0.82 : 0.66;
            const double base = 20 * s * factor;
            const double measured = measure(digits, base).width;
            // Text wider than 30.6·s is shrunk to that width; it is never enlarged, and widths
            // under 1 are left as they are.
            const double fit = measured >= 1 ? std::min(30.6 * s / measured, 1.0) : 1.0;
            const double size = base * fit;
            const LineMetrics line = measure(digits, size);
            const QPainterPath glyphs =
                textLine(digits, size, QPointF(c.x() - line.width / 2, c.y() + line.capHeight / 2));
            // The black 2.2·s stroke goes first and the white fill over it, so about 1.1·s of
            // outline shows outside the glyphs.
            p.strokePath(glyphs,
                         QPen(Qt::black, 2.2 * s, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            p.fillPath(glyphs, Qt::white);
        });
}

void drawText(QPainter& painter, DrawnMarkCache* cache, const AnnotationMark& mark, double s) {
    if (!isFinite(mark.start) || mark.text.isEmpty()) {
        return;
    }
    // The bounds extend past the line by half the 4·s white stroke plus one whole font size on
    // every side.
    const double size = 20 * s;
    // The glyph outlines cost more than the cache lookup: the bounds come from the metrics.
    const LineMetrics line = measure(mark.text, size);
    const QRectF bounds(mark.start.x() - 2 * s - size, mark.start.y() - 2 * s - size,
                        line.width + 4 * s + 2 * size,
                        line.ascent + line.descent + 4 * s + 2 * size);
    const QColor colour = color(mark.color);
    MarkKey key("text");
    key << mark.start << s << mark.text << static_cast<int>(mark.color);
    withShadow(painter, cache, bounds, s, std::move(key), [&](QPainter& p) {
        const QPainterPath glyphs =
            textLine(mark.text, size, QPointF(mark.start.x(), mark.start.y() + line.ascent));
        p.strokePath(glyphs, QPen(Qt::white, 4 * s, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.fillPath(glyphs, colour);
    });
}

} // namespace

QColor color(AnnotationColor color) {
    switch (color) {
    case AnnotationColor::pink:
        return QColor::fromRgb(255, 45, 111);
    case AnnotationColor::red:
        return QColor::fromRgb(255, 59, 48);
    case AnnotationColor::yellow:
        return QColor::fromRgb(255, 204, 0);
    case AnnotationColor::green:
        return QColor::fromRgb(52, 199, 89);
    case AnnotationColor::blue:
        return QColor::fromRgb(0, 122, 255);
    case AnnotationColor::black:
        return QColor::fromRgbF(0.1f, 0.1f, 0.1f);
    }
    // Reached only for a value outside the listed enumerators.
    return Qt::black;
}

QSizeF textSize(const QString& text, double fontSize) {
    const LineMetrics line = measure(text, fontSize);
    return {line.width, line.ascent + line.descent};
}

QFont textFont(double fontSize) {
    QFont font = referenceFont();
    // The size is rounded and clamped to 1–4096 px, so 0.4 gives 1 and 5000 gives 4096; NaN or
    // infinity gives 1.
    font.setPixelSize(std::isfinite(fontSize) ? qRound(std::clamp(fontSize, 1.0, 4096.0)) : 1);
    return font;
}

double textAscent(double fontSize) {
    // Ascent does not depend on the text, so an empty string is enough to measure it.
    return measure(QString(), fontSize).ascent;
}

bool draw(QPainter& painter, const QImage& image, const QList<AnnotationMark>& marks,
          const PixelationLayerPtr& preparedLayer, double scale, DrawCaches caches) {
    const double s = AnnotationStyle(scale).scale();
    const QRectF bounds(0, 0, image.width(), image.height());
    const bool redacts = std::any_of(marks.begin(), marks.end(), [](const AnnotationMark& mark) {
        return mark.tool == AnnotationTool::redact;
    });
    PixelationLayerPtr layer;
    if (redacts) {
        // A prepared layer is used only if it was made from this image for this scale. Otherwise
        // the cache is only looked up, never asked to make a layer, so drawing never waits.
        if (preparedLayer && preparedLayer->matches(image, scale)) {
            layer = preparedLayer;
        } else if (caches.pixelation != nullptr) {
            layer = AnnotationPixelation::cachedLayer(*caches.pixelation, image, scale);
        }
    }
    bool complete = true;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything drawn afterwards is clipped to the image, so marks and shadows never spill
    // outside it.
    painter.setClipRect(bounds, Qt::IntersectClip);
    painter.drawImage(bounds, image);

    for (const AnnotationMark& mark : marks) {
        if (mark.tool != AnnotationTool::redact) {
            continue;
        }
        const QRectF snapped = AnnotationPixelation::alignedRect(mark.rect(), scale, bounds);
        if (snapped.isNull()) {
            continue;
        }
        painter.save();
        painter.setClipRect(snapped, Qt::IntersectClip);
        // Source mode replaces the pixels under the redaction, alpha included, instead of blending
        // over them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (layer) {
            // Each averaged pixel covers exactly one block, aligned to the top left; only the
            // blocks under the mark are scaled, not the whole layer.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            const double block = layer->block();
            const QRectF& extent = layer->extent();
            // The source rectangle is measured in layer pixels. E.g. with block 8 and the extent
            // at the origin, a snapped rect of (16, 24, 32, 8) reads (2, 3, 4, 1), and each of
            // those pixels fills an 8 × 8 block.
            painter.drawImage(snapped, layer->image(),
                              QRectF((snapped.x() - extent.x()) / block,
                                     (snapped.y() - extent.y()) / block, snapped.width() / block,
                                     snapped.height() / block));
        } else {
            painter.fillRect(snapped, Qt::black);
            // The black fill stands in only for this call; the false result tells the caller to
            // draw again once a layer exists.
            complete = false;
        }
        painter.restore();
    }

    for (const AnnotationMark& mark : marks) {
        if (mark.tool != AnnotationTool::highlight) {
            continue;
        }
        const QRectF box = mark.rect();
        if (!reachesTarget(painter, box)) {
            continue;
        }
        // The corner radius is capped at 3·s and at half of each side, so thin boxes still get
        // valid rounded corners.
        const double radius = std::min({box.width() / 2, box.height() / 2, 3 * s});
        QPainterPath rounded;
        rounded.setFillRule(Qt::WindingFill);
        rounded.addRoundedRect(box, radius, radius);
        painter.save();
        // Multiply darkens the picture under it with the yellow while its detail stays visible;
        // the highlights go over the redactions and under every other mark.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillPath(rounded, QColor::fromRgbF(1, 0.86f, 0.1f, 0.7f));
        painter.restore();
    }

    std::int64_t count = 0;
    for (const AnnotationMark& mark : marks) {
        // Per-mark save and restore keeps any pen, brush or hint set while drawing one mark from
        // leaking into the next.
        painter.save();
        switch (mark.tool) {
        case AnnotationTool::arrow:
            drawArrow(painter, caches.drawnMarks, mark, scale, s);
            break;
        case AnnotationTool::line:
        case AnnotationTool::rectangle:
        case AnnotationTool::ellipse:
            drawShape(painter, caches.drawnMarks, mark, s);
            break;
        case AnnotationTool::number:
            // Every number mark advances the count, including those carrying their own value. So
            // an unnumbered third number mark shows 3 even if the one before was set to 10.
            ++count;
            drawNumber(painter, caches.drawnMarks, mark, mark.number.value_or(count), s);
            break;
        case AnnotationTool::text:
            drawText(painter, caches.drawnMarks, mark, s);
            break;
        case AnnotationTool::highlight:
        case AnnotationTool::redact:
            break;
        }
        painter.restore();
    }
    painter.restore();
    return complete;
}

RenderingResult<QImage> render(const QImage& image, const QList<AnnotationMark>& marks,
                               double scale, PixelationCache& pixelation) {
    PixelationLayerPtr layer;
    if (std::any_of(marks.begin(), marks.end(), [](const AnnotationMark& mark) {
            return mark.tool == AnnotationTool::redact;
        })) {
        // The layer is made here, and stored in the cache when within its limit, before anything
        // is drawn; failing to make it fails the whole render.
        auto made = AnnotationPixelation::layer(pixelation, image, scale);
        if (!made.hasValue()) {
            return made.error();
        }
        layer = made.value();
    }
    if (image.isNull()) {
        return AnnotationRenderingError::allocation;
    }
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        return AnnotationRenderingError::allocation;
    }
    // The output is declared sRGB and starts fully transparent, so the image's own alpha carries
    // through.
    out.setColorSpace(QColorSpace::SRgb);
    out.fill(Qt::transparent);
    {
        // Scoped so that the painter finishes before the image is returned.
        QPainter painter(&out);
        if (!painter.isActive()) {
            return AnnotationRenderingError::allocation;
        }
        draw(painter, image, marks, layer, scale);
    }
    return out;
}

} // namespace vimble::AnnotationRasterizer
