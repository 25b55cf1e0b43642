// selection-keys: Escape and Space as the selection's temporary hot keys, reported as they come.

#include "DevCommand.h"

#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/XcbConnection.h"
#include "VimbleCapture/SelectionKeys.h"

#include <QCoreApplication>
#include <QTimer>

namespace vimble::devtool::selection_keys_command {
namespace {

// Reads the flags left to right: `--no-space` leaves Space out of the hot keys, and `--timeout S`
// needs a positive number after it. Anything else, including a trailing `--timeout` with no value,
// ends the loop and returns 2.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool includesSpace = true;
    double timeoutS = 10;
    bool ok = true;
    // The loop tests `ok` first, so parsing stops at the first bad argument.
    for (int i = 0; ok && i < args.size(); ++i) {
        if (args[i] == QLatin1String("--no-space")) {
            includesSpace = false;
        } else if (args[i] == QLatin1String("--timeout") && i + 1 < args.size()) {
            timeoutS = args[++i].toDouble(&ok);
            ok = ok && timeoutS > 0;
        } else {
            ok = false;
        }
    }
    if (!ok) {
        err << "usage: " << commands().at(QStringLiteral("selection-keys")).usage << '\n';
        return 2;
    }
    // Without an X display there is nowhere to register hot keys, so the command exits with 1.
    auto connection = XcbConnection::open();
    if (!connection) {
        err << "selection-keys: no X display\n";
        return 1;
    }
    X11HotKeys hotKeys(*connection);
    // Flushes after every line so that a process reading the pipe sees each key event when it
    // happens.
    const auto print = [&out](const char* line) {
        out << line << '\n';
        out.flush();
    };
    // `keys` and its callbacks borrow `print` and `hotKeys` by reference, so all three must stay
    // alive until `exec` returns.
    SelectionKeys keys(
        hotKeys, [&print] { print("cancel"); },
        [&print](bool pressed) { print(pressed ? "space pressed" : "space released"); },
        includesSpace);
    // "ready" goes to stderr only after the keys exist, so a driver can wait for it before it
    // presses anything.
    err << "ready\n";
    err.flush();
    // The cast truncates the delay: 1.2345 s becomes 1234 ms.
    QTimer::singleShot(static_cast<int>(timeoutS * 1000), QCoreApplication::instance(),
                       &QCoreApplication::quit);
    // Returns 0 whether or not any key arrived.
    QCoreApplication::exec();
    return 0;
}

const Registration registration{QStringLiteral("selection-keys"),
                                {QStringLiteral("selection-keys [--no-space] [--timeout S]"), run}};

} // namespace
} // namespace vimble::devtool::selection_keys_command
