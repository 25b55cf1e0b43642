/*
 * Draws the editor's capture and marks, fitted into the widget, and turns left-button presses,
 * drags and releases into model changes. A press records m_start and then does one of four things:
 * it grabs an endpoint, a corner or a whole mark; it starts a crop gesture; it opens a text field;
 * or it starts a draft mark. Each drag step recomputes the model's moving or draft mark from
 * m_start and the grabbed copy. The release writes that single mark into the document and clears
 * all press state. Typed text lives in a child SurfaceTextField, mirrored into the model's draft
 * until finishText commits or drops it. Redactions snap to a pixelation grid whose layer is
 * prepared by a background task started on demand.
 */
#include "VimbleEditor/AnnotationSurface.h"

#include "CaptureInfrastructure/AnnotationPixelation.h"
#include "CaptureInfrastructure/AnnotationRasterizer.h"
#include "VimbleCore/AnnotationGeometry.h"
#include "VimbleCore/AnnotationStyle.h"
#include "VimbleCore/RectEdges.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleEditor/SurfaceCrop.h"
#include "VimbleEditor/SurfaceSelectionHandles.h"
#include "VimbleEditor/SurfaceTextField.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vimble {
namespace {

// Clamps each coordinate to the rectangle's closed range, so points on the edges are kept as they
// are.
QPointF clampInto(const QRectF& r, QPointF p) {
    return {std::clamp(p.x(), edges::minX(r), edges::maxX(r)),
            std::clamp(p.y(), edges::minY(r), edges::maxY(r))};
}

// Rejects NaN and infinite offsets before they reach the block arithmetic of movedRedaction.
bool isFinite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// A text mark is anchored at one point: start and end are both the origin, and its size comes from
// measuring the text.
AnnotationMark textMark(AnnotationID id, QPointF origin, const QString& text,
                        AnnotationColor color) {
    AnnotationMark mark;
    mark.id = id;
    mark.tool = AnnotationTool::text;
    mark.start = origin;
    mark.end = origin;
    mark.text = text;
    mark.color = color;
    mark.arrowHead = ArrowHead::end;
    return mark;
}

} // namespace

AnnotationSurface::AnnotationSurface(AnnotationEditorModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    // Moves without a pressed button still reach mouseMoveEvent, so the cursor shape can follow
    // the pointer.
    setMouseTracking(true);
    // Not ClickFocus: a click must reach mousePressEvent while the text field still has focus,
    // so that the click only commits the text.
    setFocusPolicy(Qt::TabFocus);
    // paintEvent fills the whole widget first, so Qt does not have to clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Each listed signal goes through refresh, which also handles tool changes and the text draft.
    // A newly prepared layer only needs a repaint.
    for (const auto signal :
         {&AnnotationEditorModel::documentChanged, &AnnotationEditorModel::draftChanged,
          &AnnotationEditorModel::toolChanged, &AnnotationEditorModel::selectionChanged,
          &AnnotationEditorModel::movingChanged, &AnnotationEditorModel::colorChanged,
          &AnnotationEditorModel::arrowHeadChanged, &AnnotationEditorModel::isSavingChanged,
          &AnnotationEditorModel::isCroppingChanged, &AnnotationEditorModel::cropDraftChanged}) {
        connect(&m_model, signal, this, &AnnotationSurface::refresh);
    }
    connect(&m_model, &AnnotationEditorModel::preparedRedactionsChanged, this,
            qOverload<>(&QWidget::update));
    // The model may call finishText after the surface is destroyed; the QPointer turns that call
    // into a no-op.
    m_model.finishText = [surface = QPointer<AnnotationSurface>(this)](bool commit) {
        if (surface) {
            surface->finishText(commit);
        }
    };
}

AnnotationSurface::~AnnotationSurface() {
    if (m_textField) {
        // Focus leaving the field while the widgets are torn down must not call finishText on this
        // surface.
        m_textField->onFocusLost = nullptr;
    }
}

