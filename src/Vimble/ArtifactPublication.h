#pragma once

#include "Vimble/ArtifactPublishing.h"

#include "Platform/Async/PrivatePool.h"
#include "VimbleCore/ExportNaming.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace vimble {

class CaptureFileStore;
class CaptureShelf;
class PreferencesStore;

// Turns a capture into a named file in the save folder and a card on the shelf: names from the
// preferences, a new file store per publication, the running number advanced once the name is
// reserved and taken back when the write fails and nothing has used it since. Main thread.
class ArtifactPublication final : public ArtifactPublishing {
public:
    using StoreFactory =
        std::function<std::shared_ptr<CaptureFileStore>(const QUrl& folder, ExportNaming naming)>;

    // A card's picture of the image, its transparency on white when flattened; none on failure.
    using ThumbnailMaker = std::function<std::optional<QImage>(const QImage& image, bool flatten)>;

    // The longer side of a card's picture, in pixels.
    static constexpr int thumbnailPixelSize = 352;

    // `preferences` and `shelf` must outlive every publication's tasks.
    ArtifactPublication(PreferencesStore& preferences, CaptureShelf& shelf, StoreFactory makeStore,
                        ThumbnailMaker makeThumbnail = {});

    QCoro::Task<Result<WriteCompletion, CaptureStoreError>>
    publish(QImage image, std::shared_ptr<const FileAccessLease> lease, double pixelScale) override;
    QCoro::Task<Result<void, CaptureStoreError>>
    publishRecording(QUrl movie, std::shared_ptr<const FileAccessLease> lease) override;

    // The naming the preferences ask for now.
    [[nodiscard]] ExportNaming naming() const;

private:
    PreferencesStore& m_preferences;
    CaptureShelf& m_shelf;
    StoreFactory m_makeStore;
    ThumbnailMaker m_makeThumbnail;
    // One thread of its own for the cards' pictures.
    PrivatePool m_thumbnailPool{1};
};

} // namespace vimble
