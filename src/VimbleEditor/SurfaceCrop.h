#pragma once

#include "VimbleCore/CropGeometry.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>
#include <utility>

class QPainter;

namespace vimble {

class AnnotationEditorModel;

// Crop mode on the surface: a press grabs one of the draft's eight handles, moves the whole
// draft or starts a new one, and drags change the model's crop draft inside the shown rectangle.
// Never touches the document: the model applies the draft. Main thread only.
class SurfaceCrop {
public:
    // The model must outlive this object.
    explicit SurfaceCrop(AnnotationEditorModel& model);

    // Handle points of a rectangle, in CropHandle order.
    [[nodiscard]] static std::array<std::pair<CropHandle, QPointF>, 8> handles(const QRectF& rect);

    // A press at an image point; the tolerance (image pixels) is how far a handle reaches.
    void begin(QPointF point, double tolerance);
    void drag(QPointF point);
    void end();

    // The overlay, in a painter whose user space is image pixels; fitScale keeps it constant on
    // screen and the accent colours the handles.
    void draw(QPainter& painter, double fitScale, const QColor& accent) const;

    // The handle being dragged, if any.
    [[nodiscard]] std::optional<CropHandle> handle() const { return m_handle; }
    [[nodiscard]] bool isMoving() const { return m_moving; }
    [[nodiscard]] bool isPressed() const { return m_origin.has_value(); }

private:
    // The draft, or the shown rectangle when there is none.
    [[nodiscard]] QRectF current() const;

    AnnotationEditorModel& m_model;
    std::optional<QPointF> m_origin;
    std::optional<QRectF> m_original;
    std::optional<CropHandle> m_handle;
    bool m_moving = false;
};

} // namespace vimble
