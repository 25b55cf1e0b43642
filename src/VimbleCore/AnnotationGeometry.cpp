/*
 * Holds the geometry behind mark editing: hit testing, stroked paths, Shift constraints and the
 * AnnotationMark move and drag methods. Helpers in the anonymous namespace clamp points, snap
 * directions to 45° octants and shorten a vector so it stays inside the image. constrainedEnd
 * combines those helpers, and movingEndpoint and movingCorner call it when Shift is held.
 * Everything is in image pixels. Non-finite or invalid input returns the mark unchanged or none
 * rather than a half-computed result.
 */
#include "VimbleCore/AnnotationGeometry.h"

#include "VimbleCore/AnnotationStyle.h"

#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace vimble {
namespace {

// Just over the 2-pixel minimum that isValid demands of arrows and lines, so an end placed at this
// distance still measures at least 2 after rounding.
constexpr double minimumArrowLength = 2.000001;

bool isFinite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The right and bottom sums are checked too, because a finite origin plus a finite but huge size
// can overflow to infinity.
bool isFinite(const QRectF& r) {
    return isFinite(r.topLeft()) && std::isfinite(r.width()) && std::isfinite(r.height()) &&
           std::isfinite(r.x() + r.width()) && std::isfinite(r.y() + r.height());
}

double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Minimum edges in, maximum edges out.
bool containsHalfOpen(const QRectF& rect, QPointF p) {
    // Normalizing first makes a rect with negative width or height test like its positive
    // counterpart.
    const QRectF r = rect.normalized();
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

bool containsClosed(const QRectF& rect, QPointF p) {
    const QRectF r = rect.normalized();
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

QPointF clampInto(const QRectF& rect, QPointF p) {
    const QRectF r = rect.normalized();
    return {std::clamp(p.x(), r.left(), r.right()), std::clamp(p.y(), r.top(), r.bottom())};
}

// Octant k of 45° steps, from -4 to 4; halves round away from zero.
int octantOf(QPointF d) {
    // For example, (1,1) gives atan2 π/4 and so octant 1, and (3,1) gives about 0.41 and so 0.
    // Straight left can come out as 4 or -4 depending on the sign of a zero y; octantUnit maps
    // both to the same unit.
    return static_cast<int>(std::round(std::atan2(d.y(), d.x()) / (std::numbers::pi / 4)));
}

// Exact unit vectors, so that a vertical snap has an x of exactly 0 and sets no x limit.
QPointF octantUnit(int k) {
    constexpr double h = std::numbers::sqrt2 / 2;
    static constexpr std::array<std::pair<double, double>, 8> units{
        {{1, 0}, {h, h}, {0, 1}, {-h, h}, {-1, 0}, {-h, -h}, {0, -1}, {h, -h}}};
    // Wraps k into 0..7, so -1 becomes 7 and -4 becomes 4.
    const auto& [x, y] = units[static_cast<std::size_t>(((k % 8) + 8) % 8)];
    return {x, y};
}

// start + f·v with the largest f ≤ 1 that keeps the point inside the image, and at least 0.
QPointF shortenedInImage(QPointF start, QPointF v, const QRectF& imageRect) {
    const QRectF image = imageRect.normalized();
    double f = 1;
    if (v.x() > 0) {
        f = std::min(f, (image.right() - start.x()) / v.x());
    } else if (v.x() < 0) {
        f = std::min(f, (image.left() - start.x()) / v.x());
    }
    if (v.y() > 0) {
        f = std::min(f, (image.bottom() - start.y()) / v.y());
    } else if (v.y() < 0) {
        f = std::min(f, (image.top() - start.y()) / v.y());
    }
    return start + std::max(f, 0.0) * v;
}

// The width covers both sides of the path, which is why callers add the tolerance twice.
bool strokeContains(const QPainterPath& path, double width, QPointF point) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(path).contains(point);
}

std::optional<QRectF> intersection(const QRectF& a, const QRectF& b) {
    const QRectF r1 = a.normalized();
    const QRectF r2 = b.normalized();
    const double left = std::max(r1.left(), r2.left());
    const double right = std::min(r1.right(), r2.right());
    const double top = std::max(r1.top(), r2.top());
    const double bottom = std::min(r1.bottom(), r2.bottom());
    // Rects that only touch still give a zero-size rect rather than none.
    if (right < left || bottom < top) {
        return std::nullopt;
    }
    return QRectF(left, top, right - left, bottom - top);
}

// Moves q along the ray from p until it lies in the rectangle, keeping at least the minimum
// arrow length from p; none when no such point exists.
std::optional<QPointF> limitedAlongSegment(QPointF p, QPointF q, const std::optional<QRectF>& r) {
    // Points closer than 2 apart give none; this also keeps the division below from seeing a zero
    // length.
    if (!r || !isFinite(*r) || r->width() <= 0 || r->height() <= 0 || distance(p, q) < 2) {
        return std::nullopt;
    }
    // Works on the ray p + f·dv. The range starts at t0 so the arrow keeps its minimum length, and
    // each axis narrows [lower, upper] to the f values inside that axis's edges.
    const QPointF dv = q - p;
    const double t0 = minimumArrowLength / std::hypot(dv.x(), dv.y());
    double lower = t0;
    double upper = std::numeric_limits<double>::infinity();
    const auto limitAxis = [&](double d, double origin, double minEdge, double maxEdge) {
        // An axis the ray barely moves along sets no limit; the origin just has to lie between its
        // edges already.
        if (std::abs(d) < 0.0000001) {
            return origin >= minEdge && origin <= maxEdge;
        }
        const double a = (minEdge - origin) / d;
        const double b = (maxEdge - origin) / d;
        lower = std::max(lower, std::min(a, b));
        upper = std::min(upper, std::max(a, b));
        return true;
    };
    if (!limitAxis(dv.x(), p.x(), r->left(), r->right()) ||
        !limitAxis(dv.y(), p.y(), r->top(), r->bottom()) || upper < lower) {
        return std::nullopt;
    }
    // If even q lies before the rect, the end is pushed out to where the ray enters it; otherwise
    // it is pulled back to q or to the exit. For example, p (0,0), q (10,0) and a rect x 0..5 give
    // lower 0.2000001 and upper 0.5, so f 0.5 and (5,0). The clamp absorbs rounding.
    const double f = lower >= 1 ? lower : std::min(upper, 1.0);
    return clampInto(*r, p + f * dv);
}

} // namespace

namespace AnnotationGeometry {

std::optional<qsizetype> hitTest(const QList<AnnotationMark>& marks, AnnotationTool currentTool,
                                 const TextMeasure& measureText, QPointF point, double scale,
                                 double tolerance) {
    // Walks from the last mark to the first, so the one drawn on top wins. Invalid marks are
    // skipped, and a negative or non-finite tolerance counts as 0.
    if (!isFinite(point) || marks.isEmpty()) {
        return std::nullopt;
    }
    const double t = std::isfinite(tolerance) && tolerance > 0 ? tolerance : 0;
    const AnnotationStyle style(scale);
    const double s = style.scale();
    for (qsizetype i = marks.size() - 1; i >= 0; --i) {
        const AnnotationMark& mark = marks[i];
        if (!mark.isValid()) {
            continue;
        }
        bool hit = false;
        switch (mark.tool) {
        case AnnotationTool::number:
            hit = distance(point, mark.start) <= t + style.numberRadius() + style.ringWidth();
            break;
        case AnnotationTool::text:
            // Without a measure function, text marks can never be hit.
            if (measureText) {
                const QRectF box(mark.start, measureText(mark.text));
                hit = containsHalfOpen(box.normalized().adjusted(-t, -t, t, t), point);
            }
            break;
        case AnnotationTool::highlight:
        case AnnotationTool::redact:
            hit = currentTool == mark.tool &&
                  containsHalfOpen(mark.rect().adjusted(-t, -t, t, t), point);
            break;
        case AnnotationTool::arrow: {
            // The headed end is passed as the tip, so the outline matches the drawn arrow
            // whichever end carries the head.
            const bool headAtEnd = mark.arrowHead == ArrowHead::end;
            const QPointF tail = headAtEnd ? mark.start : mark.end;
            const QPointF tip = headAtEnd ? mark.end : mark.start;
            const ArrowOutline outline = style.arrowOutline(tail, tip);
            QPainterPath polygon;
            polygon.setFillRule(Qt::WindingFill);
            polygon.addPolygon(
                QPolygonF(QList<QPointF>(outline.points.begin(), outline.points.end())));
            polygon.closeSubpath();
            // Three ways to hit an arrow: inside its filled outline, near that outline's edge, or
            // within the tolerance of the round tail.
            hit = polygon.contains(point) || strokeContains(polygon, 2 * t + 7 * s, point) ||
                  distance(point, tail) <= t + 3.5 * s + outline.tailHalfWidth;
            break;
        }
        case AnnotationTool::line:
        case AnnotationTool::rectangle:
        case AnnotationTool::ellipse:
            if (const auto shape = path(mark)) {
                hit = strokeContains(*shape, 2 * t + 10 * s, point);
            }
            break;
        }
        if (hit) {
            return i;
        }
    }
    return std::nullopt;
}

// Rectangle and ellipse use rect(), so start and end may be in any order.
std::optional<QPainterPath> path(const AnnotationMark& mark) {
    if (!mark.isValid()) {
        return std::nullopt;
    }
    QPainterPath shape;
    switch (mark.tool) {
    case AnnotationTool::line:
        shape.moveTo(mark.start);
        shape.lineTo(mark.end);
        return shape;
    case AnnotationTool::rectangle:
        shape.addRect(mark.rect());
        return shape;
    case AnnotationTool::ellipse:
        shape.addEllipse(mark.rect());
        return shape;
    default:
        return std::nullopt;
    }
}

QPointF constrainedEnd(AnnotationTool tool, QPointF start, QPointF end, const QRectF& imageRect) {
    const QRectF image = imageRect.normalized();
    const QPointF d = end - start;
    switch (tool) {
    case AnnotationTool::rectangle:
    // Gives a square whose side is the larger of |dx| and |dy|, capped by the room toward the drag
    // direction. For example, start (10,10), end (40,20) and an image 0..30 give side 30, then
    // room 20, so (30,30). A zero delta counts as positive.
    case AnnotationTool::ellipse: {
        const double signX = d.x() < 0 ? -1 : 1;
        const double signY = d.y() < 0 ? -1 : 1;
        const double roomX = signX < 0 ? start.x() - image.left() : image.right() - start.x();
        const double roomY = signY < 0 ? start.y() - image.top() : image.bottom() - start.y();
        double side = std::max(std::abs(d.x()), std::abs(d.y()));
        side = std::max(std::min(std::min(side, roomX), roomY), 0.0);
        return start + QPointF(signX * side, signY * side);
    }
    case AnnotationTool::arrow:
    // Keeps the drag length, snaps the direction to the nearest 45°, then shortens it to stay in
    // the image: a delta of (3,1) becomes about (3.16,0).
    case AnnotationTool::line: {
        const double length = std::hypot(d.x(), d.y());
        if (length == 0) {
            return start;
        }
        return shortenedInImage(start, length * octantUnit(octantOf(d)), image);
    }
    // Every other tool's end passes through unchanged.
    default:
        return end;
    }
}

} // namespace AnnotationGeometry

AnnotationMark AnnotationMark::moved(QPointF offset, const QRectF& imageRect) const {
    const QRectF box = rect();
    const QRectF image = imageRect.normalized();
    // A box larger than the image cannot fit anywhere, so the mark stays put.
    if (!isValid() || !isFinite(offset) || !isFinite(imageRect) || box.width() > image.width() ||
        box.height() > image.height()) {
        return *this;
    }
    // Each axis offset is clamped so the box stays in the image: a box spanning x 10..20 in an
    // image 0..100 moved by -15 moves only -10.
    double dx = std::max(offset.x(), image.left() - box.left());
    dx = std::min(dx, image.right() - box.right());
    double dy = std::max(offset.y(), image.top() - box.top());
    dy = std::min(dy, image.bottom() - box.bottom());
    AnnotationMark result = *this;
    result.start += QPointF(dx, dy);
    result.end += QPointF(dx, dy);
    return result;
}

std::optional<ArrowEndpoint> AnnotationMark::endpoint(QPointF point, double tolerance) const {
    if (!isValid() || (tool != AnnotationTool::arrow && tool != AnnotationTool::line) ||
        !isFinite(point) || !std::isfinite(tolerance) || tolerance < 0) {
        return std::nullopt;
    }
    const double a = distance(point, start);
    const double b = distance(point, end);
    if (std::min(a, b) > tolerance) {
        return std::nullopt;
    }
    return a < b ? ArrowEndpoint::start : ArrowEndpoint::end;
}

AnnotationMark AnnotationMark::movingEndpoint(ArrowEndpoint grabbed, bool shift,
                                              const std::optional<QRectF>& limit, QPointF pointer,
                                              const QRectF& imageRect) const {
    const QPointF fixed = grabbed == ArrowEndpoint::start ? end : start;
    const QPointF current = grabbed == ArrowEndpoint::start ? start : end;
    // The fixed end must already lie in the image; otherwise nothing about the drag could keep the
    // mark inside.
    if (!isValid() || (tool != AnnotationTool::arrow && tool != AnnotationTool::line) ||
        !isFinite(pointer) || !isFinite(imageRect) || !containsClosed(imageRect, fixed)) {
        return *this;
    }
    QPointF candidate = clampInto(imageRect, pointer);
    if (shift) {
        // Lines snap with the arrow rule too, keeping length and turning to the nearest 45°.
        candidate =
            AnnotationGeometry::constrainedEnd(AnnotationTool::arrow, fixed, candidate, imageRect);
    }
    // A drag that would make the mark shorter than 2 is stretched to the minimum length. The
    // direction comes from the pointer, or from the current end when the pointer sits on the fixed
    // end.
    if (distance(candidate, fixed) < 2) {
        QPointF direction =
            distance(candidate, fixed) < 0.0001 ? current - fixed : candidate - fixed;
        const int octant = octantOf(direction);
        direction =
            shift ? octantUnit(octant) : direction / std::hypot(direction.x(), direction.y());
        const QPointF stretched = fixed + minimumArrowLength * direction;
        if (containsClosed(imageRect, stretched)) {
            candidate = stretched;
        } else if (shift) {
            // Nearest fitting 45° direction; equal distances keep the order of k.
            std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
            // Circular distance between octants: with octant 0, k 7 is 1 step away.
            const auto steps = [octant](int k) {
                const int diff = ((k - octant) % 8 + 8) % 8;
                return std::min(diff, 8 - diff);
            };
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return steps(a) < steps(b); });
            std::optional<QPointF> fitting;
            for (const int k : order) {
                const QPointF p =
                    shortenedInImage(fixed, minimumArrowLength * octantUnit(k), imageRect);
                // shortenedInImage can cut the step below 2 at an edge, so such directions are
                // rejected.
                if (containsClosed(imageRect, p) && distance(p, fixed) >= 2) {
                    fitting = p;
                    break;
                }
            }
            if (!fitting) {
                return *this;
            }
            candidate = *fitting;
        } else {
            const double currentLength = distance(current, fixed);
            // Without Shift, an end already within the minimum stays where it is; otherwise it is
            // pulled toward the fixed end to exactly the minimum length.
            candidate = currentLength <= minimumArrowLength
                            ? current
                            : fixed + minimumArrowLength / currentLength * (current - fixed);
        }
    }
    // With Shift and a limit, the end slides along its ray into the limit clipped to the image; if
    // no point on that ray fits, the mark stays as it was.
    if (shift && limit) {
        const auto limited = limitedAlongSegment(fixed, candidate, intersection(*limit, imageRect));
        if (!limited) {
            return *this;
        }
        candidate = *limited;
    }
    AnnotationMark result = *this;
    (grabbed == ArrowEndpoint::start ? result.start : result.end) = candidate;
    return result;
}

