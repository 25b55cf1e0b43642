// update check|set-aside: the application's update checker on another origin and trust.

#include "DevCommand.h"

#include "OrlinCommerceUpdates/SiteUpdateChecker.h"
#include "OrlinCommerceUpdates/UpdateChecker.h"
#include "OrlinCommerceUpdates/UpdateSite.h"

#include "Platform/Async/BlockingWait.h"
#include "Platform/Storage/FileUserDefaults.h"

namespace vimble::devtool::update_command {
namespace {

// Also serves as the registered usage text.
constexpr char kUsage[] = "update check --origin URL [--ca PEM] [--current V] | "
                          "update set-aside --origin URL [--current V]";

struct Options {
    QString verb;
    QUrl origin;
    QList<QSslCertificate> cas;
    // Without --current, the version built into this tool is used.
    QString current = compiledAppVersion();
};

// None (after a line on err) when the arguments are not usable.
std::optional<Options> parse(const QStringList& args, QTextStream& err) {
    Options options;
    options.verb = args.value(0);
    const bool check = options.verb == QLatin1String("check");
    if (!check && options.verb != QLatin1String("set-aside")) {
        err << "usage: vimble-devtool " << kUsage << '\n';
        return std::nullopt;
    }
    // Arguments come in name-value pairs. A trailing name with no value is refused.
    for (qsizetype i = 1; i < args.size(); i += 2) {
        const QString& name = args[i];
        if (i + 1 >= args.size()) {
            err << "update: " << name << " needs a value\n";
            return std::nullopt;
        }
        const QString& value = args[i + 1];
        if (name == QLatin1String("--origin")) {
            options.origin = QUrl(value, QUrl::StrictMode);
        } else if (name == QLatin1String("--current")) {
            options.current = value;
        } else if (name == QLatin1String("--ca") && check) {
            // A PEM file may hold several certificates, and all of them are kept. A file yielding
            // none is refused.
            options.cas = QSslCertificate::fromPath(value, QSsl::Pem);
            if (options.cas.isEmpty()) {
                err << "update: no PEM certificate in " << value << '\n';
                return std::nullopt;
            }
        } else {
            err << "usage: vimble-devtool " << kUsage << '\n';
            return std::nullopt;
        }
    }
    // This check runs after the loop, so a missing --origin is judged here as an empty URL.
    if (!isValidUpdateOrigin(options.origin)) {
        err << "update: the origin must be https://HOST[:PORT] without a path\n";
        return std::nullopt;
    }
    return options;
}

void printOffer(const UpdateChecker& checker, QTextStream& out) {
    if (const auto& offer = checker.available()) {
        out << "offer " << offer->version << ' ' << offer->download.toString() << '\n';
    } else {
        out << "offer none\n";
    }
}

// Exits with 2 for unusable arguments and 1 when the user defaults cannot be opened. It exits with
// 0 whenever the checker ran, even if its check failed.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto options = parse(args, err);
    if (!options) {
        return 2;
    }
    const auto defaults = FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain));
    if (!defaults) {
        err << "update: cannot open the user defaults\n";
        return 1;
    }
    const auto checker =
        makeSiteUpdateChecker(options->origin, options->cas, options->current, *defaults);
    if (options->verb == QLatin1String("set-aside")) {
        checker->setAside();
        // The offer is printed right after setting aside, so the result of setting it aside shows
        // in the output.
        printOffer(*checker, out);
        return 0;
    }
    QString outcome;
    // Without a current version, no check is started and the outcome is "no-version".
    if (!checker->current()) {
        outcome = QStringLiteral("no-version");
    } else {
        checker->checkIfDue();
        const auto check = checker->runningCheck();
        // checkIfDue may start nothing, and having no running check is reported as "not-due".
        if (!check.valid()) {
            outcome = QStringLiteral("not-due");
        } else {
            // Blocks this thread until the check answers. A failure is printed by its name.
            const auto checked = waitBlocking(check.result());
            outcome = checked ? QStringLiteral("answered") : updateFailureName(checked.error());
        }
    }
    // Output is two lines, for example "check answered" followed by "offer VERSION URL" or "offer
    // none".
    out << "check " << outcome << '\n';
    printOffer(*checker, out);
    return 0;
}

const Registration registration{QStringLiteral("update"), {QString::fromLatin1(kUsage), run}};

} // namespace
} // namespace vimble::devtool::update_command