double AnnotationSurface::pixelScale() const {
    const double p = m_model.artifact().pixelScale();
    // Non-finite scales become 1 and scales below 1 are raised to 1; for example, 0.5 gives 1 and
    // 2 stays 2.
    return std::isfinite(p) ? std::max(p, 1.0) : 1.0;
}

double AnnotationSurface::textSize() const {
    return AnnotationStyle(pixelScale()).fontSize();
}

QRectF AnnotationSurface::shownRect() const {
    return m_model.shownRect();
}

// Takes the smallest of the width fit, the height fit and 1/pixelScale, so a capture is never
// shown larger than its point size. For example, a shown rect of 800×600 at pixelScale 2 in a
// large widget gives 0.5.
double AnnotationSurface::fitScale() const {
    const double w = width();
    const double h = height();
    const QRectF shown = shownRect();
    // Gives 0 when either widget side is 48 points or less; !(x > 0) also rejects NaN sizes.
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 2 * margin || h <= 2 * margin ||
        !(shown.width() > 0) || !(shown.height() > 0)) {
        return 0;
    }
    return std::min(
        {(w - 2 * margin) / shown.width(), 1 / pixelScale(), (h - 2 * margin) / shown.height()});
}

QRectF AnnotationSurface::imageFrame() const {
    const double s = fitScale();
    const QRectF shown = shownRect();
    const double w = shown.width() * s;
    const double h = shown.height() * s;
    // Centres the scaled rect and rounds only the origin; with s at 0 the frame is an empty rect
    // at the widget's centre.
    return {std::round((width() - w) / 2), std::round((height() - h) / 2), w, h};
}

// Inverse of the transform set up in paintEvent; divides by s, so callers check fitScale() > 0
// first.
QPointF AnnotationSurface::imagePoint(QPointF viewPoint) const {
    const double s = fitScale();
    const QRectF shown = shownRect();
    const QRectF frame = imageFrame();
    return {shown.left() + (viewPoint.x() - frame.left()) / s,
            shown.top() + (viewPoint.y() - frame.top()) / s};
}

QPointF AnnotationSurface::clampedImagePoint(QPointF viewPoint) const {
    return clampInto(shownRect(), imagePoint(viewPoint));
}

void AnnotationSurface::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.13f, 0.13f, 0.13f));
    const double s = fitScale();
    if (s <= 0) {
        return;
    }
    const QRectF shown = shownRect();
    const QRectF frame = imageFrame();
    // Moves to the frame origin, scales, then shifts the shown rect's corner onto that origin, so
    // everything after this paints in image pixels.
    painter.translate(frame.topLeft());
    painter.scale(s, s);
    painter.translate(-shown.topLeft());

    painter.save();
    // Marks outside the applied crop are clipped away; the overlays drawn after restore are not
    // clipped.
    painter.setClipRect(shown, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool complete = AnnotationRasterizer::draw(
        painter, m_model.image(), m_model.displayedMarks(), m_model.preparedRedactions(),
        pixelScale(), {m_model.pixelationCache().get(), &m_drawnMarks});
    painter.restore();
    // An incomplete draw requests the pixelation layer. prepareRedactions returns at once if a
    // layer is ready, one is running, an earlier one failed or the editor is closed.
    if (!complete) {
        prepareRedactions();
    }

    const QColor accent = palette().color(QPalette::Highlight);
    if (m_model.isCropping()) {
        cropInteraction().draw(painter, s, accent);
    } else {
        SurfaceSelectionHandles::drawSelection(painter, m_model, s, accent);
    }
}

void AnnotationSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTextField();
}

void AnnotationSurface::refresh() {
    // finishText and updateTextDraft change the model, whose signals come straight back here; the
    // nested call only schedules a repaint.
    if (m_refreshing) {
        // A change made by this very refresh (committed text, a new text draft).
        update();
        return;
    }
    m_refreshing = true;
    if (m_model.tool() == AnnotationTool::redact) {
        prepareRedactions();
    }
    // A tool change commits the typed text before the new tool is recorded.
    if (m_model.tool() != m_displayedTool) {
        finishText(true);
        m_displayedTool = m_model.tool();
    }
    if (m_textField) {
        updateTextDraft();
    }
    updateCursor();
    update();
    m_refreshing = false;
}

