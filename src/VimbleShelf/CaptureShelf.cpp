/*
 * Keeps the shelf's cards in m_items in step with m_queue, which decides which ids are visible and
 * which ones age out or get evicted, and emits itemsChanged on each change for the view. A pending
 * capture carries its write's task handle. Tasks in m_tasks wait on it, then swap in the written
 * artifact or drop the card, and file actions asked for meanwhile wait in m_waiting until the
 * write ends. While cards are shown, a one-second ticker feeds elapsed time and the hover state to
 * the queue. Removing the last card dismisses the panel and ends the ticker. Awaiting stop()
 * before destruction lets the tasks end while the executor still runs.
 */
#include "VimbleShelf/CaptureShelf.h"

#include "CaptureInfrastructure/DragRemovalScheduler.h"
#include "CaptureInfrastructure/DragTransfer.h"
#include "Platform/Async/ThreadPool.h"
#include "VimblePlatform/ScreenLookup.h"
#include "VimbleShelf/ShelfFileActions.h"
#include "VimbleShelf/ShelfPanel.h"
#include "VimbleShelf/ShelfThumbnailer.h"

#include <algorithm>

namespace vimble {
namespace {

// What a pending card's write produced; none when it failed (the publication reports why).
std::optional<CaptureArtifact> artifactIfWritten(const CaptureStoreResult<CaptureArtifact>& write) {
    return write ? std::optional(write.value()) : std::nullopt;
}

} // namespace

// Members are built in declaration order, so m_clock and m_executor are set before m_dragRemovals,
// m_queue and m_tasks use them. The queue gets 5 visible, 20 kept and the services' lifetime (120
// s unless set).
CaptureShelf::CaptureShelf(EditHandler onEdit, ShelfServices services, QObject* parent)
    : QObject(parent)
    , m_onEdit(std::move(onEdit))
    , m_files(services.files ? std::move(services.files)
                             : std::make_shared<DesktopShelfFileActions>())
    , m_thumbnails(services.thumbnails ? std::move(services.thumbnails)
                                       : std::make_shared<ShelfThumbnailer>())
    , m_clock(services.clock ? services.clock : &systemContinuousClock())
    , m_executor(services.executor ? services.executor : &mainExecutor())
    , m_makePanel(services.makePanel ? std::move(services.makePanel)
                                     : [](CaptureShelf& shelf) -> std::unique_ptr<ShelfPresenting> {
        return std::make_unique<ShelfPanel>(shelf);
    })
    , m_screenUnderMouse(services.screenUnderMouse ? std::move(services.screenUnderMouse)
                                                   : [] { return screenUnderMouse(); })
    , m_dragRemovals(std::make_shared<DragRemovalScheduler>(*m_clock, *m_executor))
    , m_queue(visibleLimit, limit, services.lifetime)
    , m_tasks(*m_executor) {}

CaptureShelf::~CaptureShelf() {
    // The ticker's coroutine holds only a QPointer, so cancelling it here leaves it nothing to
    // touch.
    m_ticker.cancel();
    // The panel was made with a reference to *this, so it goes first, while every other member
    // still exists.
    m_panel.reset();
}

QCoro::Task<> CaptureShelf::stop() {
    // Set first, so no remove() or insert() reached during the awaits below can start a new
    // ticker.
    m_stopped = true;
    m_ticker.cancel();
    m_tasks.cancel();
    // A local copy keeps the awaited handle the same even if remove() assigns a fresh handle to
    // m_ticker meanwhile.
    const TaskHandle<> ticker = m_ticker;
    co_await ticker.finished();
    co_await m_tasks.finished();
    // The drag copies not yet removed are left to the start-up sweep.
    const std::shared_ptr<DragRemovalScheduler> removals = m_dragRemovals;
    co_await removals->stop();
}

void CaptureShelf::addPending(const CaptureArtifact& reserved, const QImage& thumbnail,
                              TaskHandle<CaptureStoreResult<CaptureArtifact>> write,
                              std::shared_ptr<const FileAccessLease> access,
                              std::shared_ptr<CaptureFileStore> store, bool show) {
    const ArtifactID id = reserved.id();
    ShelfThumbnail picture{thumbnail, QString()};
    // No captured picture: the placeholder for the content type stands in until the card is
    // replaced.
    if (thumbnail.isNull()) {
        picture = ShelfThumbnailer::placeholder(reserved.contentType());
    }
    insert(ShelfItem{reserved, std::move(picture), std::move(access), std::move(store), write},
           show);
    auto follow = [guard = QPointer<CaptureShelf>(this), write,
                   id](CancellationToken token) -> QCoro::Task<> {
        std::optional<CaptureArtifact> written;
        try {
            written = artifactIfWritten(co_await write.result(token));
        } catch (...) {
            // A failed write: the publication reports it, the card just goes.
        }
        // Nothing to do when the shelf is gone, the task was cancelled, or the card was already
        // closed, evicted or aged out.
        if (token.isCancelled() || !guard || guard->find(id) == nullptr) {
            co_return;
        }
        if (!written) {
            guard->remove(id);
            co_return;
        }
        // First the written artifact shows, with the card still marked as writing.
        guard->find(id)->artifact = *written;
        emit guard->itemsChanged();
        // Looked up again because a slot of the signal above may have removed the card, which
        // would leave the earlier pointer stale.
        if (ShelfItem* item = guard->find(id)) {
            item->writing.reset();
            emit guard->itemsChanged();
        }
    };
    m_tasks.start(std::move(follow));
}

QCoro::Task<> CaptureShelf::addSaved(CaptureArtifact artifact,
                                     std::shared_ptr<const FileAccessLease> access,
                                     std::shared_ptr<CaptureFileStore> store, bool show) {
    // The card appears only once the thumbnail is made. The shelf may be destroyed during that
    // await, and the thumbnailer is held by a local copy.
    const QPointer<CaptureShelf> guard(this);
    const std::shared_ptr<ShelfThumbnailing> thumbnails = m_thumbnails;
    ShelfThumbnail picture = co_await thumbnails->thumbnail(artifact);
    if (!guard) {
        co_return;
    }
    insert(ShelfItem{std::move(artifact), std::move(picture), std::move(access), std::move(store),
                     std::nullopt},
           show);
}

// Keeps m_items' order, oldest first, and keeps only the ids the queue shows. With at most 20
// items and 5 shown, the linear search is small.
std::vector<ShelfItem> CaptureShelf::visibleItems() const {
    const std::vector<ArtifactID> shown = m_queue.visibleIDs();
    std::vector<ShelfItem> visible;
    for (const ShelfItem& item : m_items) {
        if (std::find(shown.begin(), shown.end(), item.id()) != shown.end()) {
            visible.push_back(item);
        }
    }
    return visible;
}

void CaptureShelf::setHovering(bool hovering) {
    m_hovering.set(hovering, this, &CaptureShelf::hoveringChanged);
}

void CaptureShelf::setErrorMessage(std::optional<QString> message) {
    m_errorMessage.set(std::move(message), this, &CaptureShelf::errorMessageChanged);
}

ShelfItem* CaptureShelf::find(const ArtifactID& id) {
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&id](const ShelfItem& item) { return item.id() == id; });
    // A pointer into m_items; any later push_back or erase can leave it dangling.
    return it == m_items.end() ? nullptr : &*it;
}

