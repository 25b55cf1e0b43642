#pragma once

#include "OrlinUI/ColorScheme.h"

#include <QColor>
#include <QWidget>

#include <array>

class QPainter;

namespace vimble {

// The numbers of the brand-tinted background.
namespace BrandBackgroundRecipe {

inline constexpr double darkStrength = 0.2;
inline constexpr double lightStrength = 0.098;
inline constexpr double darkBase = 20.0 / 255.0;
inline constexpr double lightBase = 1.0;

using Triple = std::array<double, 3>;

// The three stop colours (red, green, blue on 0...1) at 0, 0.5 and 1: the base moved towards
// the brand by the scheme's strength, by half of it, and the base itself.
[[nodiscard]] std::array<Triple, 3> stops(bool isDark, double red, double green, double blue);

} // namespace BrandBackgroundRecipe

// Fills its whole frame with a gradient from the brand-tinted top-left corner to the plain base
// at the bottom right. Adds no padding or clipping of its own.
class BrandBackground : public QWidget {
    Q_OBJECT
public:
    explicit BrandBackground(QColor brand, QWidget* parent = nullptr);

    // The gradient over a rectangle, for views that paint it behind themselves.
    static void paintGradient(QPainter& painter, const QRectF& rect, const QColor& brand,
                              ColorScheme scheme);

    [[nodiscard]] const QColor& brand() const { return m_brand; }
    void setBrand(const QColor& brand);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_brand;
};

} // namespace vimble
