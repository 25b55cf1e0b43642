#pragma once

#include "Platform/Async/Cancellation.h"
#include "Platform/Async/Executor.h"
#include "Platform/Async/TaskHandle.h"
#include "VimbleCore/CaptureArtifact.h"

#include <QImage>
#include <QPointF>
#include <QUuid>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vimble {

class ArtifactDragFile;

// Makes the file a drag hands out; null when it cannot be had. Throws CancellationError when the
// token is cancelled.
using DragPreparation =
    std::function<QCoro::Task<std::shared_ptr<ArtifactDragFile>>(CancellationToken token)>;

// What a card gives its drag surface.
struct NativeArtifactDrag {
    CaptureArtifact artifact;
    QImage image;
    bool controlsVisible = false;
    DragPreparation prepare;
    std::function<void()> onPress;
    std::function<void()> onOpen;
    std::function<void()> onError;
};

// The surface over a card's thumbnail: a press focuses the card, a double-click opens the
// capture, and a drag of at least 4 pixels hands another application a copy of the file. The copy
// is prepared once per press, only after the pointer has moved that far; a preparation that ends
// after its press was abandoned is recognised by the press's generation and thrown away.
class NativeArtifactDragView : public QWidget {
    Q_OBJECT
public:
    static constexpr double threshold = 4.0;

    // Runs the platform's drag of the file and returns when it has ended (QDrag::exec runs a
    // nested event loop); false when no drag could begin.
    using BeginSession =
        std::function<bool(NativeArtifactDragView& view, const QUrl& file, const QImage& image)>;

    explicit NativeArtifactDragView(QWidget* parent = nullptr, Executor& executor = mainExecutor());
    ~NativeArtifactDragView() override;

    // The card's update: a different capture abandons the press first.
    void apply(const NativeArtifactDrag& description);
    void setBeginSession(BeginSession beginSession) { m_beginSession = std::move(beginSession); }

    // Abandons the press: a running preparation is cancelled, a prepared copy discarded. A running
    // drag goes on.
    void reset();

    [[nodiscard]] bool isDragging() const { return m_isDragging; }
    [[nodiscard]] bool isPressTracked() const { return m_pressedAt.has_value(); }
    [[nodiscard]] bool isPreparing() const {
        return m_preparation.valid() && !m_preparation.isFinished();
    }
    [[nodiscard]] bool hasPreparedFile() const { return m_preparedFile != nullptr; }
    [[nodiscard]] const std::optional<CaptureArtifact>& artifact() const { return m_artifact; }

    // QDrag with the file's URL, copy only.
    [[nodiscard]] static bool platformDrag(NativeArtifactDragView& view, const QUrl& file,
                                           const QImage& image);

signals:
    void dragStarted();
    void dragEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void press(bool secondClick, QPointF position);
    void startPreparation();
    void beginDragIfReady();

    Executor& m_executor;
    BeginSession m_beginSession;
    std::optional<CaptureArtifact> m_artifact;
    QImage m_image;
    DragPreparation m_prepare;
    std::function<void()> m_onOpen;
    std::function<void()> m_onPress;
    bool m_controlsVisible = false;
    std::function<void()> m_onError;
    TaskHandle<> m_preparation;
    QUuid m_generation = QUuid::createUuid();
    std::optional<QPointF> m_pressedAt;
    std::optional<QPointF> m_lastDragAt;
    std::shared_ptr<ArtifactDragFile> m_preparedFile;
    std::shared_ptr<ArtifactDragFile> m_activeLease;
    bool m_isDragging = false;
};

} // namespace vimble
