#pragma once

#include "Platform/Async/Executor.h"
#include "VimbleCore/CaptureArtifact.h"
#include "VimbleShelf/NativeArtifactDrag.h"
#include "VimbleShelf/ShelfItem.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace vimble {

class DragRemovalScheduler;
class ShelfButton;

// What a card's controls do.
struct ShelfCardActions {
    // Unset: the card copies its own capture, without a folder lease.
    DragPreparation prepareDrag;
    std::function<void()> dragFailed;
    std::function<void()> open;
    std::function<void()> edit;
    std::function<void()> reveal;
    std::function<void()> trash;
    std::function<void()> close;
};

// One capture on the shelf, 176 × 112: its thumbnail, and while the pointer is over it or it has
// focus, a dimmed picture with Close at the top left, Annotate (images only), Show in Files and
// Move to Trash at the top right, and the hint "Drag to any app". A movie shows a badge while its
// controls are hidden. Return opens it; the drag surface over the thumbnail takes presses.
class ShelfCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxWidth = 168;
    static constexpr int boxHeight = 104;
    static constexpr int margin = 4;
    static constexpr int controlsHeight = 32;
    static constexpr int cornerRadius = 12;

    ShelfCardView(ShelfThumbnail thumbnail, CaptureArtifact artifact, ShelfCardActions actions,
                  QWidget* parent = nullptr, Executor& executor = mainExecutor());
    ~ShelfCardView() override;

    // The shelf replaced the capture (its file was written, or edited).
    void setCapture(ShelfThumbnail thumbnail, CaptureArtifact artifact);

    [[nodiscard]] const CaptureArtifact& artifact() const { return m_artifact; }
    [[nodiscard]] bool controlsVisible() const { return m_hovering || m_focused; }
    [[nodiscard]] NativeArtifactDragView& dragSurface() const { return *m_surface; }
    [[nodiscard]] QList<ShelfButton*> buttons() const;
    // Glass blends with what lies below only under a compositor; opaque otherwise.
    void setTranslucent(bool translucent);

    // The card's accessible actions, in order, and performing one by name.
    [[nodiscard]] QStringList accessibleActionNames() const;
    void performAccessibleAction(const QString& name);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateControls();
    void updateSurface();
    [[nodiscard]] QRect box() const;
    [[nodiscard]] const QImage& cardPicture(qreal pixelRatio, const QColor& glass,
                                            const QColor& hairline);

    ShelfThumbnail m_thumbnail;
    CaptureArtifact m_artifact;
    ShelfCardActions m_actions;
    std::shared_ptr<DragRemovalScheduler> m_ownRemovals;
    NativeArtifactDragView* m_surface;
    QWidget* m_controls;
    ShelfButton* m_annotate;
    bool m_hovering = false;
    bool m_focused = false;
    bool m_translucent = true;
    bool m_painted = false;
    // The card's glass with its thumbnail scaled and clipped into the box, drawn once: the shelf
    // repaints every card whenever one comes or goes.
    QImage m_picture;
    qint64 m_pictureSource = 0;
    QColor m_pictureGlass;
    QColor m_pictureHairline;
};

} // namespace vimble
