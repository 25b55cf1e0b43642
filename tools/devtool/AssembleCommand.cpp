// assemble OUT SEG...: joins the segments into OUT, prints the movie's duration or the error case.

#include "DevCommand.h"

#include "Platform/Media/RecordingAssembler.h"
#include "Platform/Media/RecordingSegment.h"

#include <QFileInfo>

namespace vimble::devtool {
namespace {

QString failureName(const AssemblyFailure& failure) {
    if (const auto* error = std::get_if<RecordingAssemblyError>(&failure)) {
        return rawValue(*error);
    }
    return std::holds_alternative<MediaError>(failure) ? QStringLiteral("mediaError")
                                                       : QStringLiteral("cancelled");
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    av_log_set_level(AV_LOG_ERROR); // the muxer's progress notes are no output of ours
    if (args.isEmpty()) {
        err << "assemble: expected OUT SEG...\n";
        return 2;
    }
    const QUrl output = QUrl::fromLocalFile(QFileInfo(args.first()).absoluteFilePath());
    QList<QUrl> segments;
    for (const QString& arg : args.mid(1)) {
        segments.append(QUrl::fromLocalFile(QFileInfo(arg).absoluteFilePath()));
    }
    if (const AssemblyResult failure = RecordingAssembler::assemble(segments, output)) {
        out << failureName(*failure) << '\n';
        if (const auto* media = std::get_if<MediaError>(&*failure)) {
            err << "assemble: " << media->text << '\n';
        }
        return 1;
    }
    auto opened = openSegment(output.toLocalFile(), {});
    if (auto* input = std::get_if<FormatInput>(&opened); input && (*input)->duration > 0) {
        out << QString::number(static_cast<double>((*input)->duration) / AV_TIME_BASE, 'f', 3)
            << '\n';
        return 0;
    }
    err << "assemble: the joined movie cannot be read back\n";
    return 1;
}

const Registration registration{QStringLiteral("assemble"),
                                {QStringLiteral("assemble OUT SEG...  (OUT must not exist)"), run}};

} // namespace
} // namespace vimble::devtool
