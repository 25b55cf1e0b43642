/*
 * Turns presses on a card's thumbnail into focus, an open, or a platform drag of a prepared copy.
 * A press records its position, and moving past threshold starts one asynchronous preparation on
 * m_executor. beginDragIfReady hands the file to m_beginSession once both the distance and the
 * file are there, whichever comes last. reset() abandons a press by renewing m_generation,
 * cancelling the task and discarding an unused copy, and m_isDragging shuts out presses and moves
 * while the session's nested loop runs.
 */
#include "VimbleShelf/NativeArtifactDrag.h"

#include "CaptureInfrastructure/DragTransfer.h"

#include <QDrag>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>

namespace vimble {

NativeArtifactDragView::NativeArtifactDragView(QWidget* parent, Executor& executor)
    : QWidget(parent)
    , m_executor(executor)
    , m_beginSession(&NativeArtifactDragView::platformDrag) {
    setFocusPolicy(Qt::NoFocus);
}

NativeArtifactDragView::~NativeArtifactDragView() {
    reset();
}

void NativeArtifactDragView::apply(const NativeArtifactDrag& description) {
    // Apply runs on every hover or focus change of the card, so the same capture keeps its press
    // and preparation.
    if (!m_artifact || *m_artifact != description.artifact) {
        reset();
    }
    m_artifact = description.artifact;
    m_image = description.image;
    m_prepare = description.prepare;
    m_onOpen = description.onOpen;
    m_onError = description.onError;
    m_onPress = description.onPress;
    m_controlsVisible = description.controlsVisible;
}

void NativeArtifactDragView::reset() {
    // A preparation already running compares its captured generation with this one, so it drops
    // its result even if cancel does not stop it at once.
    m_generation = QUuid::createUuid();
    m_preparation.cancel();
    m_preparation = {};
    m_pressedAt.reset();
    m_lastDragAt.reset();
    // Only the unused copy goes; m_activeLease is untouched, so a drag under way keeps its file.
    if (m_preparedFile) {
        m_preparedFile->discard();
        m_preparedFile.reset();
    }
}

void NativeArtifactDragView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press(false, event->position());
}

void NativeArtifactDragView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    press(true, event->position());
}

void NativeArtifactDragView::press(bool secondClick, QPointF position) {
    if (m_isDragging) {
        return;
    }
    // m_onPress runs outside code that may delete this view; the guard turns that into a return.
    const QPointer<NativeArtifactDragView> guard(this);
    if (m_onPress) {
        m_onPress();
    }
    if (!guard) {
        return;
    }
    reset();
    if (secondClick) {
        // The second click of a double-click never starts a drag.
        if (m_onOpen) {
            m_onOpen();
        }
        return;
    }
    if (m_prepare) {
        m_pressedAt = position;
    }
}

void NativeArtifactDragView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressedAt || m_isDragging) {
        return;
    }
    m_lastDragAt = event->position();
    // Press at (10,10), move to (13,12): about 3.6, nothing happens; move to (13,13): about 4.24,
    // and preparation starts. It starts only once, since startPreparation returns while one runs
    // or a file waits.
    if (QLineF(*m_pressedAt, *m_lastDragAt).length() >= threshold) {
        startPreparation();
    }
    // Runs on every move, so a file already prepared starts the drag as soon as the distance is
    // reached.
    beginDragIfReady();
}

void NativeArtifactDragView::mouseReleaseEvent(QMouseEvent*) {
    reset();
}

void NativeArtifactDragView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    reset();
}

void NativeArtifactDragView::startPreparation() {
    if (m_preparation.valid() || m_preparedFile || !m_prepare) {
        return;
    }
    const QUuid generation = m_generation;
    auto run = [guard = QPointer<NativeArtifactDragView>(this), prepare = m_prepare,
                generation](CancellationToken token) -> QCoro::Task<> {
        std::shared_ptr<ArtifactDragFile> file;
        bool cancelled = false;
        try {
            file = co_await prepare(token);
        } catch (const CancellationError&) {
            cancelled = true;
        } catch (...) {
            // Any other failure counts as no file.
        }
        // Stale when the press this preparation served was released, replaced or reset, or the
        // view is gone.
        const bool current = !token.isCancelled() && guard && guard->m_generation == generation &&
                             guard->m_pressedAt.has_value();
        if (file) {
            if (current) {
                guard->m_preparedFile = std::move(file);
                guard->beginDragIfReady();
            } else {
                // Nobody will drag it: the copy goes at once.
                file->discard();
            }
            co_return;
        }
        // Cancelled or stale failures stay silent; only the current press's failure is reset and
        // reported.
        if (cancelled || !current) {
            co_return;
        }
        guard->reset();
        if (guard->m_onError) {
            guard->m_onError();
        }
    };
    m_preparation = startTask(std::move(run), m_executor);
}

void NativeArtifactDragView::beginDragIfReady() {
    if (m_isDragging || !isVisible() || !m_pressedAt || !m_lastDragAt || !m_preparedFile) {
        return;
    }
    // The latest move may have come back inside the threshold while the file was prepared.
    if (QLineF(*m_pressedAt, *m_lastDragAt).length() < threshold) {
        return;
    }
    // The file moves to the lease, so a reset during the drag, from release or hide, cannot
    // discard it.
    m_activeLease = std::move(m_preparedFile);
    m_isDragging = true;
    m_pressedAt.reset();
    m_lastDragAt.reset();
    const QUrl url = m_activeLease->url();
    const QPointer<NativeArtifactDragView> guard(this);
    emit dragStarted();
    // Returns when the drag is over, whatever became of it; the copy stays for 600 seconds after
    // the lease is released, so the receiving application can still read it.
    m_beginSession(*this, url, m_image);
    // The view may be deleted during the nested loop; then nothing of it is touched.
    if (!guard) {
        return;
    }
    reset();
    m_activeLease.reset();
    m_isDragging = false;
    emit dragEnded();
}

bool NativeArtifactDragView::platformDrag(NativeArtifactDragView& view, const QUrl& file,
                                          const QImage& image) {
    const QPointer<QDrag> drag = new QDrag(&view);
    auto* mime = new QMimeData;
    mime->setUrls({file});
    drag->setMimeData(mime);
    if (!image.isNull()) {
        // Scaled to the view's physical pixels: a 1920×1080 image on a 168×104 view at ratio 2
        // becomes 336×189, with its hot spot at (168,94), so the pointer holds it at its middle.
        const QPixmap picture = QPixmap::fromImage(image.scaled(
            view.size() * view.devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        drag->setPixmap(picture);
        drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    // The receiver may ask for the URL after exec has returned: Qt keeps the drag until then and
    // deletes it itself, so it must not go with this view.
    if (drag) {
        drag->setParent(nullptr);
    }
    return true;
}

} // namespace vimble
