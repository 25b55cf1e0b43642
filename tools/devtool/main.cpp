// vimble-devtool: checks the system's behaviour from the shell, one subcommand per concern.

#include "DevCommand.h"

#include <QCoreApplication>

#include <cstdio>

namespace vimble::devtool {

std::map<QString, DevCommand>& commands() {
    static std::map<QString, DevCommand> registry;
    return registry;
}

} // namespace vimble::devtool

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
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
    out.flush();
    err.flush();
    return status;
}
