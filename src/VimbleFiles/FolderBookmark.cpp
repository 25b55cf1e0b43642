/*
 * Records a folder as compact JSON holding its cleaned absolute path and the device and inode that
 * stat reports for it, and checks such a record later. make stats the path and writes the record.
 * resolve parses it, stats the path again and accepts it only when the device and inode still
 * match, so another folder now at that path is refused as mismatch. isFolder compares an open
 * descriptor against the same recorded pair.
 */
#include "VimbleFiles/FolderBookmark.h"

#include "Platform/Files/PlatformFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace vimble::FolderBookmark {
namespace {

const QString pathKey = QStringLiteral("path");
const QString deviceKey = QStringLiteral("device");
const QString inodeKey = QStringLiteral("inode");

} // namespace

Result<QByteArray, BookmarkError> make(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    struct stat info {};
    // Relative paths are refused as notFound, the same as a path stat cannot reach.
    if (!clean.startsWith(QLatin1Char('/')) ||
        ::stat(files::encodedPath(clean).constData(), &info) != 0) {
        return BookmarkError::notFound;
    }
    // Integers as text: JSON numbers would lose 64-bit inodes.
    const QJsonObject record{{pathKey, clean},
                             {deviceKey, QString::number(quint64(info.st_dev))},
                             {inodeKey, QString::number(quint64(info.st_ino))}};
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

Result<ResolvedBookmark, BookmarkError> resolve(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    const QJsonObject record = document.object();
    const QString path = record.value(pathKey).toString();
    bool deviceOk = false;
    bool inodeOk = false;
    // A missing or non-string field reads as an empty string, which toULongLong rejects, so an
    // absent field ends as malformed rather than as zero.
    const quint64 device = record.value(deviceKey).toString().toULongLong(&deviceOk);
    const quint64 inode = record.value(inodeKey).toString().toULongLong(&inodeOk);
    // The fields are read before isObject is checked: on non-object input object() is empty, so
    // the reads do no harm and this one test covers them all.
    if (!document.isObject() || !path.startsWith(QLatin1Char('/')) || !deviceOk || !inodeOk) {
        return BookmarkError::malformed;
    }
    struct stat info {};
    if (::stat(files::encodedPath(path).constData(), &info) != 0) {
        return BookmarkError::notFound;
    }
    // stat follows links, so a link placed at the path is judged by the folder it points to.
    if (quint64(info.st_dev) != device || quint64(info.st_ino) != inode) {
        return BookmarkError::mismatch;
    }
    return ResolvedBookmark{path, device, inode};
}

} // namespace vimble::FolderBookmark

namespace vimble {

// Compares the folder actually open, whatever the path holds now; a failed fstat gives false.
bool ResolvedBookmark::isFolder(int folderFd) const {
    struct stat info {};
    return ::fstat(folderFd, &info) == 0 && quint64(info.st_dev) == device &&
           quint64(info.st_ino) == inode;
}

} // namespace vimble
