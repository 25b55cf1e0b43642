#pragma once

#include "CaptureInfrastructure/DrawnMarkCache.h"
#include "Platform/Async/TaskHandle.h"
#include "VimbleCore/AnnotationMark.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

namespace vimble {

class AnnotationEditorModel;
class SurfaceCrop;
class SurfaceTextField;

// The drawing surface of the editor: the shown rectangle of the capture (the applied crop, or
// the whole image) fitted into the widget, the marks drawn through the annotation rasterizer
// exactly as a save draws them, and on top either the crop overlay or the selected mark's
// outline and handles. It edits the model with the pointer (drawing, moving, dragging ends and
// corners, crop handles) and hosts the in-place text field.
//
// View coordinates are the widget's (y down); image coordinates are pixels of the model's image.
// The surface follows the model's change signals by itself; the editor window needs only to
// place it. While a press is tracked the model's draft or moving mark changes, and each release
// writes at most one change (one undo step) into the document. Main thread only.
class AnnotationSurface final : public QWidget {
    Q_OBJECT
public:
    // View points kept free on every side of the image.
    static constexpr double margin = 24;
    static constexpr double hitTolerance = 4;     // view points, around marks
    static constexpr double handleTolerance = 12; // view points, around handles

    // The model must outlive the surface. Installs the model's finishText, which does nothing
    // once the surface is gone.
    explicit AnnotationSurface(AnnotationEditorModel& model, QWidget* parent = nullptr);
    ~AnnotationSurface() override;

    [[nodiscard]] AnnotationEditorModel& model() const { return m_model; }

    // Layout, computed from the widget's size and the document each time.
    // View points per image pixel; 0 when nothing can be shown (48 points or less either way).
    [[nodiscard]] double fitScale() const;
    // Where the shown rectangle is drawn, in view points; whole-point origin.
    [[nodiscard]] QRectF imageFrame() const;
    [[nodiscard]] QRectF shownRect() const;
    // A view point in image pixels, unclamped or clamped into the shown rectangle (edges
    // included). Only meaningful while fitScale() is above 0.
    [[nodiscard]] QPointF imagePoint(QPointF viewPoint) const;
    [[nodiscard]] QPointF clampedImagePoint(QPointF viewPoint) const;

    // Follows the model: commits typed text on a tool change, starts the pixelation layer for
    // the redact tool, updates the cursor and repaints.
    void refresh();
    // Starts the one background preparation of the pixelation layer, unless a layer is ready,
    // one is being made, an earlier one failed or the editor has closed.
    void prepareRedactions();
    [[nodiscard]] bool isPreparingRedactions() const;
    // Ends when the running preparation has stored its answer (at once when none runs).
    [[nodiscard]] QCoro::Task<> redactionPreparationFinished() const;

    // Text entry at an image point; finishText is what the model's finishText calls, harmless
    // when no text is being typed.
    void beginText(QPointF imagePoint);
    void finishText(bool commit);
    // The open field, if any (for the editor's focus handling and for tests).
    [[nodiscard]] SurfaceTextField* textField() const;

    // The mark a press from a to b makes with the model's tool, colour and arrow head.
    [[nodiscard]] AnnotationMark draftMark(QPointF a, QPointF b) const;
    // Index into the document's marks of the topmost mark under an image point.
    [[nodiscard]] std::optional<qsizetype> markIndex(QPointF imagePoint) const;

    // Redactions lie on the grid of pixelation blocks.
    [[nodiscard]] int pixelationBlock() const;
    [[nodiscard]] QRectF pixelationExtent() const;
    [[nodiscard]] AnnotationMark snappedRedaction(const AnnotationMark& mark) const;
    // Moves in whole blocks (halves away from zero) and stays inside the grid's extent.
    [[nodiscard]] AnnotationMark movedRedaction(const AnnotationMark& mark, QPointF offset) const;

    // The cursor for a view point, by what a press there would do.
    [[nodiscard]] Qt::CursorShape cursorShape(QPointF viewPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Handle {
        AnnotationMark mark;
        std::optional<ArrowEndpoint> end;
        std::optional<QPointF> corner;
    };

    // max(pixelScale, 1).
    [[nodiscard]] double pixelScale() const;
    [[nodiscard]] double textSize() const;
    [[nodiscard]] std::optional<AnnotationMark> selectedDocumentMark() const;
    [[nodiscard]] std::optional<Handle> endpointHandle(QPointF imagePoint) const;
    [[nodiscard]] std::optional<Handle> cornerHandle(QPointF imagePoint) const;
    [[nodiscard]] SurfaceCrop& cropInteraction();
    void dragStep(QPointF viewPoint, bool shift);
    void updateCursor();
    void updateCursorAt(QPointF viewPoint);
    void layoutTextField();
    void updateTextDraft();

    AnnotationEditorModel& m_model;
    std::optional<QPointF> m_start;
    std::optional<AnnotationMark> m_grabbed;
    std::optional<ArrowEndpoint> m_resizing;
    std::optional<QPointF> m_corner;
    QPointer<SurfaceTextField> m_textField;
    std::optional<QPointF> m_textOrigin;
    AnnotationTool m_displayedTool = AnnotationTool::arrow;
    TaskHandle<> m_redactionPreparation;
    bool m_redactionPreparationFailed = false;
    std::unique_ptr<SurfaceCrop> m_cropInteraction;
    // The marks as last painted here, so that editing one mark does not redraw the others.
    DrawnMarkCache m_drawnMarks;
    bool m_refreshing = false;
    bool m_hidingTextField = false;
};

} // namespace vimble
