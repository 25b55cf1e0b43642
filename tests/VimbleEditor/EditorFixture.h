/*
 * Builds an AnnotationEditorModel over a solid-colour RGB32 image with in-memory user defaults,
 * and an AnnotationSurface over that model resized to the requested view. It then drives the
 * surface with mouse events sent directly through QCoreApplication::sendEvent. The fields'
 * declaration order is what makes construction work: defaults exists before the model is built
 * from it, and the model exists before the surface is built from it. Destruction runs in reverse,
 * so the surface goes first. view() turns image pixels into view points with the surface's own fit
 * scale, frame and shown rectangle, so the image-pixel helpers follow whatever layout the surface
 * chose.
 */
#pragma once

#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleEditor/AnnotationSurface.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QUrl>

#include <memory>

namespace vimble::test {

// RGB32 has no alpha channel, so every pixel is opaque. The default colour is the one the drawing
// tests compare frame pixels against.
inline QImage filledImage(int width, int height, QColor colour = QColor(200, 220, 240)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// pixelScale is the only input that varies. It becomes the artifact's pixel scale, which caps how
// large the surface may show the image.
inline CaptureArtifact artifactWithScale(double pixelScale) {
    return CaptureArtifact(ArtifactID::generate(), QUrl::fromLocalFile("/tmp/capture.png"),
                           ArtifactContentType::image(ImageFormat::png), 1, pixelScale);
}

// A model over a plain image, and optionally a surface of a given size over it.
struct Editor {
    // The defaults give an 800 x 600 image at scale 2 in a 1000 x 800 view. That fits at 0.5 with
    // the frame at (300, 250, 400, 300), which the pointer tests rely on.
    explicit Editor(int imageWidth = 800, int imageHeight = 600, double pixelScale = 2,
                    QSize surfaceSize = QSize(1000, 800))
        : model(filledImage(imageWidth, imageHeight), artifactWithScale(pixelScale), defaults)
        , surface(std::make_unique<AnnotationSurface>(model)) {
        surface->resize(surfaceSize);
    }

    // View point of an image point, through the surface's frame.
    [[nodiscard]] QPointF view(QPointF imagePoint) const {
        // For example, with fit 0.5, frame origin (300, 250) and nothing cropped, image point
        // (100, 100) maps to (300 + 100 * 0.5, 250 + 100 * 0.5) = (350, 300).
        const double s = surface->fitScale();
        const QRectF frame = surface->imageFrame();
        const QRectF shown = surface->shownRect();
        return {frame.left() + (imagePoint.x() - shown.left()) * s,
                frame.top() + (imagePoint.y() - shown.top()) * s};
    }

    void send(QEvent::Type type, QPointF viewPoint, Qt::MouseButton button,
              Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        // The global position comes from the surface's own mapping, so it agrees with the local
        // point.
        QMouseEvent event(type, viewPoint, surface->mapToGlobal(viewPoint), button, buttons,
                          modifiers);
        QCoreApplication::sendEvent(surface.get(), &event);
    }
    void press(QPointF v, Qt::KeyboardModifiers m = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, v, Qt::LeftButton, Qt::LeftButton, m);
    }
    void moveTo(QPointF v, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // The left button is reported as held with no button changing, which makes this a drag
        // step. hover reports no buttons at all.
        send(QEvent::MouseMove, v, Qt::NoButton, Qt::LeftButton, m);
    }
    void hover(QPointF v) { send(QEvent::MouseMove, v, Qt::NoButton, Qt::NoButton, {}); }
    void release(QPointF v, Qt::KeyboardModifiers m = Qt::NoModifier) {
        send(QEvent::MouseButtonRelease, v, Qt::LeftButton, Qt::NoButton, m);
    }
    // A drag between two view points with one step halfway.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // The move halfway gives the surface at least one move event between press and release, in
        // addition to the move onto the end point.
        press(from, m);
        moveTo((from + to) / 2, m);
        moveTo(to, m);
        release(to, m);
    }
    // The same in image pixels.
    void dragImage(QPointF from, QPointF to, Qt::KeyboardModifiers m = Qt::NoModifier) {
        drag(view(from), view(to), m);
    }

    // Counts the document's undo stack entries. Drafts, selections and crop drafts that do not
    // reach the document are not counted.
    [[nodiscard]] qsizetype undoSteps() const { return model.document().undoStack().size(); }

    // Declared before model, which is built from it, so it must outlive the model.
    InMemoryUserDefaults defaults;
    AnnotationEditorModel model;
    std::unique_ptr<AnnotationSurface> surface;
};

} // namespace vimble::test
