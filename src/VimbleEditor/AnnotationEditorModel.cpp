/*
 * Implements the editor model's setters and the commands built from them. Each observed field is
 * written through its ObservableValue's set() along with the signal that reports it; the crop
 * draft is instead a plain optional, compared field by field by sameRect before its signal is
 * raised. Document edits copy the current document, run one of its own operations on the copy and
 * store the result through setDocument. Undo, delete and the crop commands then clear selection,
 * moving and draft, so no pending mark is left pointing at the older document.
 */
#include "VimbleEditor/AnnotationEditorModel.h"

#include "Platform/Storage/UserDefaults.h"
#include "VimbleCore/CropGeometry.h"

namespace vimble {
namespace {

// Two empty optionals are equal and one empty against one set differ. Two set rectangles compare
// each coordinate with exact ==, so (0,0,100,50) and (0,0,100.0000001,50) differ, which QRectF's
// fuzzy operator== would not report.
bool sameRect(const std::optional<QRectF>& a, const std::optional<QRectF>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->x() == b->x() && a->y() == b->y() && a->width() == b->width() &&
           a->height() == b->height();
}

} // namespace

AnnotationEditorModel::AnnotationEditorModel(QImage image, CaptureArtifact artifact,
                                             UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_image(std::move(image))
    , m_artifact(std::move(artifact))
    , m_defaults(defaults)
    , m_arrowHead(defaults.string(arrowHeadKey) == QLatin1String("end") ? ArrowHead::end
                                                                        : ArrowHead::start) {}

AnnotationEditorModel::~AnnotationEditorModel() = default;

QRectF AnnotationEditorModel::imageRect() const {
    return {0, 0, static_cast<double>(m_image.width()), static_cast<double>(m_image.height())};
}

QRectF AnnotationEditorModel::shownRect() const {
    return document().cropRect().value_or(imageRect());
}

void AnnotationEditorModel::setDocument(AnnotationDocument document) {
    m_document.set(std::move(document), this, &AnnotationEditorModel::documentChanged);
}

void AnnotationEditorModel::editDocument(
    const std::function<void(AnnotationDocument&)>& operation) {
    // The operation changes a copy; the stored document is replaced only after the operation
    // returns.
    AnnotationDocument changed = m_document.get();
    operation(changed);
    setDocument(std::move(changed));
}

void AnnotationEditorModel::setTool(AnnotationTool tool) {
    m_tool.set(tool, this, &AnnotationEditorModel::toolChanged);
    // Runs after every tool write, even an unchanged one, so choosing any tool drops the
    // selection.
    setSelection(std::nullopt);
}

void AnnotationEditorModel::setColor(AnnotationColor color) {
    m_color.set(color, this, &AnnotationEditorModel::colorChanged);
}

void AnnotationEditorModel::setArrowHead(ArrowHead head) {
    m_arrowHead.set(head, this, &AnnotationEditorModel::arrowHeadChanged);
    // Written on every call, even when the head did not change, as rawValue(head) under
    // arrowHeadKey.
    m_defaults.setString(arrowHeadKey, rawValue(head));
}

void AnnotationEditorModel::setSelection(std::optional<AnnotationID> selection) {
    m_selection.set(std::move(selection), this, &AnnotationEditorModel::selectionChanged);
}

void AnnotationEditorModel::setDraft(std::optional<AnnotationMark> draft) {
    m_draft.set(std::move(draft), this, &AnnotationEditorModel::draftChanged);
}

void AnnotationEditorModel::setMoving(std::optional<AnnotationMark> moving) {
    m_moving.set(std::move(moving), this, &AnnotationEditorModel::movingChanged);
}

void AnnotationEditorModel::setEditingText(bool editing) {
    m_isEditingText.set(editing, this, &AnnotationEditorModel::isEditingTextChanged);
}

void AnnotationEditorModel::setSaving(bool saving) {
    m_isSaving.set(saving, this, &AnnotationEditorModel::isSavingChanged);
}

void AnnotationEditorModel::setCropping(bool cropping) {
    m_isCropping.set(cropping, this, &AnnotationEditorModel::isCroppingChanged);
}

void AnnotationEditorModel::setCropDraft(std::optional<QRectF> draft) {
    // An unchanged draft, such as a drag update that did not move, raises no cropDraftChanged.
    if (sameRect(m_cropDraft, draft)) {
        return;
    }
    m_cropDraft = draft;
    emit cropDraftChanged();
}

void AnnotationEditorModel::setPreparedRedactions(PixelationLayerPtr layer) {
    m_preparedRedactions.set(std::move(layer), this,
                             &AnnotationEditorModel::preparedRedactionsChanged);
}

void AnnotationEditorModel::setErrorMessage(std::optional<QString> message) {
    m_errorMessage.set(std::move(message), this, &AnnotationEditorModel::errorMessageChanged);
}

QList<AnnotationMark> AnnotationEditorModel::displayedMarks() const {
    QList<AnnotationMark> marks = document().marks();
    if (const auto& changed = moving()) {
        for (AnnotationMark& mark : marks) {
            // Every document mark sharing the moving mark's id is replaced, not only the first.
            if (mark.id == changed->id) {
                mark = *changed;
            }
        }
    }
    if (const auto& drawn = draft()) {
        // Appended last so the mark being drawn lies on top of all others.
        marks.append(*drawn);
    }
    return marks;
}

void AnnotationEditorModel::undo() {
    // Crop mode is checked before text entry, so Undo while cropping only leaves crop mode and
    // leaves the document alone.
    if (isCropping()) {
        cancelCrop();
        return;
    }
    if (isEditingText()) {
        finishText(false);
        return;
    }
    editDocument([](AnnotationDocument& document) { document.undo(); });
    // The selected, moving or drafted mark may no longer exist after the undo, so all three are
    // cleared.
    setSelection(std::nullopt);
    setMoving(std::nullopt);
    setDraft(std::nullopt);
}

void AnnotationEditorModel::deleteSelection() {
    // Copied first: the lambda below reads it by reference after the edit has already begun.
    const std::optional<AnnotationID> selected = selection();
    if (!selected) {
        return;
    }
    editDocument([&](AnnotationDocument& document) { document.remove(*selected); });
    setSelection(std::nullopt);
    setMoving(std::nullopt);
}

void AnnotationEditorModel::beginCrop() {
    // A second beginCrop or one during a save does nothing, keeping the current draft.
    if (isSaving() || isCropping()) {
        return;
    }
    // Typed text is committed before crop mode starts so it is not lost with the cleared state.
    finishText(true);
    setSelection(std::nullopt);
    setDraft(std::nullopt);
    setMoving(std::nullopt);
    // The draft starts at the applied crop, or the whole image; for a 1280×720 capture with no
    // crop that is (0,0,1280,720).
    setCropDraft(document().cropRect().value_or(imageRect()));
    setCropping(true);
}

void AnnotationEditorModel::applyCrop() {
    if (!isCropping() || !cropDraft()) {
        return;
    }
    // The draft is cut to the crop now applied, not to the whole image, so a new crop can only
    // narrow the shown area.
    const QRectF bounds = document().cropRect().value_or(imageRect());
    const std::optional<QRectF> crop = CropGeometry::normalized(*cropDraft(), bounds);
    if (!crop) {
        // An unusable draft returns here with crop mode and draft both kept.
        return;
    }
    const QRectF whole = imageRect();
    editDocument([&](AnnotationDocument& document) { document.setCrop(crop, whole); });
    // Clears the draft and leaves crop mode after the crop is stored.
    cancelCrop();
    setSelection(std::nullopt);
    setDraft(std::nullopt);
    setMoving(std::nullopt);
}

void AnnotationEditorModel::cancelCrop() {
    setCropDraft(std::nullopt);
    setCropping(false);
}

} // namespace vimble
