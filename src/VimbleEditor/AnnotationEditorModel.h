#pragma once

#include "CaptureInfrastructure/AnnotationPixelation.h"
#include "Platform/Async/ObservableValue.h"
#include "Platform/Storage/StoredKeys.h"
#include "VimbleCore/AnnotationDocument.h"
#include "VimbleCore/CaptureArtifact.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vimble {

class UserDefaults;

// Everything one editor window shows and edits for one capture: the document, the tool, colour
// and arrow head for new marks, the selection, the mark being drawn or moved, crop mode with its
// draft, and the prepared pixelation layer. Geometry is in pixels of `image`, y down.
//
// Every observed field has a getter, a setter and a change signal; a setter signals only when the
// value really changed (documents, marks and rectangles compared exactly). Two setters act on
// every write: setTool() always drops the selection, and setArrowHead() always stores the head
// under "editor.arrowHead" in the defaults. The document changes only through its own
// operations, via editDocument(). Main thread only.
class AnnotationEditorModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString arrowHeadKey = storedKeys::editorArrowHead.key();

    // The defaults must outlive the model. Reads the remembered arrow head; writes nothing.
    AnnotationEditorModel(QImage image, CaptureArtifact artifact, UserDefaults& defaults,
                          QObject* parent = nullptr);
    ~AnnotationEditorModel() override;

    [[nodiscard]] const QImage& image() const { return m_image; }
    [[nodiscard]] const CaptureArtifact& artifact() const { return m_artifact; }
    // (0, 0, image width, image height).
    [[nodiscard]] QRectF imageRect() const;
    // What the surface shows: the applied crop, or the whole image (also in crop mode).
    [[nodiscard]] QRectF shownRect() const;

    [[nodiscard]] const AnnotationDocument& document() const { return m_document.get(); }
    [[nodiscard]] AnnotationTool tool() const { return m_tool.get(); }
    [[nodiscard]] AnnotationColor color() const { return m_color.get(); }
    [[nodiscard]] ArrowHead arrowHead() const { return m_arrowHead.get(); }
    [[nodiscard]] const std::optional<AnnotationID>& selection() const { return m_selection.get(); }
    // The mark being drawn; not in the document yet.
    [[nodiscard]] const std::optional<AnnotationMark>& draft() const { return m_draft.get(); }
    // The changed copy of a document mark while it is moved or resized.
    [[nodiscard]] const std::optional<AnnotationMark>& moving() const { return m_moving.get(); }
    [[nodiscard]] bool isEditingText() const { return m_isEditingText.get(); }
    [[nodiscard]] bool isSaving() const { return m_isSaving.get(); }
    // Set once by the editor window when it closes; not observed.
    [[nodiscard]] bool isClosed() const { return m_isClosed; }
    [[nodiscard]] bool isCropping() const { return m_isCropping.get(); }
    [[nodiscard]] const std::optional<QRectF>& cropDraft() const { return m_cropDraft; }
    [[nodiscard]] const PixelationLayerPtr& preparedRedactions() const {
        return m_preparedRedactions.get();
    }
    // Where this image's pixelation layers are made and kept for the drawing and the save; the
    // background preparation holds it too, so it outlives a model closed meanwhile.
    [[nodiscard]] const std::shared_ptr<PixelationCache>& pixelationCache() const {
        return m_pixelationCache;
    }
    [[nodiscard]] const std::optional<QString>& errorMessage() const {
        return m_errorMessage.get();
    }

    void setDocument(AnnotationDocument document);
    // Applies one of the document's operations to a copy and stores it (signals on change).
    void editDocument(const std::function<void(AnnotationDocument&)>& operation);
    void setTool(AnnotationTool tool);
    void setColor(AnnotationColor color);
    void setArrowHead(ArrowHead head);
    void setSelection(std::optional<AnnotationID> selection);
    void setDraft(std::optional<AnnotationMark> draft);
    void setMoving(std::optional<AnnotationMark> moving);
    void setEditingText(bool editing);
    void setSaving(bool saving);
    void setClosed(bool closed) { m_isClosed = closed; }
    void setCropping(bool cropping);
    void setCropDraft(std::optional<QRectF> draft);
    void setPreparedRedactions(PixelationLayerPtr layer);
    void setErrorMessage(std::optional<QString> message);

    // Installed by the drawing surface: ends in-place text entry, committing (true) or dropping
    // the typed text. Must be harmless when no text is being typed.
    std::function<void(bool commit)> finishText = [](bool) {};
    // Installed by the editor window.
    std::function<void()> save = [] {};
    std::function<void()> cancel = [] {};

    // The document's marks with `moving` in place of its stored mark, then `draft` on top.
    [[nodiscard]] QList<AnnotationMark> displayedMarks() const;

    // In crop mode: leaves it. While typing: drops the text. Otherwise undoes the document's last
    // change and clears selection, moving and draft.
    void undo();
    void deleteSelection();
    // Commits typed text and starts a crop draft at the current crop (or the whole image).
    void beginCrop();
    // Cuts the draft to the current crop; an unusable draft keeps crop mode on.
    void applyCrop();
    void cancelCrop();

signals:
    void documentChanged();
    void toolChanged();
    void colorChanged();
    void arrowHeadChanged();
    void selectionChanged();
    void draftChanged();
    void movingChanged();
    void isEditingTextChanged();
    void isSavingChanged();
    void isCroppingChanged();
    void cropDraftChanged();
    void preparedRedactionsChanged();
    void errorMessageChanged();

private:
    QImage m_image;
    CaptureArtifact m_artifact;
    UserDefaults& m_defaults;
    ObservableValue<AnnotationDocument> m_document;
    ObservableValue<AnnotationTool> m_tool{AnnotationTool::arrow};
    ObservableValue<AnnotationColor> m_color{AnnotationColor::pink};
    ObservableValue<ArrowHead> m_arrowHead{ArrowHead::start};
    ObservableValue<std::optional<AnnotationID>> m_selection;
    ObservableValue<std::optional<AnnotationMark>> m_draft;
    ObservableValue<std::optional<AnnotationMark>> m_moving;
    ObservableValue<bool> m_isEditingText{false};
    ObservableValue<bool> m_isSaving{false};
    bool m_isClosed = false;
    ObservableValue<bool> m_isCropping{false};
    // Compared exactly: QRectF's own == is fuzzy.
    std::optional<QRectF> m_cropDraft;
    ObservableValue<PixelationLayerPtr> m_preparedRedactions;
    std::shared_ptr<PixelationCache> m_pixelationCache = std::make_shared<PixelationCache>();
    ObservableValue<std::optional<QString>> m_errorMessage;
};

} // namespace vimble