bool AnnotationSurface::isPreparingRedactions() const {
    return m_redactionPreparation.valid() && !m_redactionPreparation.isFinished();
}

QCoro::Task<> AnnotationSurface::redactionPreparationFinished() const {
    return m_redactionPreparation.finished();
}

void AnnotationSurface::prepareRedactions() {
    if (isPreparingRedactions() || m_model.preparedRedactions() || m_redactionPreparationFailed ||
        m_model.isClosed()) {
        return;
    }
    // The task can resume after the surface or the model is gone, so it copies the image, scale
    // and cache and guards both objects with QPointers.
    auto prepare = [surface = QPointer<AnnotationSurface>(this),
                    model = QPointer<AnnotationEditorModel>(&m_model), image = m_model.image(),
                    scale = pixelScale(), cache = m_model.pixelationCache()]() -> QCoro::Task<> {
        PixelationLayerPtr layer = co_await AnnotationPixelation::prepareLayer(cache, image, scale);
        // When the editor went away meanwhile, the layer is dropped and the cache purged instead
        // of being stored.
        if (!surface || !model || model->isClosed()) {
            layer.reset();
            cache->purge();
            co_return;
        }
        // The handle is cleared before the result is stored, so code reacting to the stored layer
        // already sees no preparation running.
        surface->m_redactionPreparation = {};
        if (!layer) {
            // The failure latch stops paintEvent from starting a new attempt on every repaint.
            surface->m_redactionPreparationFailed = true;
        }
        model->setPreparedRedactions(layer);
        if (!layer) {
            model->setErrorMessage(
                tr("Could not prepare pixelation. Close this image and try again."));
        }
        surface->update();
    };
    m_redactionPreparation = startTask(std::move(prepare));
}

SurfaceCrop& AnnotationSurface::cropInteraction() {
    // Created on first use in crop mode and kept for the surface's lifetime.
    if (!m_cropInteraction) {
        m_cropInteraction = std::make_unique<SurfaceCrop>(m_model);
    }
    return *m_cropInteraction;
}

// Looks the selected id up among the committed marks, not the draft or moving mark; gives nullopt
// when no committed mark has that id.
std::optional<AnnotationMark> AnnotationSurface::selectedDocumentMark() const {
    const auto& selection = m_model.selection();
    if (!selection) {
        return std::nullopt;
    }
    for (const AnnotationMark& mark : m_model.document().marks()) {
        if (mark.id == *selection) {
            return mark;
        }
    }
    return std::nullopt;
}

// Only arrows and lines have endpoint handles. The 12-point tolerance is converted to image
// pixels: at s = 0.5 it becomes 24 pixels.
std::optional<AnnotationSurface::Handle> AnnotationSurface::endpointHandle(QPointF p) const {
    const double s = fitScale();
    const std::optional<AnnotationMark> mark = selectedDocumentMark();
    if (s <= 0 || !mark ||
        (mark->tool != AnnotationTool::arrow && mark->tool != AnnotationTool::line)) {
        return std::nullopt;
    }
    const std::optional<ArrowEndpoint> end = mark->endpoint(p, handleTolerance / s);
    // An endpoint lying outside the applied crop cannot be grabbed.
    if (!end || !edges::containsClosed(shownRect(),
                                       end == ArrowEndpoint::start ? mark->start : mark->end)) {
        return std::nullopt;
    }
    return Handle{*mark, end, std::nullopt};
}

std::optional<AnnotationSurface::Handle> AnnotationSurface::cornerHandle(QPointF p) const {
    const double s = fitScale();
    const std::optional<AnnotationMark> mark = selectedDocumentMark();
    if (s <= 0 || !mark) {
        return std::nullopt;
    }
    // Corners outside the shown rect are ignored, as endpoints are.
    const std::optional<QPointF> corner = mark->corner(p, handleTolerance / s);
    if (!corner || !edges::containsClosed(shownRect(), *corner)) {
        return std::nullopt;
    }
    return Handle{*mark, std::nullopt, corner};
}