void CaptureShelf::insert(ShelfItem item, bool show) {
    if (ShelfItem* existing = find(item.id())) {
        // Same capture again: it keeps its place and the life it has left.
        *existing = std::move(item);
        emit itemsChanged();
    } else {
        // A new id joins the end of both lists. Ids the queue evicts for it are removed only after
        // itemsChanged, and each removal emits its own.
        const ArtifactID id = item.id();
        m_items.push_back(std::move(item));
        const std::vector<ArtifactID> evicted = m_queue.insert(id);
        emit itemsChanged();
        for (const ArtifactID& old : evicted) {
            remove(old);
        }
    }
    if (show) {
        // The screen is taken at each shown insert, so the panel follows the pointer to the screen
        // of the latest capture.
        m_screen = m_screenUnderMouse();
        showPanel();
        startTicker();
    }
}

void CaptureShelf::remove(const ArtifactID& id) {
    m_queue.remove(id);
    std::erase_if(m_items, [&id](const ShelfItem& item) { return item.id() == id; });
    // Emitted even when the id was not found.
    emit itemsChanged();
    if (!m_items.empty()) {
        // Cards remain: the panel is placed again to fit its new size.
        placePanel();
        return;
    }
    if (m_panel) {
        m_panel->dismiss();
    }
    // Removal may come from the ticker's own loop (through tick). The cancel then ends that loop
    // at its next check.
    m_ticker.cancel();
    m_ticker = {};
    setHovering(false);
}

