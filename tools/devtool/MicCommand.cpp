// mic list | default | watch: the microphones of the sound server (PULSE_SERVER or the user's).

#include "DevCommand.h"

#include "Platform/Pulse/PulseAudioSources.h"
#include "Platform/Pulse/PulseSourceWatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace vimble::devtool::mic_command {
namespace {

// An unknown verb or wrong argument count returns 2 without printing a usage line.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString verb = args.value(0);
    PulseAudioSources audio;
    if (verb == QLatin1String("list") && args.size() == 1) {
        // On failure the error's raw value goes to err and the exit code is 1. On success each
        // source is printed as one "id name" line.
        const auto sources = audio.sources();
        if (!sources) {
            err << "mic: " << rawValue(sources.error()) << '\n';
            return 1;
        }
        for (const AudioSource& source : *sources) {
            out << source.id << ' ' << source.name << '\n';
        }
        return 0;
    }
    if (verb == QLatin1String("default") && args.size() == 1) {
        // Prints only the default source's id; its failure is handled the same way as in list.
        const auto id = audio.defaultSourceId();
        if (!id) {
            err << "mic: " << rawValue(id.error()) << '\n';
            return 1;
        }
        out << *id << '\n';
        return 0;
    }
    if (verb == QLatin1String("watch") && args.size() == 3 &&
        args[1] == QLatin1String("--timeout")) {
        bool ok = false;
        const double timeoutS = args[2].toDouble(&ok);
        // A timeout that is not a number, or is not positive, returns 2 silently.
        if (!ok || timeoutS <= 0) {
            return 2;
        }
        // Only watch opens a connection of its own. If it cannot be opened, the error is printed
        // and the exit code is 1.
        auto connection = PulseConnection::open();
        if (!connection) {
            err << "mic: " << rawValue(connection.error()) << '\n';
            return 1;
        }
        // The removed source's name is captured by value because the queued print may run after
        // the callback has returned.
        PulseSourceWatcher watcher(**connection, [&out](const QString& name) {
            // Printed on the main thread, in the order the server reported.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&out, name] {
                out << "removed " << name << '\n';
                out.flush();
            });
        });
        // "watching" is printed only after the watcher exists, so a caller can wait for this line
        // before removing a source.
        err << "mic watch: watching\n";
        err.flush();
        QTimer::singleShot(static_cast<int>(timeoutS * 1000), QCoreApplication::instance(),
                           &QCoreApplication::quit);
        // The loop's result is ignored; once the timer quits the loop, watch always exits 0.
        QCoreApplication::exec();
        return 0;
    }
    return 2;
}

const Registration registration{
    QStringLiteral("mic"), {QStringLiteral("mic list | mic default | mic watch --timeout S"), run}};

} // namespace
} // namespace vimble::devtool::mic_command