std::optional<qsizetype> AnnotationSurface::markIndex(QPointF p) const {
    const double s = fitScale();
    if (s <= 0) {
        return std::nullopt;
    }
    const double size = textSize();
    // Lets the hit test size text marks with the same font metrics the rasterizer draws with.
    const auto measure = [size](const QString& text) {
        return AnnotationRasterizer::textSize(text, size);
    };
    // The 4-point tolerance becomes 4/s image pixels.
    return AnnotationGeometry::hitTest(m_model.document().marks(), m_model.tool(), measure, p,
                                       pixelScale(), hitTolerance / s);
}

int AnnotationSurface::pixelationBlock() const {
    const QImage& image = m_model.image();
    // The block size depends on the scale and on the longer side of the image.
    return AnnotationPixelation::blockSize(pixelScale(), std::max(image.width(), image.height()));
}

QRectF AnnotationSurface::pixelationExtent() const {
    const double b = pixelationBlock();
    const QImage& image = m_model.image();
    // Rounds the image up to whole blocks; for example, b = 8 and a 100×50 image give an extent of
    // 104×56.
    return {0, 0, b * std::ceil(image.width() / b), b * std::ceil(image.height() / b)};
}

AnnotationMark AnnotationSurface::snappedRedaction(const AnnotationMark& mark) const {
    if (mark.tool != AnnotationTool::redact) {
        return mark;
    }
    const QRectF snapped =
        AnnotationPixelation::alignedRect(mark.rect(), pixelScale(), pixelationExtent());
    // When alignment yields a null rect, the mark is left as drawn.
    if (snapped.isNull()) {
        return mark;
    }
    AnnotationMark result = mark;
    result.start = snapped.topLeft();
    result.end = snapped.bottomRight();
    return result;
}

// Snaps first, then moves by the offset rounded to whole blocks and clamps the corner to [0,
// extent − size]. Example: b = 8, box left 40 and width 32, offset 13: round(1.625) = 2 blocks, so
// x = min(max(56, 0), 104 − 32) = 56.
AnnotationMark AnnotationSurface::movedRedaction(const AnnotationMark& mark, QPointF offset) const {
    if (!isFinite(offset)) {
        return mark;
    }
    const AnnotationMark snapped = snappedRedaction(mark);
    const QRectF box = snapped.rect();
    const double b = pixelationBlock();
    const QRectF extent = pixelationExtent();
    const double x = std::min(std::max(box.left() + b * std::round(offset.x() / b), 0.0),
                              extent.right() - box.width());
    const double y = std::min(std::max(box.top() + b * std::round(offset.y() / b), 0.0),
                              extent.bottom() - box.height());
    AnnotationMark result = snapped;
    result.start = QPointF(x, y);
    result.end = QPointF(x + box.width(), y + box.height());
    return result;
}

AnnotationMark AnnotationSurface::draftMark(QPointF a, QPointF b) const {
    AnnotationMark mark;
    // Each call makes a new id, so during a drag the id committed is the one from the last step.
    mark.id = AnnotationID::generate();
    mark.tool = m_model.tool();
    mark.color = m_model.color();
    mark.arrowHead = m_model.arrowHead();
    // A number mark sits at the current point b rather than at the press point, and takes the
    // document's next number.
    if (mark.tool == AnnotationTool::number) {
        // The step follows the pointer until the release.
        mark.number = m_model.document().nextNumber();
        mark.start = b;
        mark.end = b;
    } else {
        mark.start = a;
        mark.end = b;
    }
    return snappedRedaction(mark);
}

