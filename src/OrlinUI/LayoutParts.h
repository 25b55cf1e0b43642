#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace vimble {

// A named piece of a kit view and where it lies, in the view's own points.
struct LayoutPart {
    QString name;
    QRectF rect;

    bool operator==(const LayoutPart&) const = default;
};

// Kit views report their pieces so that tests and the render tool can check the layout.
class LayoutParts {
public:
    virtual ~LayoutParts() = default;
    [[nodiscard]] virtual QList<LayoutPart> layoutParts() const = 0;
};

} // namespace vimble