void CaptureShelf::open(const ArtifactID& id) {
    fileAction(id, ShelfFileAction::open);
}

void CaptureShelf::edit(const ArtifactID& id) {
    fileAction(id, ShelfFileAction::edit);
}

void CaptureShelf::reveal(const ArtifactID& id) {
    fileAction(id, ShelfFileAction::reveal);
}

void CaptureShelf::trash(const ArtifactID& id) {
    fileAction(id, ShelfFileAction::trash);
}

void CaptureShelf::fileAction(const ArtifactID& id, ShelfFileAction kind) {
    ShelfItem* item = find(id);
    if (item == nullptr) {
        return;
    }
    // Written, or added as saved: the action runs at once.
    if (!item->writing) {
        perform(kind, *item);
        return;
    }
    const WaitingAction waiting{id, kind};
    // The same action already waits on this card, so a second request adds nothing.
    if (std::find(m_waiting.begin(), m_waiting.end(), waiting) != m_waiting.end()) {
        return;
    }
    m_waiting.push_back(waiting);
    // A copy of the write handle, because the card and the pointer to it may not outlive the wait.
    auto run = [guard = QPointer<CaptureShelf>(this), write = *item->writing,
                waiting](CancellationToken token) -> QCoro::Task<> {
        std::optional<CaptureArtifact> written;
        try {
            written = artifactIfWritten(co_await write.result(token));
        } catch (...) {
            // The pending add takes the card off; the waiting action is dropped.
        }
        if (token.isCancelled() || !guard) {
            co_return;
        }
        // Dropped from the waiting list whether the write succeeded or not, so a later request can
        // wait again.
        std::erase(guard->m_waiting, waiting);
        const ShelfItem* current = written ? guard->find(waiting.id) : nullptr;
        if (current == nullptr) {
            co_return;
        }
        // The action works on a copy carrying the written artifact. The card itself is updated by
        // addPending's own task.
        ShelfItem copy = *current;
        copy.artifact = *written;
        copy.writing.reset();
        guard->perform(waiting.kind, copy);
    };
    m_tasks.start(std::move(run));
}

void CaptureShelf::perform(ShelfFileAction kind, const ShelfItem& item) {
    switch (kind) {
    case ShelfFileAction::open:
        m_files->open(item.artifact.url());
        break;
    case ShelfFileAction::reveal:
        m_files->reveal(item.artifact.url());
        break;
    case ShelfFileAction::edit:
        requestEdit(item);
        break;
    case ShelfFileAction::trash:
        moveToTrash(item);
        break;
    }
}

void CaptureShelf::requestEdit(const ShelfItem& item) {
    // The editor takes images only; a movie card offers no Annotate.
    if (item.artifact.contentType().isMp4() || !m_onEdit) {
        return;
    }
    auto finished = [guard = QPointer<CaptureShelf>(this), access = item.access,
                     store = item.store](const CaptureArtifact& edited) {
        if (!guard) {
            return;
        }
        auto refresh = [guard, edited, access, store]() -> QCoro::Task<> {
            if (guard) {
                co_await guard->refreshItem(edited, access, store);
            }
        };
        // Run in m_tasks, so stop() also ends a refresh started after an edit.
        guard->m_tasks.start(std::move(refresh));
    };
    m_onEdit(ShelfEditRequest{item.artifact, item.access, item.store, std::move(finished)});
}

QCoro::Task<> CaptureShelf::refreshItem(CaptureArtifact artifact,
                                        std::shared_ptr<const FileAccessLease> access,
                                        std::shared_ptr<CaptureFileStore> store) {
    // A card closed while the editor was open is not brought back.
    if (find(artifact.id()) == nullptr) {
        co_return;
    }
    const QPointer<CaptureShelf> guard(this);
    const std::shared_ptr<ShelfThumbnailing> thumbnails = m_thumbnails;
    ShelfThumbnail picture = co_await thumbnails->thumbnail(artifact);
    if (!guard) {
        co_return;
    }
    // Checked again after the thumbnail await: the card may have left meanwhile. The whole item is
    // replaced, which clears any writing handle.
    ShelfItem* item = find(artifact.id());
    if (item == nullptr) {
        co_return;
    }
    *item = ShelfItem{std::move(artifact), std::move(picture), std::move(access), std::move(store),
                      std::nullopt};
    emit itemsChanged();
}