void AnnotationSurface::mousePressEvent(QMouseEvent* event) {
    // Other buttons get QWidget's default handling; while saving, left presses are ignored.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (m_model.isSaving()) {
        return;
    }
    if (m_textField) {
        // This press only ends the typing.
        finishText(true);
        setFocus(Qt::MouseFocusReason);
        return;
    }
    // Records the current tool, so the refreshes set off by this press's own model changes do not
    // count as a tool change and commit a text field opened here.
    m_displayedTool = m_model.tool();
    setFocus(Qt::MouseFocusReason);
    const double s = fitScale();
    // With no usable scale, no image point can be computed.
    if (s <= 0) {
        return;
    }
    const QPointF v = event->position();
    const QPointF p = imagePoint(v);
    // The crop gesture gets the unclamped point, so crop handles at the edge can be grabbed from
    // just outside.
    if (m_model.isCropping()) {
        cropInteraction().begin(p, handleTolerance / s);
        update();
        return;
    }
    // Handles are tested before the frame check and with the unclamped point; endpoints take
    // priority over corners, and corners over the mark's body.
    if (const auto handle = endpointHandle(p)) {
        m_start = p;
        m_grabbed = handle->mark;
        m_resizing = handle->end;
        updateCursorAt(v);
        return;
    }
    if (const auto handle = cornerHandle(p)) {
        m_start = p;
        m_grabbed = handle->mark;
        m_corner = handle->corner;
        updateCursorAt(v);
        return;
    }
    // Clears handle state left from an earlier press.
    m_resizing.reset();
    m_corner.reset();
    if (!edges::contains(imageFrame(), v)) {
        return;
    }
    const QPointF q = clampedImagePoint(v);
    m_start = q;
    // A hit selects the mark and keeps a copy; dragStep moves it relative to this copy.
    if (const auto index = markIndex(q)) {
        m_grabbed = m_model.document().marks().at(*index);
        m_model.setSelection(m_grabbed->id);
        updateCursorAt(v);
        return;
    }
    // A press on empty image deselects, then opens text entry or starts a zero-length draft.
    m_model.setSelection(std::nullopt);
    if (m_model.tool() == AnnotationTool::text) {
        // Text has no drag; clearing m_start keeps the release from adding the text draft to the
        // document, which only finishText writes.
        m_start.reset();
        beginText(q);
    } else {
        m_model.setDraft(draftMark(q, q));
    }
}

void AnnotationSurface::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        // Only drags with the left button held change the model; the cursor follows every move.
        dragStep(event->position(), event->modifiers() & Qt::ShiftModifier);
    }
    updateCursorAt(event->position());
}

void AnnotationSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF v = event->position();
    // A crop release makes a last drag to the release point (when the scale allows), then ends the
    // gesture.
    if (m_model.isCropping()) {
        if (fitScale() > 0) {
            cropInteraction().drag(imagePoint(v));
        }
        cropInteraction().end();
        update();
        return;
    }
    // No press is tracked, for example after a press outside the frame or on the text tool.
    if (!m_start || m_model.isSaving()) {
        return;
    }
    // A final step at the release point, so the committed mark matches where the button was
    // released.
    dragStep(v, event->modifiers() & Qt::ShiftModifier);
    // A moving mark takes precedence over a draft; each case is a single editDocument call, so one
    // undo step.
    if (const std::optional<AnnotationMark> changed = m_model.moving()) {
        m_model.editDocument(
            [&](AnnotationDocument& document) { document.update(changed->id, *changed); });
    } else if (const std::optional<AnnotationMark> drawn = m_model.draft()) {
        m_model.editDocument([&](AnnotationDocument& document) { document.add(*drawn); });
    }
    // Clears all press state and the model's transient marks so the next press starts fresh.
    m_start.reset();
    m_grabbed.reset();
    m_resizing.reset();
    m_corner.reset();
    m_model.setDraft(std::nullopt);
    m_model.setMoving(std::nullopt);
    update();
    updateCursorAt(v);
}

