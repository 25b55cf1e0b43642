// login status|on|off [--exec PATH]: the open-at-login state over the autostart folder.

#include "DevCommand.h"

#include "OrlinUI/LoginItem.h"
#include "Platform/Files/PlatformFiles.h"
#include "Platform/Login/AutostartLoginItems.h"

namespace vimble::devtool::login_command {
namespace {

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    // The usage text comes from the registered login entry, so it always matches the registration
    // below.
    const auto usage = [&] {
        err << "usage: " << commands().at(QStringLiteral("login")).usage << '\n';
        return 2;
    };
    const QString action = args.value(0);
    // The action is checked before any option, so a bad action gets the usage line even when the
    // options are valid.
    if (action != QLatin1String("status") && action != QLatin1String("on") &&
        action != QLatin1String("off")) {
        return usage();
    }
    AutostartLoginItems::Setup setup = AutostartLoginItems::defaultSetup();
    // Only "--exec PATH" pairs are accepted. A trailing --exec with no path, or any other word,
    // gets the usage line. With repeated --exec options the last one is used.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--exec") && i + 1 < args.size()) {
            setup.program = files::encodedPath(args[++i]);
        } else {
            return usage();
        }
    }
    LoginItem item(std::make_shared<AutostartLoginItems>(setup));
    // status changes nothing. For on and off, the state printed afterwards is read back from the
    // item, so it shows what actually took effect.
    if (action != QLatin1String("status")) {
        item.setEnabled(action == QLatin1String("on"));
    }
    // Flushes anything already on err before the state line goes to out.
    err.flush();
    out << (item.enabled() ? "enabled" : "disabled") << '\n';
    return 0;
}

const Registration registration{
    QStringLiteral("login"),
    {QStringLiteral("login status|on|off [--exec PATH]  (prints enabled or disabled)"), run}};

} // namespace
} // namespace vimble::devtool::login_command
