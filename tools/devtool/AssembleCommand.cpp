// assemble OUT SEG...: joins the segments into OUT, prints the movie's duration or the error case.

#include "DevCommand.h"

#include "Platform/Async/BlockingWait.h"
#include "Platform/Media/RecordingAssembler.h"
#include "Platform/Media/RecordingSegment.h"

#include <QFileInfo>

namespace vimble::devtool::assemble_command {
namespace {

// A RecordingAssemblyError prints as its raw value; any other failure prints as "mediaError".
QString failureName(const AssemblyFailure& failure) {
    if (const auto* error = std::get_if<RecordingAssemblyError>(&failure)) {
        return rawValue(*error);
    }
    return QStringLiteral("mediaError");
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    av_log_set_level(AV_LOG_ERROR); // the muxer's progress notes are no output of ours
    if (args.isEmpty()) {
        err << "assemble: expected OUT SEG...\n";
        return 2;
    }
    // Relative paths are resolved against the working directory before they become file URLs.
    const QUrl output = QUrl::fromLocalFile(QFileInfo(args.first()).absoluteFilePath());
    QList<QUrl> segments;
    for (const QString& arg : args.mid(1)) {
        segments.append(QUrl::fromLocalFile(QFileInfo(arg).absoluteFilePath()));
    }
    const AssemblyResult joined = waitBlocking(RecordingAssembler::assemble(segments, output));
    if (!joined) {
        // The failure's name goes to stdout, where a success prints the duration, so a caller
        // reads either outcome from one stream; only a media error adds its text on stderr.
        out << failureName(joined.error()) << '\n';
        if (const auto* media = std::get_if<MediaError>(&joined.error())) {
            err << "assemble: " << media->text << '\n';
        }
        return 1;
    }
    const auto opened = openMovieFile(output.toLocalFile());
    // The duration is counted in AV_TIME_BASE units: 12345678 of them print as "12.346". A zero or
    // negative duration counts as unreadable.
    if (opened && (*opened)->duration > 0) {
        out << QString::number(static_cast<double>((*opened)->duration) / AV_TIME_BASE, 'f', 3)
            << '\n';
        return 0;
    }
    err << "assemble: the joined movie cannot be read back\n";
    return 1;
}

const Registration registration{QStringLiteral("assemble"),
                                {QStringLiteral("assemble OUT SEG...  (OUT must not exist)"), run}};

} // namespace
} // namespace vimble::devtool::assemble_command
