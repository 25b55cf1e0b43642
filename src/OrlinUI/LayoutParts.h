#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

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

// The size a child widget asks for: its size hint within its minimum and maximum sizes.
[[nodiscard]] inline QSize preferredSize(const QWidget& widget) {
    return widget.sizeHint().expandedTo(widget.minimumSize()).boundedTo(widget.maximumSize());
}

} // namespace vimble
