// location show|set DIR|reset|acquire: the save folder over the user's defaults.

#include "DevCommand.h"

#include "Platform/Storage/FileUserDefaults.h"
#include "VimbleFiles/SaveLocation.h"

#include <QDir>
#include <QFileInfo>

namespace vimble::devtool::location_command {
namespace {

// Every unknown subcommand or wrong argument count ends here with exit code 2.
int usageError(QTextStream& err) {
    err << "usage: location show | location set DIR | location reset | location acquire\n";
    return 2;
}

// Cleans the folder's local path and marks where it came from, e.g. "/home/u/Pictures (default)".
QString shown(const SaveLocation& location) {
    return QDir::cleanPath(location.folderURL().toLocalFile()) +
           (location.isDefault() ? QStringLiteral(" (default)") : QStringLiteral(" (chosen)"));
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString sub = args.value(0);
    const auto defaults = FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain));
    // Stops with exit 1 before a SaveLocation is built if the defaults cannot be opened.
    if (!defaults) {
        err << "location: cannot open the user defaults\n";
        return 1;
    }
    // SaveLocation reports its problems through this callback, one sentence per line on err.
    SaveLocation location(*defaults, SaveLocation::defaultFolder(),
                          [&err](const QString& sentence) { err << sentence << '\n'; });
    if (sub == QLatin1String("show") && args.size() == 1) {
        out << shown(location) << '\n';
        return 0;
    }
    if (sub == QLatin1String("set") && args.size() == 2) {
        // DIR is made absolute against the working directory. The change is treated as failed when
        // errorMessage differs after the call; in that case nothing is printed on out.
        const auto before = location.errorMessage();
        location.useChosenFolder(QUrl::fromLocalFile(QFileInfo(args[1]).absoluteFilePath()));
        if (location.errorMessage() != before) {
            return 1;
        }
        out << shown(location) << '\n';
        return 0;
    }
    if (sub == QLatin1String("reset") && args.size() == 1) {
        location.resetToDefault();
        out << shown(location) << '\n';
        return 0;
    }
    if (sub == QLatin1String("acquire") && args.size() == 1) {
        // If access fails, the error's message is printed and the exit code is 1. Otherwise the
        // granted folder is printed with "(scoped)" or "(unscoped)".
        const auto lease = location.acquireAccess();
        if (!lease) {
            err << "location: " << QString::fromStdString(lease.error().message()) << '\n';
            return 1;
        }
        const auto& access = lease.value();
        out << QDir::cleanPath(access->url().toLocalFile())
            << (access->isScoped() ? " (scoped)" : " (unscoped)") << '\n';
        return 0;
    }
    return usageError(err);
}

const Registration registration{
    QStringLiteral("location"),
    {QStringLiteral("location show | set DIR | reset | acquire: the save folder"), run}};

} // namespace
} // namespace vimble::devtool::location_command
