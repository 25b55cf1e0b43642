// screen-access: whether this process may read the screen.

#include "DevCommand.h"

#include "VimbleCapture/ScreenAccess.h"

namespace vimble::devtool::screen_access_command {
namespace {

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Any argument counts as a usage error and returns 2.
    if (!args.isEmpty()) {
        err << "usage: screen-access\n";
        return 2;
    }
    // The command returns 0 whether access is granted or denied. The answer is in the printed
    // word, not the exit code.
    const ScreenAccess access(ScreenAccess::liveOperations());
    out << (access.hasAccess() ? "granted" : "denied") << '\n';
    return 0;
}

const Registration registration{QStringLiteral("screen-access"),
                                {QStringLiteral("screen-access  (granted or denied)"), run}};

} // namespace
} // namespace vimble::devtool::screen_access_command
