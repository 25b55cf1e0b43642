/*
 * Paints a diagonal brand-tinted gradient. stops mixes the scheme's base towards the brand colour,
 * and paintGradient places the three results at 0, 0.5 and 1 from top-left to bottom-right. The
 * widget repaints only when setBrand receives a different colour.
 */
#include "OrlinUI/BrandBackground.h"

#include "OrlinUI/Environment.h"

#include <QLinearGradient>
#include <QPainter>

namespace vimble {

std::array<BrandBackgroundRecipe::Triple, 3>
BrandBackgroundRecipe::stops(bool isDark, double red, double green, double blue) {
    const double base = isDark ? darkBase : lightBase;
    const double strength = isDark ? darkStrength : lightStrength;
    // Moves the base towards the brand by a share. In light mode, with base 1 and strength 0.098,
    // a red of 0 gives 0.902 at the start, 0.951 at the middle and 1 at the end.
    const auto mixed = [&](double share) {
        return Triple{base + share * (red - base), base + share * (green - base),
                      base + share * (blue - base)};
    };
    return {mixed(strength), mixed(strength * 0.5), Triple{base, base, base}};
}

BrandBackground::BrandBackground(QColor brand, QWidget* parent)
    : QWidget(parent)
    , m_brand(brand) {}

void BrandBackground::setBrand(const QColor& brand) {
    // An equal colour schedules no repaint.
    if (brand != m_brand) {
        m_brand = brand;
        update();
    }
}

void BrandBackground::paintGradient(QPainter& painter, const QRectF& rect, const QColor& brand,
                                    ColorScheme scheme) {
    // Converting to RGB first gives red, green and blue components whatever spec the brand colour
    // was given in.
    const QColor rgb = brand.toRgb();
    const auto stops = BrandBackgroundRecipe::stops(scheme == ColorScheme::dark, rgb.redF(),
                                                    rgb.greenF(), rgb.blueF());
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    const double locations[] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        gradient.setColorAt(locations[i], QColor::fromRgbF(static_cast<float>(stops[i][0]),
                                                           static_cast<float>(stops[i][1]),
                                                           static_cast<float>(stops[i][2])));
    }
    painter.fillRect(rect, gradient);
}

void BrandBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGradient(painter, QRectF(QPointF(0, 0), QSizeF(size())), m_brand,
                  Environment::colorScheme(this));
}

} // namespace vimble
