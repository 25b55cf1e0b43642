#include "OrlinUI/LabelLayout.h"

#include <algorithm>
#include <cmath>

namespace vimble {

LabelGeometry layOutLabel(const TextBlock& text, QPointF topLeft, qreal width, qreal symbolFrame,
                          int symbolSide, qreal spacing) {
    const qreal textWidth = std::max(width - symbolFrame - spacing, qreal(1));
    // A symbol taller than the first line pushes the text down instead of sticking out above.
    // Whole points, so that edges stay sharp.
    const qreal textTop = std::max(qreal(0), std::round(symbolSide / 2.0 - text.firstLineMiddle()));
    const qreal symbolTop = std::round(textTop + text.firstLineMiddle() - symbolSide / 2.0);
    LabelGeometry geometry;
    geometry.symbol = QRectF(topLeft.x() + (symbolFrame - symbolSide) / 2.0,
                             topLeft.y() + symbolTop, symbolSide, symbolSide);
    geometry.text = QRectF(topLeft.x() + symbolFrame + spacing, topLeft.y() + textTop, textWidth,
                           text.heightForWidth(textWidth));
    geometry.height = std::max(geometry.text.bottom(), geometry.symbol.bottom()) - topLeft.y();
    return geometry;
}

} // namespace vimble