QList<QPointF> AnnotationMark::corners() const {
    if (!isValid() || (tool != AnnotationTool::rectangle && tool != AnnotationTool::ellipse)) {
        return {};
    }
    const QRectF box = rect();
    return {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
}

std::optional<QPointF> AnnotationMark::corner(QPointF point, double tolerance) const {
    if (!isFinite(point) || !std::isfinite(tolerance) || tolerance < 0) {
        return std::nullopt;
    }
    std::optional<QPointF> nearest;
    double nearestDistance = 0;
    // Other tools have no corners, so they give none.
    for (const QPointF& c : corners()) {
        const double d = distance(point, c);
        if (d <= tolerance && (!nearest || d < nearestDistance)) {
            nearest = c;
            nearestDistance = d;
        }
    }
    return nearest;
}

AnnotationMark AnnotationMark::movingCorner(bool shift, QPointF grabbedCorner, QPointF pointer,
                                            const QRectF& imageRect) const {
    if (!isValid() || (tool != AnnotationTool::rectangle && tool != AnnotationTool::ellipse) ||
        !isFinite(pointer) || !isFinite(imageRect)) {
        return *this;
    }
    const QRectF box = rect();
    // The opposite corner is found by exact comparison, so grabbedCorner should come from
    // corners(). For example, box (10,10)-(30,20) grabbed at (10,20) fixes (30,10).
    const QPointF fixed(grabbedCorner.x() == box.left() ? box.right() : box.left(),
                        grabbedCorner.y() == box.top() ? box.bottom() : box.top());
    QPointF moving = clampInto(imageRect, pointer);
    if (shift) {
        moving = AnnotationGeometry::constrainedEnd(tool, fixed, moving, imageRect);
    }
    AnnotationMark result = *this;
    result.start = fixed;
    result.end = moving;
    // A result under the 2-pixel minimum is refused and the mark stays as it was.
    return result.isValid() ? result : *this;
}

} // namespace vimble
