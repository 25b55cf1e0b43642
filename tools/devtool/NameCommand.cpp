// name --scheme counter|timestamp ...: the file name ExportNaming gives, or the error's case name.

#include "DevCommand.h"

#include "VimbleCore/ExportNaming.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace vimble::devtool::name_command {
namespace {

// "mp4" is matched explicitly; any other name has to be an ImageFormat raw value, e.g. "png".
// Anything else gives nullopt.
std::optional<ArtifactContentType> contentType(const QString& name) {
    if (name == QLatin1String("mp4")) {
        return ArtifactContentType::mp4();
    }
    if (const auto format = fromRawValue<ImageFormat>(name)) {
        return ArtifactContentType::image(*format);
    }
    return std::nullopt;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto fail = [&](const QString& why) {
        err << "name: " << why << '\n';
        return 2;
    };
    // Default values for the options that have them. Options left unset are read later as empty
    // strings through operator[].
    std::map<QString, QString> options{{QStringLiteral("--type"), QStringLiteral("png")},
                                       {QStringLiteral("--prefix"), QString()},
                                       {QStringLiteral("--start"), QStringLiteral("0")},
                                       {QStringLiteral("--attempt"), QStringLiteral("0")}};
    const ExportNameWords defaults;
    options[QStringLiteral("--screenshot-word")] = defaults.screenshot;
    options[QStringLiteral("--recording-word")] = defaults.recording;
    options[QStringLiteral("--connector")] = defaults.connector;
    // These three options are accepted but have no default. If --scheme is left out, it reads as
    // empty and ends at the scheme error.
    const QStringList known{"--scheme", "--time", "--tz"};
    // Arguments are read strictly in pairs. A repeated option overwrites the earlier one, e.g.
    // "--start 5 --start 7" uses 7. An odd count fails on the missing value.
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (!options.contains(args[i]) && !known.contains(args[i])) {
            return fail(QStringLiteral("unknown option ") + args[i]);
        }
        if (i + 1 >= args.size()) {
            return fail(QStringLiteral("missing value after ") + args[i]);
        }
        options[args[i]] = args[i + 1];
    }

    // The type and the attempt are checked before the scheme, so their errors come first.
    const auto type = contentType(options["--type"]);
    if (!type) {
        return fail(QStringLiteral("--type must be png, jpeg, webp or mp4"));
    }
    bool attemptOk = false;
    // Text that is not an unsigned 64-bit number, including an empty string, fails with exit code
    // 2.
    const std::uint64_t attempt = options["--attempt"].toULongLong(&attemptOk);
    if (!attemptOk) {
        return fail(QStringLiteral("--attempt must be an unsigned 64-bit number"));
    }

    // Exactly one branch fills naming; the else branch returns first, so the later dereference
    // always has a value.
    std::optional<ExportNaming> naming;
    // Under the counter scheme, time and zone stay default-constructed and are still passed to
    // fileName.
    QDateTime time;
    QTimeZone zone;
    const QString scheme = options["--scheme"];
    if (scheme == QLatin1String("counter")) {
        bool startOk = false;
        const std::uint64_t start = options["--start"].toULongLong(&startOk);
        if (!startOk) {
            return fail(QStringLiteral("--start must be an unsigned 64-bit number"));
        }
        naming = ExportNaming::counter(options["--prefix"], start);
    } else if (scheme == QLatin1String("timestamp")) {
        time = QDateTime::fromString(options["--time"], Qt::ISODate);
        if (!time.isValid()) {
            return fail(QStringLiteral("--time must be an ISO 8601 date and time"));
        }
        // The time zone id is read as bytes. Leaving out --tz gives an empty id, which is invalid
        // and rejected.
        zone = QTimeZone(options["--tz"].toUtf8());
        if (!zone.isValid()) {
            return fail(QStringLiteral("--tz must be a known IANA time-zone id"));
        }
        naming = ExportNaming::timestamp();
    } else {
        return fail(QStringLiteral("--scheme must be counter or timestamp"));
    }

    const ExportNameWords words{options["--screenshot-word"], options["--recording-word"],
                                options["--connector"]};
    // A naming failure goes to out as "error: " plus its raw value, with exit code 1. Argument
    // errors go to err with exit code 2.
    const ExportNameResult result = naming->fileName(*type, time, attempt, words, zone);
    if (!result) {
        out << "error: " << rawValue(result.error()) << '\n';
        return 1;
    }
    out << result.value() << '\n';
    return 0;
}

const Registration registration{
    QStringLiteral("name"),
    {QStringLiteral("name --scheme counter [--prefix P] [--start N] [--attempt A] "
                    "[--type png|jpeg|webp|mp4]\n"
                    "  name --scheme timestamp --time ISO8601 --tz IANA [--type T] [--attempt A] "
                    "[--screenshot-word W] [--recording-word W] [--connector C]"),
     run}};

} // namespace
} // namespace vimble::devtool::name_command
