// vimble-devtool: checks the system's behaviour from the shell, one subcommand per concern.

#include "DevCommand.h"

#include "Platform/Async/BlockingWait.h"
#include "VimblePlatform/AudioInputDevices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace vimble::devtool {

std::map<QString, DevCommand>& commands() {
    static std::map<QString, DevCommand> registry;
    return registry;
}

std::set<QString>& guiCommands() {
    static std::set<QString> names;
    return names;
}

std::set<QString>& widgetCommands() {
    static std::set<QString> names;
    return names;
}

} // namespace vimble::devtool

int main(int argc, char** argv) {
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString verb =
        argc > 2 ? command + QLatin1Char(' ') + QString::fromLocal8Bit(argv[2]) : QString();
    const bool widgets = vimble::devtool::widgetCommands().contains(command) ||
                         vimble::devtool::widgetCommands().contains(verb);
    const bool gui = vimble::devtool::guiCommands().contains(command);
    if ((gui || (widgets && qEnvironmentVariableIsEmpty("DISPLAY"))) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt would take options such as --display for itself: a window-showing command's arguments
    // are all its own.
    int ownArgc = 1;
    QStringList ownArgs;
    for (int i = 0; i < argc; ++i) {
        ownArgs << QString::fromLocal8Bit(argv[i]);
    }
    std::unique_ptr<QCoreApplication> application;
    if (widgets) {
        application = std::make_unique<QApplication>(ownArgc, argv);
    } else if (gui) {
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationVersion(QStringLiteral(VIMBLE_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = (widgets ? ownArgs : app.arguments()).mid(1);
    const auto& registry = vimble::devtool::commands();

    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        (args.isEmpty() ? err : out) << "usage: vimble-devtool COMMAND [ARGS...]\n";
        for (const auto& [name, command] : registry) {
            (args.isEmpty() ? err : out) << "  " << command.usage << '\n';
        }
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    const auto found = registry.find(name);
    if (found == registry.end()) {
        err << "vimble-devtool: unknown command " << name << '\n';
        return 2;
    }
    const int status = found->second.run(args, out, err);
    // A microphone list the command showed asked the sound server; the question ends on the event
    // loop, so it ends here rather than stay suspended at exit.
    vimble::waitBlocking(vimble::AudioInputDevices::finishAsking());
    out.flush();
    err.flush();
    return status;
}
