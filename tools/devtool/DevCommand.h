#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>
#include <set>

namespace vimble::devtool {

// One subcommand: takes the arguments after its name, prints to out/err, returns the exit code.
struct DevCommand {
    QString usage;
    std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)> run;
};

std::map<QString, DevCommand>& commands();

// Subcommands that draw text get a QGuiApplication (offscreen unless a platform is chosen).
std::set<QString>& guiCommands();

// Subcommands that open widgets get a QApplication on the session's own display (offscreen
// without one); "name verb" names one verb of a subcommand.
std::set<QString>& widgetCommands();

// Registers a subcommand at start-up: static const Registration r{"name", {usage, run}};
struct Registration {
    Registration(const QString& name, DevCommand command) {
        commands().emplace(name, std::move(command));
    }
};

} // namespace vimble::devtool
