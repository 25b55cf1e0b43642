// system-shortcuts read | watch: the desktop's own screenshot shortcuts and the watcher that
// decides when to read them again.

#include "DevCommand.h"

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Desktop/KeyboardSettings.h"
#include "Platform/Desktop/LinuxDesktopEvents.h"
#include "Platform/X11/XcbConnection.h"
#include "VimbleShortcuts/SystemShortcutReader.h"
#include "VimbleShortcuts/SystemShortcutWatcher.h"

#include <QCoreApplication>
#include <QTimer>

namespace vimble::devtool::system_shortcuts_command {
namespace {

// Exits with 1 only when the shortcuts cannot be read. An empty list prints "none" and still exits
// with 0.
int read(QTextStream& out) {
    const auto shortcuts = SystemShortcutReader::read();
    if (!shortcuts) {
        out << "unreadable\n";
        return 1;
    }
    if (shortcuts->empty()) {
        out << "none\n";
    }
    for (const SystemShortcut& shortcut : *shortcuts) {
        // Prints one line per shortcut: the decimal key code, a colon, then the hex modifiers. For
        // example, key 107 with modifiers 4 prints "107:0x4".
        out << shortcut.keyCode << ":0x" << QString::number(shortcut.modifiers, 16) << '\n';
    }
    return 0;
}

// Turns each event into the line the watch command prints. Every alternative not named in the
// branches prints "wake".
QString eventText(const DesktopEventSource::Event& event) {
    return std::visit(
        [](const auto& e) -> QString {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, DesktopEventSource::FrontAppChanged>) {
                // An unknown front application prints as "-".
                return QStringLiteral("front ") + e.appID.value_or(QStringLiteral("-"));
            } else if constexpr (std::is_same_v<E, DesktopEventSource::Screens>) {
                return e.asleep ? QStringLiteral("screens asleep")
                                : QStringLiteral("screens awake");
            } else if constexpr (std::is_same_v<E, DesktopEventSource::Session>) {
                return e.active ? QStringLiteral("session active")
                                : QStringLiteral("session inactive");
            } else if constexpr (std::is_same_v<E, DesktopEventSource::AppBecameActive>) {
                return QStringLiteral("app active");
            } else {
                return QStringLiteral("wake");
            }
        },
        event);
}

// Prints each event before the watcher sees it.
class PrintingEvents final : public DesktopEventSource {
public:
    // Keeps a reference to inner, which must outlive this object.
    PrintingEvents(DesktopEventSource& inner, std::function<void(const QString&)> print)
        : m_inner(inner)
        , m_print(std::move(print)) {}

    void start(Handler handler) override {
        // Prints before forwarding, so an event's line always comes before any "read" line the
        // watcher prints in response to it.
        m_inner.start([this, handler = std::move(handler)](const DesktopEventSource::Event& e) {
            m_print(eventText(e));
            handler(e);
        });
    }
    void stop() override { m_inner.stop(); }
    [[nodiscard]] std::optional<QString> frontAppID() const override {
        return m_inner.frontAppID();
    }

private:
    DesktopEventSource& m_inner;
    std::function<void(const QString&)> m_print;
};

int watch(const QStringList& args, QTextStream& out, QTextStream& err) {
    std::optional<double> timeoutS;
    // Only "--timeout S" or no arguments are accepted. For example, "--timeout 2.5" quits after
    // 2500 ms, and without a timeout the command runs until the event loop quits some other way.
    if (args.size() == 2 && args[0] == QLatin1String("--timeout")) {
        bool ok = false;
        timeoutS = args[1].toDouble(&ok);
        if (!ok || *timeoutS < 0) {
            return 2;
        }
    } else if (!args.isEmpty()) {
        return 2;
    }
    // Declared first so it outlives the desktop source built on it below.
    auto connection = XcbConnection::open();
    if (!connection) {
        err << "system-shortcuts: no X display\n";
        return 1;
    }
    ContinuousClock& clock = systemContinuousClock();
    const ContinuousInstant started = clock.now();
    // Each line starts with the milliseconds since the watch began, measured on the same clock the
    // watcher is given.
    const auto print = [&](const QString& text) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - started).count();
        out << ms << ' ' << text << '\n';
        out.flush();
    };
    LinuxDesktopEvents desktop(connection.get());
    PrintingEvents events(desktop, print);
    // The watcher listens through the printing wrapper, so every event it acts on has already been
    // printed.
    SystemShortcutWatcher watcher(events, clock,
                                  QString::fromLatin1(KeyboardSettings::settingsAppID));
    // The window in front as the watcher starts: a driver waits for this line before it changes
    // the front.
    print(QStringLiteral("front ") + events.frontAppID().value_or(QStringLiteral("-")));
    // "read" marks each time the watcher decides the shortcuts should be read again.
    watcher.start([&] { print(QStringLiteral("read")); });
    if (timeoutS) {
        // The seconds are truncated to whole milliseconds.
        QTimer::singleShot(static_cast<int>(*timeoutS * 1000), QCoreApplication::instance(),
                           &QCoreApplication::quit);
    }
    QCoreApplication::exec();
    // Runs after the loop returns, whether by timeout or another quit.
    watcher.stop();
    return 0;
}

const Registration registration{
    QStringLiteral("system-shortcuts"),
    {QStringLiteral("system-shortcuts read | watch [--timeout S]"),
     [](const QStringList& args, QTextStream& out, QTextStream& err) {
         // read takes no further arguments, so "read x" falls through to the usage line.
         if (args.value(0) == QLatin1String("read") && args.size() == 1) {
             return read(out);
         }
         if (args.value(0) == QLatin1String("watch")) {
             return watch(args.mid(1), out, err);
         }
         err << "usage: vimble-devtool system-shortcuts read | watch [--timeout S]\n";
         return 2;
     }}};

} // namespace
} // namespace vimble::devtool::system_shortcuts_command
