#include "Vimble/ArtifactPublication.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "CaptureInfrastructure/ImageExporter.h"
#include "Platform/Async/OneShot.h"
#include "Platform/Async/ThreadPool.h"
#include "Platform/Log/Log.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimbleShelf/CaptureShelf.h"

#include <optional>

namespace vimble {

ArtifactPublication::ArtifactPublication(PreferencesStore& preferences, CaptureShelf& shelf,
                                         StoreFactory makeStore, ThumbnailMaker makeThumbnail)
    : m_preferences(preferences)
    , m_shelf(shelf)
    , m_makeStore(std::move(makeStore))
    , m_makeThumbnail(
          makeThumbnail ? std::move(makeThumbnail) : [](const QImage& image, bool flatten) {
              return ImageExporter::thumbnail(image, thumbnailPixelSize, flatten);
          }) {}

ExportNaming ArtifactPublication::naming() const {
    if (m_preferences.numbered()) {
        return ExportNaming::counter(ExportNamePolicy::sanitizedPrefix(m_preferences.prefix()),
                                     m_preferences.nextNumber());
    }
    return ExportNaming::timestamp();
}

QCoro::Task<Result<ArtifactPublishing::WriteCompletion, CaptureStoreError>>
ArtifactPublication::publish(QImage image, std::shared_ptr<const FileAccessLease> lease,
                             double pixelScale) {
    const ExportNaming currentNaming = naming();
    const std::shared_ptr<CaptureFileStore> store = m_makeStore(lease->url(), currentNaming);
    const ImageFormat format = m_preferences.format();

    // The name is reserved while the card's picture is made, the reservation's pool job queued
    // first so that it does not wait behind the picture's. The picture is made on a thread
    // outside the global pool: Qt spreads a smooth scale over that pool only from such a thread.
    // The encoder starts after both, or it would hold every pool thread while the picture waits.
    auto reserve = [store, format,
                    pixelScale]() -> QCoro::Task<CaptureStoreResult<CaptureReservation>> {
        auto reserveName = [store, format, pixelScale] {
            return store->reserveName(ArtifactContentType::image(format), pixelScale);
        };
        co_return co_await runInPool(std::move(reserveName));
    };
    const TaskHandle<CaptureStoreResult<CaptureReservation>> reserving =
        startTask(std::move(reserve));
    const bool flattens = format == ImageFormat::jpeg;
    auto makeThumbnail = [make = m_makeThumbnail, image, flattens] {
        return make(image, flattens);
    };
    auto thumbnailing = [makeThumbnail = std::move(makeThumbnail),
                         pool = &m_thumbnailPool]() -> QCoro::Task<std::optional<QImage>> {
        co_return co_await pool->run(makeThumbnail);
    };
    const TaskHandle<std::optional<QImage>> picture = startTask(std::move(thumbnailing));

    auto reserved = co_await reserving.result();
    if (!reserved) {
        co_return reserved.error();
    }
    const CaptureReservation reservation = reserved.value();
    const std::optional<std::uint64_t> next = store->nextNumber();
    if (!currentNaming.isTimestamp() && !next) {
        // The last number there is: the preferences could never move past it, so the next
        // capture would be refused under the same name. Refuse this one while nothing is written.
        store->cancelReservation(reservation);
        co_return ExportNamingError::exhausted;
    }
    if (next) {
        m_preferences.setNextNumber(*next);
    }

    const std::optional<QImage> thumbnail = co_await picture.result();

    // The file is encoded once the card has been shown: the encoder's threads would otherwise
    // hold the cores that the card's paint and the X server need.
    const OneShot<bool> cardShown;
    auto write = [store, image, reservation,
                  cardShown]() -> QCoro::Task<CaptureStoreResult<CaptureArtifact>> {
        co_await cardShown.wait();
        co_return co_await store->writeImage(image, true, reservation);
    };
    const TaskHandle<CaptureStoreResult<CaptureArtifact>> writing = startTask(std::move(write));

    const QPointer<CaptureShelf> shelf(&m_shelf);
    if (thumbnail) {
        m_shelf.addPending(reservation.artifact, *thumbnail, writing, lease, store, true);
    }
    cardShown.deliver(true);

    auto complete = [writing, store, lease, shelf, next, hasCard = thumbnail.has_value(),
                     preferences = QPointer<PreferencesStore>(
                         &m_preferences)]() -> QCoro::Task<Result<void, CaptureStoreError>> {
        const CaptureStoreResult<CaptureArtifact> written = co_await writing.result();
        if (!written) {
            const std::optional<std::uint64_t> after = store->nextNumber();
            // A number a later capture advanced meanwhile is that capture's.
            if (next && after && preferences && preferences->nextNumber() == *next) {
                preferences->setNextNumber(*after);
            }
            co_return written.error();
        }
        if (!hasCard && shelf) {
            co_await shelf->addSaved(written.value(), lease, store, true);
        }
        co_return Result<void, CaptureStoreError>();
    };
    co_return startTask(std::move(complete));
}

QCoro::Task<Result<void, CaptureStoreError>>
ArtifactPublication::publishRecording(QUrl movie, std::shared_ptr<const FileAccessLease> lease) {
    const std::shared_ptr<CaptureFileStore> store = m_makeStore(lease->url(), naming());
    // The movie already lies in the save folder: it takes its name by a rename, not a copy.
    const auto moved = co_await store->moveRecording(movie);
    if (!moved) {
        co_return moved.error();
    }
    if (const std::optional<std::uint64_t> next = store->nextNumber()) {
        m_preferences.setNextNumber(*next);
    }
    const QPointer<CaptureShelf> shelf(&m_shelf);
    if (shelf) {
        co_await shelf->addSaved(moved.value(), lease, store, true);
    }
    co_return Result<void, CaptureStoreError>();
}

} // namespace vimble
