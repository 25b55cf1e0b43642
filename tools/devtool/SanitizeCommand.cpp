// sanitize STRING: the cleaned file-name prefix, between brackets so edge spaces show.

#include "DevCommand.h"

#include "VimbleCore/ExportNaming.h"

namespace vimble::devtool::sanitize_command {
namespace {

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "sanitize: expected exactly one STRING\n";
        return 2;
    }
    out << '[' << ExportNamePolicy::sanitizedPrefix(args.first()) << "]\n";
    return 0;
}

const Registration registration{QStringLiteral("sanitize"),
                                {QStringLiteral("sanitize STRING"), run}};

} // namespace
} // namespace vimble::devtool::sanitize_command
