#pragma once

#include "OrlinUI/TextBlock.h"

#include <QRectF>

namespace vimble {

// A symbol before text, the symbol centred on the text's first line: where each goes.
struct LabelGeometry {
    QRectF symbol;
    QRectF text;
    // From the top of the label to the bottom of whichever ends lower.
    qreal height = 0;
};

// Lays a label out from (left, top) within the width: the symbol (of the given side) centred in
// a frame of symbolFrame points, then spacing, then the text in what is left.
[[nodiscard]] LabelGeometry layOutLabel(const TextBlock& text, QPointF topLeft, qreal width,
                                        qreal symbolFrame, int symbolSide, qreal spacing);

} // namespace vimble