void AnnotationSurface::dragStep(QPointF v, bool shift) {
    const double s = fitScale();
    if (m_model.isCropping()) {
        if (s > 0) {
            cropInteraction().drag(imagePoint(v));
        }
        update();
        return;
    }
    if (!m_start || m_model.isSaving() || s <= 0) {
        return;
    }
    const QRectF shown = shownRect();
    const QRectF image = m_model.imageRect();
    // q is clamped for moves and drafts; c stays unclamped so handle targets follow the pointer's
    // full displacement before their own clamp.
    const QPointF q = clampedImagePoint(v);
    const QPointF c = imagePoint(v);
    if (m_grabbed && m_resizing) {
        // The new position is the grabbed end plus the pointer displacement since the press. Using
        // the grabbed copy rather than the live mark keeps steps from adding up.
        const QPointF held =
            *m_resizing == ArrowEndpoint::start ? m_grabbed->start : m_grabbed->end;
        const QPointF target = clampInto(shown, held + c - *m_start);
        m_model.setMoving(m_grabbed->movingEndpoint(*m_resizing, shift, shown, target, image));
    } else if (m_grabbed && m_corner) {
        const QPointF target = clampInto(shown, *m_corner + c - *m_start);
        m_model.setMoving(m_grabbed->movingCorner(shift, *m_corner, target, image));
    } else if (m_grabbed) {
        const QPointF offset = q - *m_start;
        // Redactions move in whole blocks inside the grid's extent; other marks move through
        // moved, constrained to the shown rect.
        m_model.setMoving(m_grabbed->tool == AnnotationTool::redact
                              ? movedRedaction(*m_grabbed, offset)
                              : m_grabbed->moved(offset, shown));
    } else {
        // Shift constrains the draft's end point through AnnotationGeometry::constrainedEnd.
        const QPointF end =
            shift ? AnnotationGeometry::constrainedEnd(m_model.tool(), *m_start, q, shown) : q;
        m_model.setDraft(draftMark(*m_start, end));
    }
    update();
}

// Goes through the cases in the same order as mousePressEvent, so the shape shows what a press
// would do.
Qt::CursorShape AnnotationSurface::cursorShape(QPointF v) const {
    if (m_resizing || m_corner) {
        return Qt::CrossCursor;
    }
    if (m_grabbed) {
        return Qt::ClosedHandCursor;
    }
    if (fitScale() <= 0 || m_model.isSaving()) {
        return Qt::ArrowCursor;
    }
    if (m_model.isCropping()) {
        return Qt::CrossCursor;
    }
    const QPointF p = imagePoint(v);
    if (endpointHandle(p) || cornerHandle(p)) {
        return Qt::CrossCursor;
    }
    if (!edges::contains(imageFrame(), v)) {
        return Qt::ArrowCursor;
    }
    if (!markIndex(p)) {
        return m_model.tool() == AnnotationTool::text ? Qt::IBeamCursor : Qt::CrossCursor;
    }
    return Qt::OpenHandCursor;
}

void AnnotationSurface::updateCursor() {
    // Skipped while the window is inactive; otherwise uses the global pointer position mapped into
    // the widget.
    if (!isActiveWindow()) {
        return;
    }
    updateCursorAt(mapFromGlobal(QCursor::pos()));
}

void AnnotationSurface::updateCursorAt(QPointF v) {
    // While a text field is open the cursor is left alone; points outside the widget are ignored.
    if (m_textField || !rect().contains(v.toPoint())) {
        return;
    }
    const Qt::CursorShape shape = cursorShape(v);
    if (cursor().shape() != shape) {
        setCursor(shape);
    }
}

SurfaceTextField* AnnotationSurface::textField() const {
    return m_textField;
}

void AnnotationSurface::beginText(QPointF q) {
    finishText(true);
    const QRectF shown = shownRect();
    const double lineHeight = AnnotationRasterizer::textSize(QString(), textSize()).height();
    // Centres one text line vertically on the press, kept within the shown rect. For example, top
    // 0, bottom 100, line height 20 and q.y 95 give min(80, 85) = 80.
    const QPointF origin(q.x(), std::min(std::max(shown.top(), shown.bottom() - lineHeight),
                                         std::max(shown.top(), q.y() - lineHeight / 2)));
    auto* field = new SurfaceTextField(this);
    // The callbacks capture this directly; the field is a child of this widget, and the destructor
    // clears onFocusLost.
    field->onCommit = [this] {
        finishText(true);
        setFocus(Qt::OtherFocusReason);
    };
    field->onCancel = [this] {
        finishText(false);
        setFocus(Qt::OtherFocusReason);
    };
    field->onFocusLost = [this] {
        if (!m_hidingTextField) {
            finishText(true);
        }
    };
    // Each edit refreshes the draft and widens the field to fit the text.
    connect(field, &QLineEdit::textChanged, this, [this] {
        updateTextDraft();
        layoutTextField();
    });
    m_textField = field;
    m_textOrigin = origin;
    m_model.setEditingText(true);
    field->show();
    layoutTextField();
    // layoutTextField hides the field when the scale is 0, and a hidden field is not given focus.
    if (field->isVisible()) {
        field->setFocus(Qt::OtherFocusReason);
    }
    // Shows an empty text draft at once, with the current colour.
    updateTextDraft();
}

