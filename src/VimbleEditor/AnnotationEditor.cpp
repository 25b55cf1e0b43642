/*
 * Opens one annotation editor window per capture and saves the annotated result back through the
 * capture file store. The picture is decoded on a thread pool first. A static registry of live
 * editors and a static set of captures still decoding stop a capture from being opened twice.
 * Callbacks reach the editor through a guarded pointer. A save renders and crops on the pool,
 * replaces the file, calls onSave and closes the window; closing tears the editor down once.
 */
#include "VimbleEditor/AnnotationEditor.h"

#include "CaptureInfrastructure/AnnotationPixelation.h"
#include "CaptureInfrastructure/AnnotationRasterizer.h"
#include "CaptureInfrastructure/CaptureFileStore.h"
#include "CaptureInfrastructure/ImageExporter.h"
#include "Platform/Async/ThreadPool.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleEditor/AnnotationEditorView.h"
#include "VimbleEditor/AnnotationKeyCommands.h"
#include "VimbleEditor/AnnotationSurface.h"
#include "VimbleEditor/AnnotationWindow.h"
#include "VimbleEditor/SurfaceTextField.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace vimble {
namespace {

// Live editors keyed by capture identifier. An entry is added after a decode succeeds and removed
// by tearDown or the destructor.
QHash<QUuid, AnnotationEditor*>& registry() {
    static QHash<QUuid, AnnotationEditor*> editors;
    return editors;
}

void bringForward(AnnotationWindow& window) {
    // A minimised window is brought back too: raising alone would leave it in the task bar.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

QRect visibleFrameUnderPointer() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // Falls back to the primary screen, and if there is no screen at all, to a fixed 1440 by 900
    // frame.
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
}

// Captures whose picture is being decoded for a window.
QSet<QUuid>& opening() {
    static QSet<QUuid> ids;
    return ids;
}

} // namespace

void AnnotationEditor::open(const CaptureArtifact& artifact,
                            std::shared_ptr<CaptureFileStore> store,
                            std::shared_ptr<const FileAccessLease> access, OnSave onSave,
                            UserDefaults& defaults) {
    // An editor that is already open is only raised.
    if (AnnotationEditor* existing = editorFor(artifact.id())) {
        bringForward(*existing->m_window);
        return;
    }
    if (isOpening(artifact.id())) {
        // Its window shows as soon as the picture is ready.
        return;
    }
    const std::optional<ImageFormat> format = artifact.contentType().imageFormat();
    if (!format) {
        QApplication::beep();
        return;
    }
    // A large capture takes seconds to decode: the pool does it, while hot keys, the recording
    // controls and a second launch go on being served.
    opening().insert(artifact.id().rawValue);
    // The opening mark is set before the task starts, so a repeated open during decoding stops at
    // isOpening. defaults is captured by reference and must still exist when decoding ends.
    auto load = [artifact, store = std::move(store), access = std::move(access),
                 onSave = std::move(onSave), &defaults, format = *format]() -> QCoro::Task<> {
        auto decode = [url = artifact.url(), format] {
            return ImageExporter::loadImage(url, format);
        };
        auto loaded = co_await runInPool(std::move(decode));
        // The mark is cleared whether or not decoding succeeded, so a capture that failed can be
        // opened again.
        opening().remove(artifact.id().rawValue);
        if (!loaded) {
            QApplication::beep();
            co_return;
        }
        auto* editor = new AnnotationEditor(artifact, std::move(loaded).value(), store, access,
                                            onSave, defaults);
        registry().insert(artifact.id().rawValue, editor);
        bringForward(*editor->m_window);
    };
    startTask(std::move(load));
}

bool AnnotationEditor::isOpening(const ArtifactID& id) {
    return opening().contains(id.rawValue);
}

AnnotationEditor* AnnotationEditor::editorFor(const ArtifactID& id) {
    return registry().value(id.rawValue, nullptr);
}

QCoro::Task<> AnnotationEditor::finishRunningSaves() {
    // A save may start while another is awaited: look again after each until none runs.
    for (;;) {
        // Each pass reads the registry again, because it may change while a save is being awaited.
        std::optional<TaskHandle<>> running;
        for (AnnotationEditor* editor : std::as_const(registry())) {
            if (!editor->m_saving.isFinished()) {
                running = editor->m_saving;
                break;
            }
        }
        if (!running) {
            co_return;
        }
        co_await running->finished();
    }
}

// Fits the image's point size into 85% of the frame less 48 and 104 points, never enlarging it,
// then rounds up to a multiple of 4. Example: 2880×1800 pixels at scale 2 on a 1440×900 frame
// gives f = min(1176/1440, 661/900, 1) ≈ 0.734. That yields width ceil(1105.6/4)·4 = 1108 and
// height ceil(765/4)·4 = 768, if the minimums are smaller.
QSize AnnotationEditor::initialSize(QSize imagePixels, double pixelScale, const QRect& visible,
                                    int minimumHeight) {
    // A non-finite scale, or one below 1, counts as 1, and each side counts as at least 1 point,
    // so the divisions stay finite.
    const double s = std::isfinite(pixelScale) ? std::max(pixelScale, 1.0) : 1.0;
    const double w = std::max(imagePixels.width() / s, 1.0);
    const double h = std::max(imagePixels.height() / s, 1.0);
    const double f =
        std::min({(visible.width() * 0.85 - 48) / w, (visible.height() * 0.85 - 104) / h, 1.0});
    // The frame caps the size last, so on a small screen the result can fall below the minimum.
    const int width =
        std::min(std::max(int(std::ceil((w * f + 48) / 4)) * 4, minimumContentSize.width()),
                 visible.width());
    const int height =
        std::min(std::max(int(std::ceil((h * f + 104) / 4)) * 4, minimumHeight), visible.height());
    return {width, height};
}

