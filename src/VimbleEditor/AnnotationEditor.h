#pragma once

#include "Platform/Async/TaskHandle.h"
#include "VimbleCore/AnnotationMark.h"
#include "VimbleCore/CaptureArtifact.h"
#include "VimbleCore/FileAccessLease.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vimble {

class AnnotationEditorModel;
class AnnotationWindow;
class CaptureFileStore;
class UserDefaults;

// The controller of one editor window, and the editor's entry point: at most one window per
// capture, kept in a registry by the capture's id. Saving renders and crops off the main thread,
// then has the store replace the file, so the file is either the annotated image or unchanged.
class AnnotationEditor : public QObject {
    Q_OBJECT
public:
    // Called once after a successful save with the replaced capture and the saved image.
    using OnSave = std::function<void(const CaptureArtifact& saved, const QImage& image)>;

    static constexpr QSize minimumContentSize{960, 420};

    // Raises the capture's open window; otherwise decodes a readable still image in the pool and
    // then opens its window (a movie, or a file that is gone, not a regular file or not an image,
    // only beeps). Annotate again while the picture decodes changes nothing. The defaults keep
    // the arrow direction and must outlive the window.
    static void open(const CaptureArtifact& artifact, std::shared_ptr<CaptureFileStore> store,
                     std::shared_ptr<const FileAccessLease> access, OnSave onSave,
                     UserDefaults& defaults);
    // The open editor of a capture, if any.
    [[nodiscard]] static AnnotationEditor* editorFor(const ArtifactID& id);
    // Whether the capture's picture is being decoded for a window.
    [[nodiscard]] static bool isOpening(const ArtifactID& id);
    // Waits until no editor is saving, saves started meanwhile included (for quitting: a save is
    // one render, one encode and one rename, and its marks would be lost if the process ended
    // first).
    [[nodiscard]] static QCoro::Task<> finishRunningSaves();

    // The window's first size: the image at a fit factor plus room for the bars, in multiples of
    // 4, at least 960 × the minimum frame height, at most the visible frame.
    [[nodiscard]] static QSize initialSize(QSize imagePixels, double pixelScale,
                                           const QRect& visible, int minimumHeight);

    ~AnnotationEditor() override;

    void save();
    // Closes the window unless a save runs.
    void close();

    [[nodiscard]] AnnotationEditorModel& model() const { return *m_model; }
    [[nodiscard]] AnnotationWindow& window() const { return *m_window; }
    [[nodiscard]] bool isSaving() const;

private:
    AnnotationEditor(const CaptureArtifact& artifact, QImage image,
                     std::shared_ptr<CaptureFileStore> store,
                     std::shared_ptr<const FileAccessLease> access, OnSave onSave,
                     UserDefaults& defaults);
    void place();
    void tearDown();
    QCoro::Task<> runSave(QImage image, QList<AnnotationMark> marks, double scale,
                          std::optional<QRectF> crop);

    std::unique_ptr<AnnotationEditorModel> m_model;
    std::unique_ptr<AnnotationWindow> m_window;
    std::shared_ptr<CaptureFileStore> m_store;
    std::shared_ptr<const FileAccessLease> m_access;
    OnSave m_onSave;
    TaskHandle<> m_saving;
    bool m_tornDown = false;
};

} // namespace vimble