void AnnotationSurface::layoutTextField() {
    if (!m_textField || !m_textOrigin) {
        return;
    }
    SurfaceTextField& field = *m_textField;
    const double s = fitScale();
    if (s <= 0) {
        // Hiding the field moves focus away; m_hidingTextField keeps onFocusLost from committing
        // the text.
        if (field.isVisible()) {
            // Hiding moves the focus away; that is not the end of typing.
            m_hidingTextField = true;
            const bool focused = field.hasFocus();
            if (focused) {
                setFocus(Qt::OtherFocusReason);
            }
            field.hide();
            m_hidingTextField = false;
        }
        return;
    }
    const bool reappears = field.isHidden();
    field.show();
    // A field shown again takes back the focus the surface received when it was hidden.
    if (reappears && hasFocus()) {
        field.setFocus(Qt::OtherFocusReason);
    }
    const double size = textSize();
    field.setFont(AnnotationRasterizer::textFont(s * size));
    const QRectF shown = shownRect();
    const QRectF frame = imageFrame();
    const QPointF origin = *m_textOrigin;
    // Shifts left by 2 points and places the field so its baseline lands on the rasterizer's
    // ascent below the origin; the width adds 24 points of slack to the measured text.
    const double x = frame.left() + (origin.x() - shown.left()) * s - 2;
    const double y = frame.top() + (origin.y() - shown.top()) * s +
                     AnnotationRasterizer::textAscent(size) * s - field.baselineOffset();
    const double w = AnnotationRasterizer::textSize(field.text(), size).width() * s + 24;
    field.setGeometry(qRound(x), qRound(y), qRound(w), field.lineHeight());
}

void AnnotationSurface::updateTextDraft() {
    if (!m_textField || !m_textOrigin) {
        return;
    }
    // Keeps the existing draft's id, so the draft keeps one id across keystrokes.
    const AnnotationID id = m_model.draft() ? m_model.draft()->id : AnnotationID::generate();
    m_model.setDraft(textMark(id, *m_textOrigin, m_textField->text(), m_model.color()));
    m_textField->setCaretColor(AnnotationRasterizer::color(m_model.color()));
    update();
}

void AnnotationSurface::finishText(bool commit) {
    // Nothing happens when no text is being typed.
    if (!m_textField || !m_textOrigin) {
        return;
    }
    // State is cleared before the model is touched: setDraft and editDocument emit signals that
    // reach refresh, which must see no open field or it would rebuild the draft. The QPointer
    // covers the field being deleted meanwhile.
    const QPointer<SurfaceTextField> field = m_textField;
    const QString text = field->text();
    const QPointF origin = *m_textOrigin;
    // The committed mark reuses the draft's id, so it keeps the id it had while being typed.
    const AnnotationID id = m_model.draft() ? m_model.draft()->id : AnnotationID::generate();
    m_textField.clear();
    m_textOrigin.reset();
    m_model.setEditingText(false);
    m_model.setDraft(std::nullopt);
    if (commit) {
        const AnnotationMark mark = textMark(id, origin, text, m_model.color());
        m_model.editDocument([&](AnnotationDocument& document) { document.add(mark); });
    }
    if (field) {
        // Cleared before hiding, so the focus loss caused by hide does not call back in here.
        field->onFocusLost = nullptr;
        if (field->hasFocus()) {
            setFocus(Qt::OtherFocusReason);
        }
        field->hide();
        // deleteLater because this may run inside the field's own onCommit or onCancel callback.
        field->deleteLater();
    }
    update();
}

} // namespace vimble
