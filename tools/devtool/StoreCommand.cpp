// store save|replace|import|sweep: the capture file store on a folder.

#include "DevCommand.h"
#include "FileTypes.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "CaptureInfrastructure/StaleFileSweep.h"
#include "Platform/Async/BlockingWait.h"
#include "Platform/Media/PlayableMovie.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>

namespace vimble::devtool::store_command {
namespace {

// Every usage error from the four subcommands ends here with exit code 2.
int usageError(QTextStream& err) {
    err << "usage: store save --folder D --format png|jpeg|webp (--prefix P --start N | "
           "--timestamp)"
           " IN | store replace FILE IN | store import --folder D (--prefix P --start N |"
           " --timestamp) MOVIE | store sweep --folder D\n";
    return 2;
}

// `folder` is absolute. `format` is set only for `save`. `rest` holds the arguments left after the
// options.
struct StoreArgs {
    QString folder;
    std::optional<ImageFormat> format;
    std::optional<ExportNaming> naming;
    QStringList rest;
};

// Parses the options shared by save and import; none on a usage error.
std::optional<StoreArgs> parse(QStringList args, bool wantsFormat) {
    // Options are taken from the front for as long as they start with "--". "--folder d
    // --timestamp in.png" leaves ["in.png"] in `rest`.
    StoreArgs parsed;
    QString prefix;
    std::optional<std::uint64_t> start;
    bool timestamp = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--timestamp")) {
            timestamp = true;
            continue;
        }
        // Every option except `--timestamp` needs a value, so a trailing "--folder" fails.
        if (args.isEmpty()) {
            return std::nullopt;
        }
        const QString value = args.takeFirst();
        if (option == QLatin1String("--folder")) {
            parsed.folder = QFileInfo(value).absoluteFilePath();
        } else if (option == QLatin1String("--format") && wantsFormat) {
            parsed.format = fromRawValue<ImageFormat>(value);
            if (!parsed.format) {
                return std::nullopt;
            }
        } else if (option == QLatin1String("--prefix")) {
            prefix = value;
        } else if (option == QLatin1String("--start")) {
            bool ok = false;
            // A value that is not an unsigned number, such as "-1" or "x", fails.
            start = value.toULongLong(&ok);
            if (!ok) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    // Exactly one of `--timestamp` and `--start` must be given; both or neither fail. `--prefix`
    // is optional and is used only with `--start`.
    if (parsed.folder.isEmpty() || (wantsFormat && !parsed.format) ||
        timestamp == start.has_value()) {
        return std::nullopt;
    }
    parsed.naming = timestamp
                        ? ExportNaming::timestamp()
                        : ExportNaming::counter(ExportNamePolicy::sanitizedPrefix(prefix), *start);
    parsed.rest = args;
    return parsed;
}

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// Prints the reader's own error text when the image cannot be decoded.
std::optional<QImage> readImage(const QString& path, QTextStream& err) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        err << "store: cannot read " << path << ": " << reader.errorString() << '\n';
        return std::nullopt;
    }
    return image;
}

// Reserves a name, reads the store's next number, then writes the image into the reserved name. It
// prints "NAME next N", or "next none" when the store has no next number.
int save(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto parsed = parse(args, true);
    if (!parsed || parsed->rest.size() != 1) {
        return usageError(err);
    }
    const auto image = readImage(parsed->rest[0], err);
    if (!image) {
        return 1;
    }
    CaptureFileStore store(QUrl::fromLocalFile(parsed->folder), *parsed->naming);
    auto reservation = store.reserveName(ArtifactContentType::image(*parsed->format), 1);
    if (!reservation) {
        err << describe(reservation.error()) << '\n';
        return 1;
    }
    // The number is read after the reservation and before the write.
    const auto next = store.nextNumber();
    const auto saved = waitBlocking(store.writeImage(*image, true, reservation.value()));
    if (!saved) {
        err << describe(saved.error()) << '\n';
        return 1;
    }
    out << saved.value().fileName() << " next "
        << (next ? QString::number(*next) : QStringLiteral("none")) << '\n';
    return 0;
}

int replace(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2) {
        return usageError(err);
    }
    // FILE is made absolute first, so its folder and name are resolved against the current
    // directory.
    const QFileInfo file(absolute(args[0]));
    const std::optional<ImageFormat> format = imageFormatForPath(file.filePath());
    if (!format) {
        err << "store: FILE must end in .png, .jpg or .webp\n";
        return 2;
    }
    const auto image = readImage(args[1], err);
    if (!image) {
        return 1;
    }
    // The store sits on FILE's own folder. Its naming does not matter here because the name is
    // already fixed.
    CaptureFileStore store(QUrl::fromLocalFile(file.path()), ExportNaming::timestamp());
    // Describes the existing file as a new artifact with a fresh ID, so the replacement goes to
    // that path.
    const CaptureArtifact artifact(ArtifactID::generate(),
                                   QUrl::fromLocalFile(file.absoluteFilePath()),
                                   ArtifactContentType::image(*format), 0, 1);
    const auto replaced = waitBlocking(store.replaceImage(*image, artifact, true));
    if (!replaced) {
        err << describe(replaced.error()) << '\n';
        return 1;
    }
    // Prints the revision the replaced artifact reports.
    out << "revision " << replaced.value().revision() << '\n';
    return 0;
}

int import(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto parsed = parse(args, false);
    if (!parsed || parsed->rest.size() != 1) {
        return usageError(err);
    }
    CaptureFileStore store(QUrl::fromLocalFile(parsed->folder), *parsed->naming);
    // The movie check is set before the import, so `isPlayableMovie` is available to the store
    // during the import.
    store.setMovieCheck(isPlayableMovie);
    const auto imported =
        waitBlocking(store.importRecording(QUrl::fromLocalFile(absolute(parsed->rest[0]))));
    if (!imported) {
        err << describe(imported.error()) << '\n';
        return 1;
    }
    out << imported.value().fileName() << '\n';
    return 0;
}

// Takes exactly `--folder D`. Files are judged stale against the current time. It prints each
// removed name and returns 0 even when nothing was removed.
int sweep(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2 || args[0] != QLatin1String("--folder")) {
        return usageError(err);
    }
    const QStringList removed =
        sweepStaleFiles(QUrl::fromLocalFile(absolute(args[1])), QDateTime::currentDateTime());
    for (const QString& name : removed) {
        out << name << '\n';
    }
    return 0;
}

// Dispatches on the first argument and passes the rest on. A missing or unknown subcommand gets
// the usage error.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString sub = args.value(0);
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("save")) {
        return save(rest, out, err);
    }
    if (sub == QLatin1String("replace")) {
        return replace(rest, out, err);
    }
    if (sub == QLatin1String("import")) {
        return import(rest, out, err);
    }
    if (sub == QLatin1String("sweep")) {
        return sweep(rest, out, err);
    }
    return usageError(err);
}

const Registration registration{
    QStringLiteral("store"),
    {QStringLiteral("store save|replace|import|sweep: write captures into a folder"), run}};

} // namespace
} // namespace vimble::devtool::store_command
