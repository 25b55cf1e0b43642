/*
 * Saves new captures and edits into one folder under names that never collide. Each name is first
 * held by an exclusively created hidden marker. The content then goes to a hidden temporary that
 * is synced and checked, and an exclusive rename gives it the reserved name; if that name was
 * taken meanwhile, publish reserves the next one and tries again. The asynchronous entry points
 * queue on m_serial and send each file step to the thread pool. The counter and the outstanding
 * reservations are touched only while the recursive mutex is held, so reserve, publish, cancel and
 * move can call each other with it held.
 */
#include "CaptureInfrastructure/CaptureFileStore.h"

#include "CaptureInfrastructure/ArtifactTransfer.h"
#include "CaptureInfrastructure/CaptureFileNames.h"
#include "CaptureInfrastructure/CaptureFilesLog.h"
#include "CaptureInfrastructure/ImageExporter.h"
#include "Platform/Async/ThreadPool.h"
#include "Platform/Files/PlatformFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

// Bounds both the name search in reserveLocked and the rename retries in moveLocked; after this
// many taken names both report nameExhausted.
constexpr int maxAttempts = 10'000;

using files::encodedPath;

// Logs a failed removal of a temporary or marker; the sweep takes what stays.
void reportLeftOver(const char* what, const Result<void, std::error_code>& removed) {
    // A name that is already gone counts as removed, whether a race or an earlier removal took it,
    // so only other errors are logged.
    if (!removed && removed.error() != std::errc::no_such_file_or_directory) {
        qCWarning(lcCaptureFiles) << what << QString::fromStdString(removed.error().message());
    }
}

// Removes a name whose removal may race or fail harmlessly.
void unlinkQuietly(int dirFd, const QByteArray& name) {
    reportLeftOver("Could not remove a store file:", files::removeAt(dirFd, name));
}

