#pragma once

#include <QPointF>

#include <array>

namespace vimble {

// The closed polygon of a tapered arrow, tail edge first, and the half-width at its tail.
struct ArrowOutline {
    std::array<QPointF, 7> points;
    double tailHalfWidth = 0;
};

// Sizes of marks at a capture's scale (image pixels per display point), shared by the editor,
// the hit test and the rasterizer so that what is drawn is what can be hit.
class AnnotationStyle {
public:
    // Never below 1; NaN and infinities count as 1.
    explicit AnnotationStyle(double scale = 1);

    [[nodiscard]] double scale() const { return m_scale; }

    [[nodiscard]] double outlineWidth() const { return 2 * m_scale; }
    [[nodiscard]] double haloWidth() const { return 2.5 * m_scale; }
    [[nodiscard]] double numberRadius() const { return 18 * m_scale; }
    [[nodiscard]] double ringWidth() const { return 3 * m_scale; }
    [[nodiscard]] double shapeHaloWidth() const { return 10 * m_scale; }
    [[nodiscard]] double shapeLineWidth() const { return 5 * m_scale; }
    [[nodiscard]] double fontSize() const { return 20 * m_scale; }
    [[nodiscard]] double headLength() const { return 26 * m_scale; }
    [[nodiscard]] double headWidth() const { return 24 * m_scale; }
    [[nodiscard]] double tailHalfWidth() const { return 1.6 * m_scale; }
    [[nodiscard]] double shaftHalfWidth() const { return 4.2 * m_scale; }

    // Short arrows shrink head and shaft together so the head never exceeds 60 % of the length.
    [[nodiscard]] ArrowOutline arrowOutline(QPointF tail, QPointF tip) const;

    bool operator==(const AnnotationStyle&) const = default;

private:
    double m_scale;
};

} // namespace vimble
