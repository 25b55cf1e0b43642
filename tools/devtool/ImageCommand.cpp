// image encode|validate|thumbnail: our encoders and the capture file checks on files.

#include "DevCommand.h"
#include "FileTypes.h"

#include "CaptureInfrastructure/ArtifactTransfer.h"
#include "CaptureInfrastructure/ImageExporter.h"

#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace vimble::devtool::image_command {
namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit. If opening, a short
// write or the commit fails, any existing file stays as it was.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

int usageError(QTextStream& err) {
    err << "usage: image encode --format png|jpeg|webp IN OUT | image validate FILE"
           " | image thumbnail --max N IN OUT\n";
    return 2;
}

// Takes the arguments after "encode": --format F IN OUT. value(1) returns an empty string when it
// is missing, so the format lookup is harmless before the count check.
int encode(const QStringList& args, QTextStream& err) {
    const auto format = fromRawValue<ImageFormat>(args.value(1));
    if (args.size() != 4 || args[0] != QLatin1String("--format") || !format) {
        return usageError(err);
    }
    // The image is read from content through QImageReader, not by extension. A null image reports
    // the reader's error string.
    QImageReader reader(args[2]);
    const QImage image = reader.read();
    if (image.isNull()) {
        err << "image: cannot read " << args[2] << ": " << reader.errorString() << '\n';
        return 1;
    }
    const auto bytes = ImageExporter::encode(image, *format);
    if (!bytes) {
        err << rawValue(bytes.error()) << '\n';
        return 1;
    }
    if (!writeFile(args[3], bytes.value())) {
        err << "image: cannot write " << args[3] << '\n';
        return 1;
    }
    return 0;
}

int validate(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        return usageError(err);
    }
    // The type comes only from the extension. An unknown extension gives exit 2 before any file
    // access.
    const auto type = contentTypeForPath(args[0]);
    if (!type) {
        err << "image: unknown file type " << args[0] << '\n';
        return 2;
    }
    const CaptureArtifact artifact(ArtifactID::generate(),
                                   QUrl::fromLocalFile(QFileInfo(args[0]).absoluteFilePath()),
                                   *type, 0, 1);
    // Prints "ok" or the failure's raw value to out, with exit 0 or 1 to match.
    const auto valid = ArtifactTransfer::validate(artifact);
    out << (valid ? QStringLiteral("ok") : rawValue(valid.error())) << '\n';
    return valid ? 0 : 1;
}

int thumbnail(const QStringList& args, QTextStream& err) {
    bool sizeOk = false;
    // Takes the arguments after "thumbnail": --max N IN OUT, where N must parse as an int.
    const int maxPixelSize = args.value(1).toInt(&sizeOk);
    if (args.size() != 4 || args[0] != QLatin1String("--max") || !sizeOk) {
        return usageError(err);
    }
    const auto inType = contentTypeForPath(args[2]);
    const auto outType = contentTypeForPath(args[3]);
    // Both paths must map to an image format. .mp4 has a content type but no image format, so it
    // is rejected here too.
    if (!inType || !inType->imageFormat() || !outType || !outType->imageFormat()) {
        err << "image: IN and OUT must end in .png, .jpg or .webp\n";
        return 2;
    }
    // Loads a bounded-size image from IN and re-encodes it in OUT's format, so a .png IN with a
    // .jpg OUT also converts the format.
    const auto image =
        ImageExporter::loadThumbnail(QUrl::fromLocalFile(QFileInfo(args[2]).absoluteFilePath()),
                                     *inType->imageFormat(), maxPixelSize);
    if (!image) {
        err << rawValue(image.error()) << '\n';
        return 1;
    }
    const auto bytes = ImageExporter::encode(image.value(), *outType->imageFormat());
    if (!bytes) {
        err << rawValue(bytes.error()) << '\n';
        return 1;
    }
    if (!writeFile(args[3], bytes.value())) {
        err << "image: cannot write " << args[3] << '\n';
        return 1;
    }
    return 0;
}

// Dispatches on the first argument and passes the rest on. A missing or unknown verb is a usage
// error with exit 2.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString sub = args.value(0);
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("encode")) {
        return encode(rest, err);
    }
    if (sub == QLatin1String("validate")) {
        return validate(rest, out, err);
    }
    if (sub == QLatin1String("thumbnail")) {
        return thumbnail(rest, err);
    }
    return usageError(err);
}

const Registration registration{
    QStringLiteral("image"),
    {QStringLiteral("image encode --format png|jpeg|webp IN OUT | image validate FILE | image "
                    "thumbnail --max N IN OUT"),
     run}};

} // namespace
} // namespace vimble::devtool::image_command
