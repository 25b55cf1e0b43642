#pragma once

#include "CaptureInfrastructure/CaptureFileStoreError.h"
#include "CaptureInfrastructure/ConversionAudit.h"
#include "Platform/Async/SerialExecutor.h"
#include "VimbleCore/CaptureArtifact.h"
#include "VimbleCore/ExportNaming.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QTimeZone>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace vimble {

// One reserved name, held on disk by its marker until the capture is published or given up.
struct CaptureReservation {
    CaptureArtifact artifact;
    QUrl marker;
    std::uint64_t previousCounter = 0;

    bool operator==(const CaptureReservation&) const = default;
};

// A temporary file that a writer must create (exclusively, under folderFd) and fill.
struct TemporaryFile {
    int folderFd = -1;
    QByteArray name;
    QString path;
};

// Whether the movie at a path plays (the media module's check; movies are refused without one).
using PlayableMovieCheck = std::function<bool(const QString& path)>;

// Creates and fills the temporary; none on success.
using CaptureWriter = std::function<CaptureStoreResult<void>(const TemporaryFile&)>;

// Writes new and edited capture files into the save folder under collision-free names: a hidden
// marker holds each name, content goes to a hidden temporary that is synced and validated, and
// only an exclusive rename gives it its name. Nothing ever replaces another file except an edit
// of its own capture.
//
// The asynchronous operations queue on a serial executor on the main thread and send all file
// work to the thread pool; while one waits for an encode, others run. The synchronous ones are
// safe from any thread: the counter and the reservations are only touched under one lock.
class CaptureFileStore {
public:
    CaptureFileStore(const QUrl& folder, ExportNaming naming, ExportNameWords words = {},
                     QTimeZone timeZone = QTimeZone::systemTimeZone());
    CaptureFileStore(const CaptureFileStore&) = delete;
    CaptureFileStore& operator=(const CaptureFileStore&) = delete;

    [[nodiscard]] const QUrl& folder() const { return m_folder; }
    [[nodiscard]] std::uint64_t counter() const;
    // The number the next counter-named file would carry if it were free.
    [[nodiscard]] std::optional<std::uint64_t> nextNumber() const;

    [[nodiscard]] CaptureStoreResult<CaptureReservation>
    reserveName(const ArtifactContentType& contentType, double pixelScale);
    // Gives the name up; a reservation is cancelled at most once, so a second call (or one after
    // it was published) changes nothing even if its name has since been reserved again.
    void cancelReservation(const CaptureReservation& reservation);
    // `encodedHere`: bytes our own encoder made and the writer writes; the written file is then
    // compared with them instead of decoded again.
    [[nodiscard]] CaptureStoreResult<CaptureArtifact>
    publish(const CaptureReservation& reservation, const CaptureWriter& writer,
            const std::optional<QByteArray>& encodedHere = std::nullopt);
    // One pass of publish: none when the final name was taken meanwhile.
    [[nodiscard]] CaptureStoreResult<std::optional<CaptureArtifact>>
    writeAndRename(const CaptureReservation& reservation, const CaptureWriter& writer,
                   const std::optional<QByteArray>& encodedHere);

    QCoro::Task<CaptureStoreResult<CaptureArtifact>>
    saveImage(QImage image, ImageFormat format, bool allowsDirectPath, double pixelScale);
    QCoro::Task<CaptureStoreResult<CaptureArtifact>> writeImage(QImage image, bool allowsDirectPath,
                                                                CaptureReservation reservation);
    QCoro::Task<CaptureStoreResult<CaptureArtifact>> saveRecording(QByteArray movie);
    // The source movie stays where it is.
    QCoro::Task<CaptureStoreResult<CaptureArtifact>> importRecording(QUrl movie);
    // Gives a movie its reserved name by an exclusive rename, copying (then removing the source)
    // only when it lies on another file system. On failure the movie stays where it is.
    QCoro::Task<CaptureStoreResult<CaptureArtifact>> moveRecording(QUrl movie);
    QCoro::Task<CaptureStoreResult<CaptureArtifact>>
    replaceImage(QImage image, CaptureArtifact artifact, bool allowsDirectPath);

    // The tail of an edit: the writer fills an ".edit-" temporary, which is validated and renamed
    // over the artifact's file. The previous file stays when anything fails.
    [[nodiscard]] CaptureStoreResult<CaptureArtifact>
    replaceContents(const CaptureArtifact& artifact, const CaptureWriter& writer);

    [[nodiscard]] static CaptureWriter writeDataExclusively(QByteArray bytes);
    [[nodiscard]] static CaptureWriter copyFileExclusively(QString sourcePath);

    // Where reservations read the current date; tests fix it.
    void setDateSource(std::function<QDateTime()> now);
    // How recordings are checked before they are saved or imported; set before the first one.
    void setMovieCheck(PlayableMovieCheck isPlayable) { m_isPlayable = std::move(isPlayable); }

private:
    [[nodiscard]] CaptureStoreResult<CaptureReservation> reserveLocked(const ArtifactContentType&,
                                                                       double pixelScale);
    void cancelLocked(const CaptureReservation& reservation);
    [[nodiscard]] CaptureStoreResult<CaptureArtifact> moveLocked(const QString& sourcePath);
    [[nodiscard]] CaptureStoreResult<void> checkReplaceable(const CaptureArtifact&,
                                                            bool validatesFile) const;
    QCoro::Task<CaptureStoreResult<CaptureArtifact>>
    encodeAndPublish(QImage image, bool allowsDirectPath, CaptureReservation reservation);

    const QUrl m_folder;
    const QString m_folderPath;
    const ExportNaming m_naming;
    const ExportNameWords m_words;
    const QTimeZone m_timeZone;
    std::function<QDateTime()> m_now;
    PlayableMovieCheck m_isPlayable;
    // Which colour spaces this store's images may reach sRGB by the quick conversion.
    ConversionAudit m_conversionAudit;

    mutable std::recursive_mutex m_mutex;
    std::uint64_t m_counter = 0;
    // Outstanding reservations by capture id, with the marker each holds.
    QHash<QUuid, QByteArray> m_outstanding;

    SerialExecutor m_serial;
};

// The bytes of a reservation marker.
[[nodiscard]] const QByteArray& reservationMarkerContents();

} // namespace vimble