void CaptureShelf::moveToTrash(const ShelfItem& item) {
    // Only a successful move takes the card off. A failure leaves the card and raises the alert
    // through the error message.
    if (m_files->moveToTrash(item.artifact.url())) {
        remove(item.id());
    } else {
        setErrorMessage(tr("Could not move this capture to the Trash."));
    }
}

QCoro::Task<std::optional<CaptureArtifact>> CaptureShelf::writtenArtifact(ArtifactID id,
                                                                          CancellationToken token) {
    const ShelfItem* item = find(id);
    if (item == nullptr) {
        co_return std::nullopt;
    }
    if (!item->writing) {
        // Already written: returned at once without awaiting anything.
        co_return item->artifact;
    }
    const TaskHandle<CaptureStoreResult<CaptureArtifact>> write = *item->writing;
    const QPointer<CaptureShelf> guard(this);
    std::optional<CaptureArtifact> written;
    try {
        written = artifactIfWritten(co_await write.result(token));
    } catch (...) {
        // Either our own cancellation (below) or the write's failure.
    }
    // The catch above swallows cancellation too, so the token is checked again to rethrow it as
    // CancellationError.
    token.throwIfCancelled();
    // A failed write takes its card off, as addPending's task would.
    if (!written && guard) {
        guard->remove(id);
    }
    co_return written;
}

QCoro::Task<std::shared_ptr<ArtifactDragFile>> CaptureShelf::prepareDrag(ArtifactID id,
                                                                         CancellationToken token) {
    const ShelfItem* item = find(id);
    if (item == nullptr) {
        co_return std::shared_ptr<ArtifactDragFile>();
    }
    // Lease, scheduler and executor are copied before the await, because the item pointer may not
    // survive it.
    const std::shared_ptr<const FileAccessLease> lease = item->access;
    const std::shared_ptr<DragRemovalScheduler> removals = m_dragRemovals;
    Executor& executor = *m_executor;
    const std::optional<CaptureArtifact> written = co_await writtenArtifact(id, token);
    if (!written) {
        co_return std::shared_ptr<ArtifactDragFile>();
    }
    // Captured by value only, so the copy running in the pool touches no shelf state off the main
    // thread.
    auto copy = [artifact = *written, lease, removals](CancellationToken copyToken) {
        return ArtifactTransfer::dragFile(artifact, lease, *removals, copyToken);
    };
    auto copied = co_await runInPool(std::move(copy), token, executor);
    // Cancellation during the copy throws even when a copy was made.
    token.throwIfCancelled();
    if (!copied) {
        co_return std::shared_ptr<ArtifactDragFile>();
    }
    co_return std::move(copied).value();
}

void CaptureShelf::dragFailed(const ArtifactID& id) {
    // Nothing is shown for a card that has already left.
    if (find(id) == nullptr) {
        return;
    }
    setErrorMessage(tr("This capture is unavailable. Locate it in Files before trying again."));
    m_files->beep();
}

void CaptureShelf::startTicker() {
    // A no-op after stop() and while a ticker still runs.
    if (m_stopped || !m_ticker.isFinished()) {
        return;
    }
    auto run = [guard = QPointer<CaptureShelf>(this),
                clock = m_clock](CancellationToken token) -> QCoro::Task<> {
        ContinuousInstant last = clock->now();
        while (!token.isCancelled()) {
            co_await clock->sleep(std::chrono::seconds(1), token);
            if (!guard) {
                co_return;
            }
            const ContinuousInstant now = clock->now();
            // The measured time, not the nominal second, goes to the queue. A wake-up 1.3 s after
            // the last one ages the cards by 1.3 s.
            const std::chrono::duration<double> elapsed = now - last;
            last = now;
            // The hover state goes to the queue with the elapsed time, so time with the pointer
            // over the panel does not count against a card's lifetime.
            for (const ArtifactID& id : guard->m_queue.tick(elapsed, guard->isHovering())) {
                guard->remove(id);
            }
        }
    };
    m_ticker = startTask(std::move(run), *m_executor);
}

void CaptureShelf::showPanel() {
    if (!m_panel) {
        // Made once, on the first show, and reused after each dismiss.
        m_panel = m_makePanel(*this);
    }
    m_panel->present(m_screen);
}

void CaptureShelf::placePanel() {
    if (m_panel) {
        m_panel->place(m_screen);
    }
}

} // namespace vimble
