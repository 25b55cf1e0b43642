#include "VimbleCapture/AdornmentFonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

namespace vimble::AdornmentFonts {
namespace {

bool digitsShareOneAdvance(const QFont& font) {
    const QFontMetricsF metrics(font);
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) {
            return false;
        }
    }
    return true;
}

} // namespace

QFont font(OrlinFont role, std::optional<double> scale, bool monospacedDigits) {
    QFont result = OrlinFonts::font(role);
    if (scale && std::isfinite(*scale) && *scale > 0) {
        result.setPixelSize(
            std::max(1, static_cast<int>(std::lround(result.pixelSize() * *scale))));
    }
    if (monospacedDigits && !digitsShareOneAdvance(result)) {
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        result.setFamilies(fixed.families().isEmpty() ? QStringList{fixed.family()}
                                                      : fixed.families());
    }
    return result;
}

} // namespace vimble::AdornmentFonts