QString upperUuid() {
    // The upper-case form matches the temporary naming: a prefix, an upper-case UUID, a dot and an
    // extension.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Both the folder and artifact URLs pass through here, so path comparisons see one form;
// "/a/b/../c/" becomes "/a/c".
QString standardisedPath(const QUrl& url) {
    return QDir::cleanPath(url.toLocalFile());
}

QString baseName(const QString& fileName) {
    // Cuts at the last dot only: "Shot.2.png" gives "Shot.2", and a name with no dot is returned
    // whole.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

// Makes the folder with its parents and opens it; an existing folder is left as it is.
CaptureStoreResult<files::UniqueFd> openStoreFolder(const QString& path) {
    if (auto made = files::createFolders(path); !made) {
        return FileSystemError{made.error().value()};
    }
    struct stat info {};
    // ::stat follows a symbolic link, so the check is on what the path leads to; anything that is
    // not a folder is reported as invalidFolder rather than as an errno.
    if (::stat(encodedPath(path).constData(), &info) != 0) {
        return FileSystemError{errno};
    }
    if (!S_ISDIR(info.st_mode)) {
        return CaptureFileStoreError::invalidFolder;
    }
    // The returned descriptor anchors every later *at call, so names are resolved inside this one
    // folder.
    files::UniqueFd fd = files::openFolder(encodedPath(path));
    if (!fd.isValid()) {
        return FileSystemError{errno};
    }
    return fd;
}

bool existsAt(int dirFd, const QString& name) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes even a dangling symbolic link count as present, so any entry under
    // the name, broken link included, marks it taken.
    return ::fstatat(dirFd, encodedPath(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Exclusive 0600 file filled with bytes and synced.
CaptureStoreResult<void> writeExclusive(int dirFd, const QByteArray& name,
                                        const QByteArray& bytes) {
    // createExclusive fails when the name exists, so a writer never writes into a file it did not
    // create; that failure is reported as publicationFailed.
    files::UniqueFd fd = files::createExclusive(dirFd, name);
    if (!fd.isValid()) {
        return CaptureFileStoreError::publicationFailed;
    }
    if (const std::error_code error = files::writeAll(fd.get(), bytes)) {
        return FileSystemError{error.value()};
    }
    if (const std::error_code error = files::syncDescriptor(fd.get())) {
        return FileSystemError{error.value()};
    }
    fd.close();
    return {};
}

// Reading back what was just written costs little beside decoding a whole image again, and
// proves the file holds every byte the encoder made.
bool holdsExactly(int dirFd, const QByteArray& name, const QByteArray& expected) {
    // O_NOFOLLOW refuses a symbolic link put under the temporary's name.
    const auto fd = files::openAt(dirFd, name, O_RDONLY | O_NOFOLLOW);
    if (!fd) {
        return false;
    }
    // One byte more than expected is asked for, so a longer file is caught: for 10 expected bytes
    // it reads up to 11, and 11 bytes can never equal the 10.
    const auto read = files::readUpTo(fd.value().get(), expected.size() + 1);
    return read && read.value() == expected;
}

CaptureArtifact probeArtifact(const QString& path, const ArtifactContentType& type) {
    // A throwaway artifact with a fresh id, revision 0 and pixel scale 1, made only so that
    // validate can check a path as a given type.
    return CaptureArtifact(ArtifactID::generate(), QUrl::fromLocalFile(path), type, 0, 1);
}

// A movie that may be published: a valid MPEG-4 file that plays.
CaptureStoreResult<void> checkMovie(const QString& path, const PlayableMovieCheck& isPlayable) {
    // Structure comes first (a regular, non-empty MPEG-4 file), then playback; validate's errors
    // pass through unchanged.
    if (auto valid = ArtifactTransfer::validate(probeArtifact(path, ArtifactContentType::mp4()));
        !valid) {
        return valid.error();
    }
    // With no movie check set, every movie is refused as contentTypeMismatch.
    if (!(isPlayable && isPlayable(path))) {
        return ArtifactTransferError::contentTypeMismatch;
    }
    return {};
}

} // namespace

QString describe(const CaptureStoreError& error) {
    // A file-system error shows as fileSystem(...) with its strerror text; every other alternative
    // of the variant is named by rawValue.
    return std::visit(
        [](const auto& value) -> QString {
            using E = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<E, FileSystemError>) {
                return QStringLiteral("fileSystem(%1)")
                    .arg(QString::fromLocal8Bit(std::strerror(value.code)));
            } else {
                return rawValue(value);
            }
        },
        error);
}

const QByteArray& reservationMarkerContents() {
    // Built once on first use and then shared; a reservation marker holds exactly these bytes.
    static const QByteArray contents = CaptureFileNames::reservationMarker.toByteArray();
    return contents;
}

// The folder is cleaned once here, so m_folder, m_folderPath and later path comparisons share one
// form; the date source defaults to the local current time.
CaptureFileStore::CaptureFileStore(const QUrl& folder, ExportNaming naming, ExportNameWords words,
                                   QTimeZone timeZone)
    : m_folder(QUrl::fromLocalFile(standardisedPath(folder)))
    , m_folderPath(standardisedPath(folder))
    , m_naming(std::move(naming))
    , m_words(std::move(words))
    , m_timeZone(std::move(timeZone))
    , m_now([] { return QDateTime::currentDateTime(); }) {}

void CaptureFileStore::setDateSource(std::function<QDateTime()> now) {
    // Taken under the lock because reserveLocked reads m_now while holding the same lock.
    const std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

std::uint64_t CaptureFileStore::counter() const {
    const std::lock_guard lock(m_mutex);
    return m_counter;
}

std::optional<std::uint64_t> CaptureFileStore::nextNumber() const {
    if (m_naming.isTimestamp()) {
        return std::nullopt;
    }
    const std::lock_guard lock(m_mutex);
    // A start of 0 counts as 1; with start 5 and counter 3, the next number is 8.
    const std::uint64_t first = std::max<std::uint64_t>(m_naming.start(), 1);
    std::uint64_t next = 0;
    // If the sum would overflow, no number is returned rather than a wrapped one.
    if (__builtin_add_overflow(first, m_counter, &next)) {
        return std::nullopt;
    }
    return next;
}

CaptureStoreResult<CaptureReservation>
CaptureFileStore::reserveName(const ArtifactContentType& contentType, double pixelScale) {
    const std::lock_guard lock(m_mutex);
    return reserveLocked(contentType, pixelScale);
}

CaptureStoreResult<CaptureReservation>
CaptureFileStore::reserveLocked(const ArtifactContentType& contentType, double pixelScale) {
    // The folder is opened, and created if needed, on every reservation, so a folder removed since
    // the last capture is made again.
    auto folder = openStoreFolder(m_folderPath);
    if (!folder) {
        return folder.error();
    }
    const int dirFd = folder.value().get();
    // One date serves every attempt of this search; only the offset handed to fileName changes.
    const QDateTime date = m_now();
    for (std::uint64_t attempt = 0; attempt < maxAttempts; ++attempt) {
        std::uint64_t offset = attempt;
        // Counter naming starts at the counter and steps by the attempt (counter 7, attempt 2
        // gives offset 9); timestamp naming passes the bare attempt. A sum past the largest 64-bit
        // value ends the search as exhausted.
        if (!m_naming.isTimestamp() && __builtin_add_overflow(m_counter, attempt, &offset)) {
            return ExportNamingError::exhausted;
        }
        const ExportNameResult name =
            m_naming.fileName(contentType, date, offset, m_words, m_timeZone);
        if (!name) {
            // A naming error is returned as it is, with no further attempts.
            return name.error();
        }
        const QString& fileName = name.value();
        const QString base = baseName(fileName);
        const QByteArray marker =
            '.' + encodedPath(base) + CaptureFileNames::reservationSuffix.toByteArray();
        // Exclusive creation is what holds the name: two calls racing for one base cannot both
        // create its marker.
        files::UniqueFd fd = files::createExclusive(dirFd, marker);
        if (!fd.isValid()) {
            // EEXIST means another reservation holds this base, so the next offset is tried; any
            // other error stops the search.
            if (errno == EEXIST) {
                continue;
            }
            return CaptureFileStoreError::reservationFailed;
        }
        const std::error_code written = files::writeAll(fd.get(), reservationMarkerContents());
        fd.close();
        // A marker whose bytes could not all be written is removed before failing, so no partial
        // marker is left holding the name.
        if (written) {
            unlinkQuietly(dirFd, marker);
            return CaptureFileStoreError::reservationFailed;
        }
        bool taken = false;
        // A published file with this base under any capture extension makes the name taken, so
        // "Shot 3.jpg" blocks a new "Shot 3.png"; the marker is dropped and the search moves on.
        for (const QByteArrayView extension : CaptureFileNames::extensions) {
            if (existsAt(dirFd, base + QLatin1Char('.') + QString::fromLatin1(extension))) {
                taken = true;
                break;
            }
        }
        if (taken) {
            unlinkQuietly(dirFd, marker);
            continue;
        }
        // previousCounter keeps the counter from before this reservation, so cancelLocked can roll
        // it back.
        CaptureReservation reservation{
            CaptureArtifact(ArtifactID::generate(),
                            QUrl::fromLocalFile(m_folderPath + QLatin1Char('/') + fileName),
                            contentType, 0, pixelScale),
            QUrl::fromLocalFile(m_folderPath + QLatin1Char('/') + QString::fromUtf8(marker)),
            m_counter};
        // The counter moves past the offset used, skipping any taken names: offset 9 leaves it at
        // 10.
        m_counter = offset + 1;
        // Keyed by capture id with its marker name; cancelLocked and publish use this entry to
        // tell that the reservation is still outstanding.
        m_outstanding.insert(reservation.artifact.id().rawValue, marker);
        return reservation;
    }
    return CaptureFileStoreError::nameExhausted;
}

void CaptureFileStore::cancelReservation(const CaptureReservation& reservation) {
    const std::lock_guard lock(m_mutex);
    cancelLocked(reservation);
}

void CaptureFileStore::cancelLocked(const CaptureReservation& reservation) {
    const auto outstanding = m_outstanding.constFind(reservation.artifact.id().rawValue);
    const QByteArray marker = encodedPath(reservation.marker.fileName());
    // A cancel acts only when this id is still outstanding with this same marker. A second cancel,
    // or one after publish removed the entry, returns here without touching a marker that may now
    // belong to a newer reservation.
    if (outstanding == m_outstanding.cend() || *outstanding != marker) {
        return;
    }
    m_outstanding.erase(outstanding);
    (void)files::removeAt(AT_FDCWD, encodedPath(reservation.marker.toLocalFile()));
    // The counter is rolled back only if it still reflects this reservation alone: previousCounter
    // 4 with counter 5 goes back to 4, but counter 7 (a later reservation, or skipped taken names)
    // stays.
    if (!m_naming.isTimestamp() && m_counter == reservation.previousCounter + 1) {
        m_counter = reservation.previousCounter;
    }
}

CaptureStoreResult<CaptureArtifact>
CaptureFileStore::publish(const CaptureReservation& reservation, const CaptureWriter& writer,
                          const std::optional<QByteArray>& encodedHere) {
    // The whole retry loop runs with the lock held, so each re-reservation and its bookkeeping
    // cannot interleave with another call; the recursive mutex also lets moveLocked call publish
    // while holding it.
    const std::lock_guard lock(m_mutex);
    CaptureReservation current = reservation;
    for (;;) {
        auto written = writeAndRename(current, writer, encodedHere);
        if (!written) {
            // Any write, check or rename failure gives the name back through cancelLocked before
            // the error is returned.
            cancelLocked(current);
            return written.error();
        }
        // Whether the rename succeeded or collided, this reservation is finished, so its entry and
        // its marker file are removed.
        m_outstanding.remove(current.artifact.id().rawValue);
        (void)files::removeAt(AT_FDCWD, encodedPath(current.marker.toLocalFile()));
        if (written.value()) {
            return *written.value();
        }
        // The name was taken between the reservation and the rename, so the next free name is
        // reserved with the same type and pixel scale.
        auto again = reserveLocked(current.artifact.contentType(), current.artifact.pixelScale());
        if (!again) {
            return again.error();
        }
        const CaptureReservation& next = again.value();
        // The new reservation's fresh id is discarded and the original capture id is kept, so the
        // caller's artifact keeps its id; the outstanding entry is moved to that id with the new
        // marker.
        m_outstanding.remove(next.artifact.id().rawValue);
        current = CaptureReservation{CaptureArtifact(current.artifact.id(), next.artifact.url(),
                                                     next.artifact.contentType(), 0,
                                                     next.artifact.pixelScale()),
                                     next.marker, next.previousCounter};
        m_outstanding.insert(current.artifact.id().rawValue,
                             encodedPath(current.marker.fileName()));
    }
}

CaptureStoreResult<std::optional<CaptureArtifact>>
CaptureFileStore::writeAndRename(const CaptureReservation& reservation, const CaptureWriter& writer,
                                 const std::optional<QByteArray>& encodedHere) {
    auto folder = openStoreFolder(m_folderPath);
    if (!folder) {
        return folder.error();
    }
    const int dirFd = folder.value().get();
    // The hidden temporary is the capture prefix, an upper-case UUID and the reserved type's
    // extension, such as ".capture-<UUID>.png".
    const QString name = QString::fromLatin1(CaptureFileNames::capturePrefix) + upperUuid() +
                         QLatin1Char('.') + reservation.artifact.contentType().fileExtension();
    const TemporaryFile temporary{dirFd, encodedPath(name), m_folderPath + QLatin1Char('/') + name};
    // The temporary goes on every way out; after a rename nothing is left under its name.
    const auto outcome = [&]() -> CaptureStoreResult<std::optional<CaptureArtifact>> {
        // The writer creates the temporary itself; its error is returned only after the temporary
        // is removed below.
        if (auto written = writer(temporary); !written) {
            return written.error();
        }
        // Mode 0600 is set here whatever the writer created, before the file can take its public
        // name.
        if (::fchmodat(dirFd, temporary.name.constData(), 0600, AT_SYMLINK_NOFOLLOW) != 0) {
            return FileSystemError{errno};
        }
        // Bytes this store's encoder made are compared directly; any other content is validated as
        // a whole file of the reserved type.
        if (encodedHere) {
            if (!holdsExactly(dirFd, temporary.name, *encodedHere)) {
                return CaptureFileStoreError::publicationFailed;
            }
        } else if (auto valid = ArtifactTransfer::validate(
                       probeArtifact(temporary.path, reservation.artifact.contentType()));
                   !valid) {
            return valid.error();
        }
        // renameExclusive refuses an existing target, so no file is overwritten; file_exists
        // yields an empty optional, which makes publish reserve again.
        const std::error_code error = files::renameExclusive(
            dirFd, temporary.name, dirFd, encodedPath(reservation.artifact.fileName()));
        if (error == std::errc::file_exists) {
            return std::optional<CaptureArtifact>();
        }
        if (error) {
            return CaptureFileStoreError::publicationFailed;
        }
        // Syncing the folder makes the new name durable.
        files::syncDescriptor(dirFd);
        return std::optional<CaptureArtifact>(reservation.artifact);
    }();
    // After a successful rename the temporary's name is gone, so this removal fails with
    // no_such_file_or_directory, which reportLeftOver does not log.
    reportLeftOver("Temporary left for the sweep:", files::removeAt(dirFd, temporary.name));
    return outcome;
}

CaptureWriter CaptureFileStore::writeDataExclusively(QByteArray bytes) {
    // The writer may run more than once, since publish calls it again for each retried name, so it
    // keeps its own copy of the bytes.
    return [bytes = std::move(bytes)](const TemporaryFile& file) {
        return writeExclusive(file.folderFd, file.name, bytes);
    };
}

CaptureWriter CaptureFileStore::copyFileExclusively(QString sourcePath) {
    return [sourcePath =
                std::move(sourcePath)](const TemporaryFile& file) -> CaptureStoreResult<void> {
        // O_NOFOLLOW makes a source that is a symbolic link fail to open, reported as
        // unreadableFile.
        auto opened = files::openAt(AT_FDCWD, encodedPath(sourcePath), O_RDONLY | O_NOFOLLOW);
        if (!opened) {
            return ArtifactTransferError::unreadableFile;
        }
        const files::UniqueFd source = std::move(opened).value();
        files::UniqueFd destination = files::createExclusive(file.folderFd, file.name);
        if (!destination.isValid()) {
            return CaptureFileStoreError::publicationFailed;
        }
        // Copies in 1 MiB chunks until a read returns nothing; a 2.5 MiB source takes three reads
        // with data and one empty one.
        for (;;) {
            const auto chunk = files::readUpTo(source.get(), CaptureFileNames::copyChunkBytes);
            if (!chunk) {
                return FileSystemError{chunk.error().value()};
            }
            if (chunk.value().isEmpty()) {
                break;
            }
            if (const std::error_code error = files::writeAll(destination.get(), chunk.value())) {
                return FileSystemError{error.value()};
            }
        }
        // The copy is synced before publish validates and renames it.
        if (const std::error_code error = files::syncDescriptor(destination.get())) {
            return FileSystemError{error.value()};
        }
        return {};
    };
}

QCoro::Task<CaptureStoreResult<CaptureArtifact>>
CaptureFileStore::encodeAndPublish(QImage image, bool allowsDirectPath,
                                   CaptureReservation reservation) {
    const auto format = reservation.artifact.contentType().imageFormat();
    // Only image types carry a format; without one the reservation is given back and the result is
    // foreignArtifact.
    if (!format) {
        cancelReservation(reservation);
        co_return CaptureFileStoreError::foreignArtifact;
    }
    // The conversion audit goes to the encoder by pointer, so the store must outlive the pooled
    // encode.
    auto encode = [image = std::move(image), format = *format, allowsDirectPath,
                   audit = &m_conversionAudit] {
        return ImageExporter::encode(image, format, allowsDirectPath, audit);
    };
    auto bytes = co_await runInPool(std::move(encode));
    // A failed encode gives the reserved name back before returning.
    if (!bytes) {
        cancelReservation(reservation);
        co_return bytes.error();
    }
    // The encoded bytes are both written and passed as encodedHere, so the stored file is checked
    // by comparison instead of being decoded again.
    auto write = [this, reservation, data = std::move(bytes).value()] {
        return publish(reservation, writeDataExclusively(data), data);
    };
    co_return co_await runInPool(std::move(write));
}

QCoro::Task<CaptureStoreResult<CaptureArtifact>> CaptureFileStore::saveImage(QImage image,
                                                                             ImageFormat format,
                                                                             bool allowsDirectPath,
                                                                             double pixelScale) {
    // Reserving, encoding and publishing form one operation handed to m_serial; each file step
    // inside it goes to the pool.
    auto operation = [this, image = std::move(image), format, allowsDirectPath,
                      pixelScale]() -> QCoro::Task<CaptureStoreResult<CaptureArtifact>> {
        auto reserve = [this, format, pixelScale] {
            return reserveName(ArtifactContentType::image(format), pixelScale);
        };
        auto reservation = co_await runInPool(std::move(reserve));
        if (!reservation) {
            co_return reservation.error();
        }
        co_return co_await encodeAndPublish(image, allowsDirectPath, reservation.value());
    };
    co_return co_await m_serial.run(std::move(operation));
}

QCoro::Task<CaptureStoreResult<CaptureArtifact>>
CaptureFileStore::writeImage(QImage image, bool allowsDirectPath, CaptureReservation reservation) {
    // Publishes into a name the caller reserved earlier; encodeAndPublish cancels that reservation
    // if encoding fails.
    auto operation = [this, image = std::move(image), allowsDirectPath,
                      reservation = std::move(
                          reservation)]() -> QCoro::Task<CaptureStoreResult<CaptureArtifact>> {
        co_return co_await encodeAndPublish(image, allowsDirectPath, reservation);
    };
    co_return co_await m_serial.run(std::move(operation));
}

QCoro::Task<CaptureStoreResult<CaptureArtifact>> CaptureFileStore::saveRecording(QByteArray movie) {
    auto operation =
        [this, movie = std::move(movie)]() -> QCoro::Task<CaptureStoreResult<CaptureArtifact>> {
        // The movie is written to a uniquely named file in the system temporary folder only so the
        // playable check has a path, and that file is removed whether or not the check passes.
        auto check = [movie, isPlayable = m_isPlayable]() -> CaptureStoreResult<void> {
            const QString name = QStringLiteral("vb-video-") + upperUuid() + QStringLiteral(".mp4");
            const QString folder = QDir::tempPath();
            files::UniqueFd dirFd = files::openFolder(encodedPath(folder));
            if (!dirFd.isValid()) {
                return CaptureFileStoreError::publicationFailed;
            }
            auto written = writeExclusive(dirFd.get(), encodedPath(name), movie);
            // A file that was written but does not play, or is checked with no movie check set,
            // becomes contentTypeMismatch.
            if (written && !(isPlayable && isPlayable(folder + QLatin1Char('/') + name))) {
                written = ArtifactTransferError::contentTypeMismatch;
            }
            unlinkQuietly(dirFd.get(), encodedPath(name));
            return written;
        };
        if (auto checked = co_await runInPool(std::move(check)); !checked) {
            co_return checked.error();
        }
        // A name is reserved only after the check passes, so a refused movie never takes one;
        // publish then validates the stored copy again as MPEG-4.
        auto write = [this, movie]() -> CaptureStoreResult<CaptureArtifact> {
            auto reservation = reserveName(ArtifactContentType::mp4(), 1);
            if (!reservation) {
                return reservation.error();
            }
            return publish(reservation.value(), writeDataExclusively(movie));
        };
        co_return co_await runInPool(std::move(write));
    };
    co_return co_await m_serial.run(std::move(operation));
}

QCoro::Task<CaptureStoreResult<CaptureArtifact>> CaptureFileStore::importRecording(QUrl movie) {
    auto operation =
        [this, path = movie.toLocalFile()]() -> QCoro::Task<CaptureStoreResult<CaptureArtifact>> {
        auto check = [path, isPlayable = m_isPlayable] { return checkMovie(path, isPlayable); };
        if (auto playable = co_await runInPool(std::move(check)); !playable) {
            co_return playable.error();
        }
        auto write = [this, path]() -> CaptureStoreResult<CaptureArtifact> {
            auto reservation = reserveName(ArtifactContentType::mp4(), 1);
            if (!reservation) {
                return reservation.error();
            }
            // The source is copied into the temporary, never renamed, so it stays where it was.
            return publish(reservation.value(), copyFileExclusively(path));
        };
        co_return co_await runInPool(std::move(write));
    };
    co_return co_await m_serial.run(std::move(operation));
}

QCoro::Task<CaptureStoreResult<CaptureArtifact>> CaptureFileStore::moveRecording(QUrl movie) {
    auto operation =
        [this, path = movie.toLocalFile()]() -> QCoro::Task<CaptureStoreResult<CaptureArtifact>> {
        auto check = [path, isPlayable = m_isPlayable] { return checkMovie(path, isPlayable); };
        if (auto playable = co_await runInPool(std::move(check)); !playable) {
            co_return playable.error();
        }
        // moveLocked runs with the store's lock held because it reserves, cancels and may publish
        // in one pass.
        auto move = [this, path] {
            const std::lock_guard lock(m_mutex);
            return moveLocked(path);
        };
        co_return co_await runInPool(std::move(move));
    };
    co_return co_await m_serial.run(std::move(operation));
}

CaptureStoreResult<CaptureArtifact> CaptureFileStore::moveLocked(const QString& sourcePath) {
    const QFileInfo source(sourcePath);
    // The source's own folder is opened so the rename goes from folder descriptor to folder
    // descriptor.
    files::UniqueFd sourceFolder = files::openFolder(encodedPath(source.path()));
    if (!sourceFolder.isValid()) {
        return FileSystemError{errno};
    }
    const QByteArray sourceName = encodedPath(source.fileName());
    struct stat info {};
    if (::fstatat(sourceFolder.get(), sourceName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return FileSystemError{errno};
    }
    // The source itself must be a regular file; a symbolic link or a folder is refused as
    // unreadableFile.
    if (!S_ISREG(info.st_mode)) {
        return ArtifactTransferError::unreadableFile;
    }
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        auto reserved = reserveLocked(ArtifactContentType::mp4(), 1);
        if (!reserved) {
            return reserved.error();
        }
        const CaptureReservation& reservation = reserved.value();
        auto folder = openStoreFolder(m_folderPath);
        if (!folder) {
            cancelLocked(reservation);
            return folder.error();
        }
        const int dirFd = folder.value().get();
        // The source is renamed straight to the reserved name with no temporary, since the movie
        // was checked before the move.
        const std::error_code error = files::renameExclusive(
            sourceFolder.get(), sourceName, dirFd, encodedPath(reservation.artifact.fileName()));
        // Across file systems a rename cannot work, so publish copies through a temporary; the
        // source is removed only after that succeeds and is left in place on failure.
        if (error == std::errc::cross_device_link) {
            auto copied = publish(reservation, copyFileExclusively(sourcePath));
            if (copied) {
                unlinkQuietly(sourceFolder.get(), sourceName);
            }
            return copied;
        }
        if (error == std::errc::file_exists) {
            // Taken since the reservation looked: the next free name.
            cancelLocked(reservation);
            continue;
        }
        if (error) {
            cancelLocked(reservation);
            return FileSystemError{error.value()};
        }
        // The move succeeded, so the reservation is finished as publish finishes it: the entry is
        // dropped and the marker is removed through the store folder.
        m_outstanding.remove(reservation.artifact.id().rawValue);
        (void)files::removeAt(dirFd, encodedPath(reservation.marker.fileName()));
        files::syncDescriptor(dirFd);
        return reservation.artifact;
    }
    return CaptureFileStoreError::nameExhausted;
}

CaptureStoreResult<void> CaptureFileStore::checkReplaceable(const CaptureArtifact& artifact,
                                                            bool validatesFile) const {
    const QString path = standardisedPath(artifact.url());
    // Only images lying directly in this store's folder can be replaced; a movie or a file
    // elsewhere is foreignArtifact. Both paths are cleaned, so "/saves/./a.png" still matches
    // "/saves".
    if (QFileInfo(path).path() != m_folderPath || artifact.contentType().isMp4()) {
        return CaptureFileStoreError::foreignArtifact;
    }
    // The new revision is this one plus 1, so the largest 64-bit revision can take no further
    // edit.
    if (artifact.revision() == std::numeric_limits<std::uint64_t>::max()) {
        return CaptureFileStoreError::revisionExhausted;
    }
    if (validatesFile) {
        if (auto valid = ArtifactTransfer::validate(artifact); !valid) {
            return valid.error();
        }
    }
    return {};
}

QCoro::Task<CaptureStoreResult<CaptureArtifact>>
CaptureFileStore::replaceImage(QImage image, CaptureArtifact artifact, bool allowsDirectPath) {
    auto operation = [this, image = std::move(image), artifact = std::move(artifact),
                      allowsDirectPath]() -> QCoro::Task<CaptureStoreResult<CaptureArtifact>> {
        // The current file is validated before encoding, so a missing or damaged original fails
        // before any encode work.
        auto check = [this, artifact] { return checkReplaceable(artifact, true); };
        if (auto replaceable = co_await runInPool(std::move(check)); !replaceable) {
            co_return replaceable.error();
        }
        // The format comes from the artifact, so the edit keeps the file's own format and
        // extension.
        const ImageFormat format = *artifact.contentType().imageFormat();
        auto encode = [image, format, allowsDirectPath, audit = &m_conversionAudit] {
            return ImageExporter::encode(image, format, allowsDirectPath, audit);
        };
        auto bytes = co_await runInPool(std::move(encode));
        if (!bytes) {
            co_return bytes.error();
        }
        auto write = [this, artifact, data = std::move(bytes).value()] {
            return replaceContents(artifact, writeDataExclusively(data));
        };
        co_return co_await runInPool(std::move(write));
    };
    co_return co_await m_serial.run(std::move(operation));
}

CaptureStoreResult<CaptureArtifact>
CaptureFileStore::replaceContents(const CaptureArtifact& artifact, const CaptureWriter& writer) {
    // Checked again without validation, since replaceContents can also be called on its own.
    if (auto replaceable = checkReplaceable(artifact, false); !replaceable) {
        return replaceable.error();
    }
    // Unlike writeAndRename, the folder is only opened and never created, so an edit fails if its
    // folder is gone.
    files::UniqueFd folder = files::openFolder(encodedPath(m_folderPath));
    if (!folder.isValid()) {
        return FileSystemError{errno};
    }
    const int dirFd = folder.get();
    const QString name = QString::fromLatin1(CaptureFileNames::editPrefix) + upperUuid() +
                         QLatin1Char('.') + artifact.contentType().fileExtension();
    const TemporaryFile temporary{dirFd, encodedPath(name), m_folderPath + QLatin1Char('/') + name};
    const auto outcome = [&]() -> CaptureStoreResult<CaptureArtifact> {
        if (auto written = writer(temporary); !written) {
            return written.error();
        }
        // Edits are always validated in full; the byte-comparison shortcut is not used here.
        if (auto valid =
                ArtifactTransfer::validate(probeArtifact(temporary.path, artifact.contentType()));
            !valid) {
            return valid.error();
        }
        // The one rename that replaces: an edit of its own capture.
        if (!files::renameAt(dirFd, temporary.name, dirFd, encodedPath(artifact.fileName()))) {
            return CaptureFileStoreError::publicationFailed;
        }
        files::syncDescriptor(dirFd);
        // Same id, URL, type and pixel scale with the revision one higher: revision 3 becomes 4.
        return CaptureArtifact(artifact.id(), artifact.url(), artifact.contentType(),
                               artifact.revision() + 1, artifact.pixelScale());
    }();
    // After a successful rename the temporary's name no longer exists, so only a temporary left by
    // a failure is removed and reported here.
    reportLeftOver("Temporary left for the sweep:", files::removeAt(dirFd, temporary.name));
    return outcome;
}

} // namespace vimble
