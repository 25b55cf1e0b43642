// kv set|get|remove|watch: the folder-backed sync store of VIMBLE_SYNC_DIR, as this machine.

#include "DevCommand.h"

#include "Platform/Storage/FolderKeyValueStore.h"

#include <QCoreApplication>
#include <QTimer>

namespace vimble::devtool::kv_command {
namespace {

// Writes one change as a single line, e.g. "change reason=2 keys=a,b". A change with no reason
// prints -1 and one with no keys prints nothing after "keys=". The flush lets a process reading
// the pipe see each change as soon as it arrives.
void printChange(QTextStream& out, const KeyValueStoreChange& change) {
    out << "change reason=" << change.reason.value_or(-1)
        << " keys=" << change.changedKeys.value_or(QStringList()).join(QLatin1Char(',')) << '\n';
    out.flush();
}

// Picks a branch by the verb and the exact argument count, so "set k" or "get k extra" gets the
// usage line and exit code 2. The store is built from the environment's options on each run.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString verb = args.value(0);
    FolderKeyValueStore store(FolderKeyValueStore::Options::fromEnvironment());

    if (verb == QLatin1String("set") && args.size() == 3) {
        // A set counts as refused only if a quota-violation change arrives while pending events
        // are processed. A refused set prints that change and exits 1.
        bool refused = false;
        QObject::connect(
            &store, &KeyValueStore::changedExternally, [&](const KeyValueStoreChange& change) {
                printChange(out, change);
                refused =
                    refused || change.reason == reasonCode(KeyValueChangeReason::quotaViolation);
            });
        store.setData(args[1], args[2].toUtf8());
        // A refusal is delivered through the event loop.
        QCoreApplication::processEvents();
        return refused ? 1 : 0;
    }
    if (verb == QLatin1String("get") && args.size() == 2) {
        // A missing key goes to err and exits 1. A data value is printed as UTF-8 text; any other
        // kind of value is printed in the form encodeStoredValue gives it.
        const auto value = store.object(args[1]);
        if (!value) {
            err << "kv: no value for " << args[1] << '\n';
            return 1;
        }
        if (const auto bytes = value->toData()) {
            out << QString::fromUtf8(*bytes) << '\n';
        } else {
            out << QString::fromUtf8(encodeStoredValue(*value)) << '\n';
        }
        return 0;
    }
    if (verb == QLatin1String("remove") && args.size() == 2) {
        store.removeObject(args[1]);
        return 0;
    }
    if (verb == QLatin1String("watch") && args.size() == 3 &&
        args[1] == QLatin1String("--timeout")) {
        bool ok = false;
        const double seconds = args[2].toDouble(&ok);
        // Rejects text that is not a number, zero and negative values with exit code 2, before
        // anything is watched.
        if (!ok || seconds <= 0) {
            err << "kv watch: expected a positive number of seconds, got " << args[2] << '\n';
            return 2;
        }
        QObject::connect(&store, &KeyValueStore::changedExternally,
                         [&](const KeyValueStoreChange& change) { printChange(out, change); });
        // Seconds become whole milliseconds by truncation, e.g. 2.5 gives 2500. When the timer
        // fires it quits the event loop, and the loop's return value becomes the exit code.
        QTimer::singleShot(static_cast<int>(seconds * 1000), QCoreApplication::instance(),
                           &QCoreApplication::quit);
        // Lets a caller wait until changes are being watched.
        err << "kv watch: watching " << store.options().folder << '\n';
        err.flush();
        return QCoreApplication::exec();
    }
    err << "usage: vimble-devtool kv set KEY VALUE | get KEY | remove KEY | watch --timeout S\n";
    return 2;
}

// Built during static initialisation; it pairs the name kv with its usage text and run.
const Registration registration{
    QStringLiteral("kv"),
    {QStringLiteral("kv set KEY VALUE | kv get KEY | kv remove KEY | kv watch --timeout S"), run}};

} // namespace
} // namespace vimble::devtool::kv_command
