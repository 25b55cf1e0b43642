#pragma once

#include "Platform/Async/Cancellation.h"
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/Executor.h"
#include "Platform/Async/ObservableValue.h"
#include "Platform/Async/TaskGroup.h"
#include "Platform/Async/TaskHandle.h"
#include "VimbleCore/ShelfQueue.h"
#include "VimbleShelf/ShelfItem.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vimble {

class ArtifactDragFile;
class CaptureShelf;
class DragRemovalScheduler;
class ShelfFileActions;
class ShelfThumbnailing;

// The window the shelf's cards show in.
class ShelfPresenting {
public:
    virtual ~ShelfPresenting() = default;
    // Sizes and places the panel in the corner of the screen (the primary one when null), then
    // shows it in front without activating anything.
    virtual void present(QScreen* screen) = 0;
    // Sizes and places it again, leaving it shown or hidden as it is.
    virtual void place(QScreen* screen) = 0;
    virtual void dismiss() = 0;
};

using ShelfPanelFactory = std::function<std::unique_ptr<ShelfPresenting>(CaptureShelf& shelf)>;

// What the shelf works with; an unset entry takes the desktop's own.
struct ShelfServices {
    std::shared_ptr<ShelfFileActions> files;
    std::shared_ptr<ShelfThumbnailing> thumbnails;
    ContinuousClock* clock = nullptr;
    Executor* executor = nullptr;
    ShelfPanelFactory makePanel;
    std::function<QScreen*()> screenUnderMouse;
    std::chrono::duration<double> lifetime{120};
};

// The recent captures shown as cards in a corner of the screen: at most five visible, twenty
// kept, each for its lifetime of time the pointer was not over the panel. Main thread only.
class CaptureShelf : public QObject {
    Q_OBJECT
public:
    using EditHandler = std::function<void(ShelfEditRequest)>;

    static constexpr int visibleLimit = 5;
    static constexpr int limit = 20;

    explicit CaptureShelf(EditHandler onEdit, ShelfServices services = {},
                          QObject* parent = nullptr);
    // Cancels the shelf's tasks; stop() first lets them end while the executor still runs.
    ~CaptureShelf() override;

    // Ends every task the shelf started (the ticker, the cards' waits on their writes, a refresh
    // after an edit, the drag copies' removals) and starts none after; the cards stay as they
    // are.
    QCoro::Task<> stop();

    // A capture whose file `write` is still writing, shown with the captured picture at once.
    void addPending(const CaptureArtifact& reserved, const QImage& thumbnail,
                    TaskHandle<CaptureStoreResult<CaptureArtifact>> write,
                    std::shared_ptr<const FileAccessLease> access,
                    std::shared_ptr<CaptureFileStore> store, bool show = true);
    // A capture on disk; its card shows once its thumbnail is made.
    QCoro::Task<> addSaved(CaptureArtifact artifact, std::shared_ptr<const FileAccessLease> access,
                           std::shared_ptr<CaptureFileStore> store, bool show = true);

    // Oldest first, their ids always the queue's.
    [[nodiscard]] const std::vector<ShelfItem>& items() const { return m_items; }
    // The newest five, oldest first.
    [[nodiscard]] std::vector<ShelfItem> visibleItems() const;
    [[nodiscard]] const ShelfQueue<ArtifactID>& queue() const { return m_queue; }
    [[nodiscard]] bool isTicking() const { return !m_ticker.isFinished(); }

    [[nodiscard]] bool isHovering() const { return m_hovering.get(); }
    void setHovering(bool hovering);
    [[nodiscard]] const std::optional<QString>& errorMessage() const {
        return m_errorMessage.get();
    }
    void setErrorMessage(std::optional<QString> message);

    // File actions: performed at once on a written capture, after the write on a pending one (a
    // second request of the same kind while it waits is the same request).
    void open(const ArtifactID& id);
    void edit(const ArtifactID& id);
    void reveal(const ArtifactID& id);
    void trash(const ArtifactID& id);
    // Takes the card off the shelf; never waits, and a pending write goes on.
    void remove(const ArtifactID& id);

    // The capture as finally written; none when it left the shelf or its write failed (the item
    // then leaves). Throws CancellationError when `token` is cancelled.
    QCoro::Task<std::optional<CaptureArtifact>> writtenArtifact(ArtifactID id,
                                                                CancellationToken token = {});
    // The copy a drag hands out, made from the written capture under its lease; null when the
    // capture cannot be had or copied. Throws CancellationError when `token` is cancelled.
    QCoro::Task<std::shared_ptr<ArtifactDragFile>> prepareDrag(ArtifactID id,
                                                               CancellationToken token);
    // A drag of a capture still on the shelf could not be prepared: the alert and a beep.
    void dragFailed(const ArtifactID& id);

    // Where the desktop's tray shows our icon, asked at each placement: the panel leaves it clear.
    void setTrayIcon(std::function<std::optional<QRect>()> geometry) {
        m_trayIcon = std::move(geometry);
    }
    [[nodiscard]] std::optional<QRect> trayIcon() const {
        return m_trayIcon ? m_trayIcon() : std::nullopt;
    }

    [[nodiscard]] Executor& executor() const { return *m_executor; }
    [[nodiscard]] const std::shared_ptr<DragRemovalScheduler>& dragRemovals() const {
        return m_dragRemovals;
    }

signals:
    // On every change of the items, also a removal that found nothing.
    void itemsChanged();
    void hoveringChanged(bool hovering);
    void errorMessageChanged(const std::optional<QString>& message);

private:
    struct WaitingAction {
        ArtifactID id;
        ShelfFileAction kind;
        bool operator==(const WaitingAction&) const = default;
    };

    void insert(ShelfItem item, bool show);
    [[nodiscard]] ShelfItem* find(const ArtifactID& id);
    void fileAction(const ArtifactID& id, ShelfFileAction kind);
    void perform(ShelfFileAction kind, const ShelfItem& item);
    void requestEdit(const ShelfItem& item);
    QCoro::Task<> refreshItem(CaptureArtifact artifact,
                              std::shared_ptr<const FileAccessLease> access,
                              std::shared_ptr<CaptureFileStore> store);
    void moveToTrash(const ShelfItem& item);
    void startTicker();
    void showPanel();
    void placePanel();

    EditHandler m_onEdit;
    std::shared_ptr<ShelfFileActions> m_files;
    std::shared_ptr<ShelfThumbnailing> m_thumbnails;
    ContinuousClock* m_clock;
    Executor* m_executor;
    ShelfPanelFactory m_makePanel;
    std::function<QScreen*()> m_screenUnderMouse;
    std::function<std::optional<QRect>()> m_trayIcon;
    std::shared_ptr<DragRemovalScheduler> m_dragRemovals;

    std::vector<ShelfItem> m_items;
    ObservableValue<bool> m_hovering{false};
    ObservableValue<std::optional<QString>> m_errorMessage;
    std::unique_ptr<ShelfPresenting> m_panel;
    ShelfQueue<ArtifactID> m_queue;
    TaskHandle<> m_ticker;
    TaskGroup m_tasks;
    bool m_stopped = false;
    QPointer<QScreen> m_screen;
    std::vector<WaitingAction> m_waiting;
};

} // namespace vimble