AnnotationEditor::AnnotationEditor(const CaptureArtifact& artifact, QImage image,
                                   std::shared_ptr<CaptureFileStore> store,
                                   std::shared_ptr<const FileAccessLease> access, OnSave onSave,
                                   UserDefaults& defaults)
    : m_model(std::make_unique<AnnotationEditorModel>(std::move(image), artifact, defaults))
    , m_store(std::move(store))
    , m_access(std::move(access))
    , m_onSave(std::move(onSave)) {
    // The callbacks hold a QPointer, so one that fires after the editor is deleted does nothing.
    const QPointer<AnnotationEditor> self(this);
    auto* view = new AnnotationEditorView(
        *m_model,
        [self] {
            if (self) {
                self->save();
            }
        },
        [self] {
            if (self) {
                self->close();
            }
        });
    m_window = std::make_unique<AnnotationWindow>(view);
    m_window->setWindowTitle(artifact.fileName());
    m_model->save = [self] {
        if (self) {
            self->save();
        }
    };
    m_model->cancel = [self] {
        if (self) {
            self->close();
        }
    };
    m_window->setPerformCommand(
        keyCommands(m_model.get(), [surface = QPointer<AnnotationSurface>(view->surface())] {
            return surface && surface->textField() != nullptr && surface->textField()->hasFocus();
        }));
    // The window may close only while no save runs; once the editor is gone, the window no longer
    // blocks closing.
    m_window->shouldClose = [self] { return !self || !self->isSaving(); };
    connect(m_window.get(), &AnnotationWindow::closed, this, &AnnotationEditor::tearDown);
    place();
}

AnnotationEditor::~AnnotationEditor() {
    registry().remove(m_model->artifact().id().rawValue);
}

void AnnotationEditor::place() {
    // The minimum height is the content minimum plus the toolbar's height.
    const int minimumHeight =
        minimumContentSize.height() + m_window->toolBar()->sizeHint().height();
    m_window->setMinimumSize(minimumContentSize.width(), minimumHeight);
    const QRect visible = visibleFrameUnderPointer();
    const QSize size = initialSize(m_model->image().size(), m_model->artifact().pixelScale(),
                                   visible, minimumHeight);
    m_window->resize(size);
    m_window->move(visible.center() - QPoint(size.width() / 2, size.height() / 2));
}

bool AnnotationEditor::isSaving() const {
    return m_model->isSaving();
}

void AnnotationEditor::close() {
    m_window->close();
}

void AnnotationEditor::save() {
    AnnotationEditorModel& model = *m_model;
    model.finishText(true);
    if (model.isSaving()) {
        return;
    }
    // An open crop is applied first; if the model is still cropping afterwards, the save stops.
    if (model.isCropping()) {
        model.applyCrop();
        if (model.isCropping()) {
            return;
        }
    }
    const AnnotationDocument& document = model.document();
    // With no marks and no crop there is nothing to write, so the window just closes.
    if (document.marks().isEmpty() && !document.cropRect()) {
        close();
        return;
    }
    // Saving is set before the task starts, so a second save returns early and shouldClose refuses
    // to close meanwhile.
    model.setSaving(true);
    // The image, marks, scale (at least 1) and crop are captured by value now, so later edits
    // don't reach this save.
    auto run = [this, image = model.image(), marks = document.marks(),
                scale = std::max(model.artifact().pixelScale(), 1.0),
                crop = document.cropRect()]() -> QCoro::Task<> {
        co_await runSave(image, marks, scale, crop);
    };
    m_saving = startTask(std::move(run));
}

QCoro::Task<> AnnotationEditor::runSave(QImage image, QList<AnnotationMark> marks, double scale,
                                        std::optional<QRectF> crop) {
    auto render = [image, marks, scale, crop,
                   cache = m_model->pixelationCache()]() -> std::optional<QImage> {
        auto rendered = AnnotationRasterizer::render(image, marks, scale, *cache);
        if (!rendered) {
            return std::nullopt;
        }
        QImage result = std::move(rendered).value();
        if (crop) {
            result = result.copy(crop->toAlignedRect());
        }
        // A null result from either the renderer or the crop counts as a failure.
        if (result.isNull()) {
            return std::nullopt;
        }
        return result;
    };
    const std::optional<QImage> rendered = co_await runInPool(std::move(render));
    std::optional<CaptureArtifact> saved;
    if (rendered) {
        const std::shared_ptr<CaptureFileStore> store = m_store;
        auto replaced = co_await store->replaceImage(*rendered, m_model->artifact(), !crop);
        if (replaced) {
            saved = std::move(replaced).value();
        }
    }
    // On any failure the error shows, saving clears so the user can retry or close, and the window
    // stays open.
    if (!saved) {
        m_model->setErrorMessage(
            tr("Could not save the annotations. The original file is unchanged."));
        m_model->setSaving(false);
        co_return;
    }
    if (m_onSave) {
        m_onSave(*saved, *rendered);
    }
    // Saving is cleared before close, otherwise shouldClose would refuse it.
    m_model->setSaving(false);
    close();
}

void AnnotationEditor::tearDown() {
    // The guard makes a second closed signal do nothing.
    if (m_tornDown) {
        return;
    }
    m_tornDown = true;
    registry().remove(m_model->artifact().id().rawValue);
    m_model->setClosed(true);
    m_model->setPreparedRedactions(nullptr);
    m_model->pixelationCache()->purge();
    // Deferred deletion lets the closed signal's handler return before the editor is destroyed.
    deleteLater();
}

} // namespace vimble
