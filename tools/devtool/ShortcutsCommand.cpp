// shortcuts show | set | enable | run | edit: the shortcut settings over this machine's defaults
// (XDG_CONFIG_HOME), the sync folder (VIMBLE_SYNC_DIR) and hot keys on DISPLAY, wired as the
// application wires them.

#include "DevCommand.h"

#include "OrlinPreferences/PreferenceSync.h"
#include "OrlinUI/KeyCapLabels.h"
#include "OrlinUI/KeyCaps.h"
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Desktop/KeyboardSettings.h"
#include "Platform/Desktop/LinuxDesktopEvents.h"
#include "Platform/HotKeys/HotKeyDispatching.h"
#include "Platform/Storage/FileUserDefaults.h"
#include "Platform/Storage/FolderKeyValueStore.h"
#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/XcbConnection.h"
#include "VimblePlatform/VimbleLayout.h"
#include "VimblePreferences/CloudPreferencesPersistence.h"
#include "VimbleShortcuts/CaptureShortcuts.h"
#include "VimbleShortcuts/ShortcutEditor.h"
#include "VimbleShortcuts/ShortcutEditorPopup.h"
#include "VimbleShortcuts/ShortcutInput.h"
#include "VimbleShortcuts/ShortcutSettings.h"
#include "VimbleShortcuts/SystemShortcutReader.h"
#include "VimbleShortcuts/SystemShortcutWatcher.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace vimble::devtool::shortcuts_command {
namespace {

// Prints the key code in decimal and the modifiers in hex, for example code 38 with modifiers 12
// becomes "38:0xc", or "-" for no shortcut.
QString bindingText(const CaptureShortcut& shortcut) {
    if (shortcut.isNone()) {
        return QStringLiteral("-");
    }
    return QStringLiteral("%1:0x%2").arg(shortcut.keyCode()).arg(shortcut.modifiers(), 0, 16);
}

// Lists the actions in `allCases` order rather than in set order, joined by commas, or "-" when
// there are none.
QString actionsText(const std::set<CaptureAction>& actions) {
    QStringList names;
    for (const CaptureAction action : allCases<CaptureAction>()) {
        if (actions.contains(action)) {
            names << rawValue(action);
        }
    }
    return names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char(','));
}

// ACTION=CODE:MODS (MODS in hex) or ACTION=none.
std::optional<std::pair<CaptureAction, CaptureShortcut>> parseAssignment(const QString& text) {
    // A missing '=' gives no action and so no result. "area=none" gives area with
    // `CaptureShortcut::none()`.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    const auto action = eq < 0 ? std::nullopt : fromRawValue<CaptureAction>(text.left(eq));
    if (!action) {
        return std::nullopt;
    }
    const QString value = text.mid(eq + 1);
    if (value == QLatin1String("none")) {
        return std::pair{*action, CaptureShortcut::none()};
    }
    const QStringList parts = value.split(QLatin1Char(':'));
    bool codeOk = false;
    bool modsOk = false;
    // Uses the same rules as shortcut-map: exactly two parts, a decimal code and a hex modifier
    // value.
    const uint code = parts.value(0).toUInt(&codeOk, 10);
    const uint mods = parts.value(1).toUInt(&modsOk, 16);
    if (parts.size() != 2 || !codeOk || !modsOk) {
        return std::nullopt;
    }
    return std::pair{*action, CaptureShortcut(code, mods)};
}

// Takes the union of the synced preference keys and the shortcut cloud keys; `merge` adds only
// keys that are not already present.
std::set<QString> syncedKeys() {
    std::set<QString> keys = CloudPreferencesPersistence::syncedKeys();
    keys.merge(ShortcutSettings::cloudKeys());
    return keys;
}

// Notes writes of the stored bindings: only a recorded key (or a merge) makes one, so an edit
// that ends without one was cancelled.
class NotingDefaults final : public UserDefaults {
public:
    // Passes every call through to `inner` unchanged, and only watches writes.
    explicit NotingDefaults(UserDefaults& inner)
        : m_inner(inner) {}

    [[nodiscard]] QString domain() const override { return m_inner.domain(); }
    [[nodiscard]] std::optional<StoredValue> object(const QString& key) const override {
        return m_inner.object(key);
    }
    void setObject(const QString& key, const StoredValue& value) override {
        // The flag is sticky: once it is true, later writes to other keys do not clear it. Only
        // the caller resets it.
        bindingsWritten = bindingsWritten || key == ShortcutSettings::bindingsKey;
        m_inner.setObject(key, value);
    }
    // Removing a key does not count as a write of the bindings.
    void removeObject(const QString& key) override { m_inner.removeObject(key); }
    [[nodiscard]] StoredValues dictionaryRepresentation() const override {
        return m_inner.dictionaryRepresentation();
    }
    void removePersistentDomain(const QString& domain) override {
        m_inner.removePersistentDomain(domain);
    }

    // `editShortcut` clears this just before the edit starts, so only writes made during the edit
    // count.
    bool bindingsWritten = false;

private:
    UserDefaults& m_inner;
};

// The settings and what they stand on. Hot keys come from the connection given, or from none.
struct Stack {
    // Members are built in declaration order, and each one uses those above it. `noting` wraps
    // `defaults`, `sync` uses `noting` and `store`, and `settings` uses `noting`, `sync` and
    // `hotKeys`. Reordering the declarations would hand over members that are not yet constructed.
    Stack(std::unique_ptr<FileUserDefaults> openedDefaults, XcbConnection* connection)
        : defaults(std::move(openedDefaults))
        , noting(*defaults)
        , store(FolderKeyValueStore::Options::fromEnvironment())
        , sync(PreferenceSync::create(noting, store, syncedKeys()))
        , hotKeys(connection ? std::unique_ptr<HotKeyDispatching>(
                                   std::make_unique<X11HotKeys>(*connection))
                             : std::make_unique<DisconnectedHotKeys>())
        , settings(noting, sync.get(), &SystemShortcutReader::read,
                   CaptureShortcuts::factory(*hotKeys)) {}

    // `noting` holds a reference to `*defaults`. Declaring `defaults` first means it is destroyed
    // after `noting`.
    std::unique_ptr<FileUserDefaults> defaults;
    NotingDefaults noting;
    FolderKeyValueStore store;
    std::unique_ptr<PreferenceSync> sync;
    std::unique_ptr<HotKeyDispatching> hotKeys;
    ShortcutSettings settings;
};

// Prints one line per action, then the enabled state. `show`, `set` and `enable` all end here.
void printState(const ShortcutSettings& settings, QTextStream& out) {
    for (const CaptureAction action : allCases<CaptureAction>()) {
        out << rawValue(action) << ' ' << bindingText(settings.bindings().shortcut(action)) << '\n';
    }
    out << "enabled " << (settings.enabled() ? "true" : "false") << '\n';
}

// Parses [--timeout S]; none when the arguments are something else.
std::optional<double> parseTimeout(const QStringList& args) {
    // No arguments means 10 seconds. "--timeout 2" gives 2, while "--timeout 0", a lone
    // "--timeout" or extra arguments give none.
    if (args.isEmpty()) {
        return 10.0;
    }
    bool ok = false;
    const double seconds = args.value(1).toDouble(&ok);
    if (args.size() != 2 || args[0] != QLatin1String("--timeout") || !ok || seconds <= 0) {
        return std::nullopt;
    }
    return seconds;
}

// Registers the hot keys and prints each action they perform. It prints the initial conflicts,
// then reports binding and conflict changes until the timeout.
int runHotKeys(Stack& stack, XcbConnection* connection, double timeoutS, QTextStream& out) {
    ShortcutSettings& settings = stack.settings;
    const auto line = [&out](const QString& text) {
        out << text << '\n';
        out.flush();
    };
    settings.start(
        [&](CaptureAction action) { line(QStringLiteral("perform ") + rawValue(action)); });
    line(QStringLiteral("conflicts ") + actionsText(settings.conflicts()));
    line(QStringLiteral("system-conflicts ") + actionsText(settings.systemConflicts()));
    // Nothing is recorded here, so every change of a binding comes from a merge.
    CaptureShortcutMap shown = settings.bindings();
    // Compares against the last snapshot and prints only the actions that changed. If a merge
    // changes only "area", one "binding area ..." line appears.
    QObject::connect(
        &settings, &ShortcutSettings::bindingsChanged, &settings,
        [&](const CaptureShortcutMap& bindings) {
            for (const CaptureAction action : allCases<CaptureAction>()) {
                if (bindings.shortcut(action) != shown.shortcut(action)) {
                    line(QStringLiteral("binding %1 %2")
                             .arg(rawValue(action), bindingText(bindings.shortcut(action))));
                }
            }
            // The snapshot moves forward so the next change is compared with the latest bindings.
            shown = bindings;
        });
    QObject::connect(&settings, &ShortcutSettings::conflictsChanged, &settings,
                     [&](const std::set<CaptureAction>& actions) {
                         line(QStringLiteral("conflicts ") + actionsText(actions));
                     });
    QObject::connect(&settings, &ShortcutSettings::systemConflictsChanged, &settings,
                     [&](const std::set<CaptureAction>& actions) {
                         line(QStringLiteral("system-conflicts ") + actionsText(actions));
                     });
    // The desktop's shortcuts are read again when the watcher says so, as in the application;
    // without a display there is no desktop to follow.
    std::optional<LinuxDesktopEvents> desktop;
    std::optional<SystemShortcutWatcher> watcher;
    // With no connection, no desktop watcher is built, so system conflicts are never refreshed.
    if (connection != nullptr) {
        desktop.emplace(connection);
        watcher.emplace(*desktop, systemContinuousClock(),
                        QString::fromLatin1(KeyboardSettings::settingsAppID));
        // Refreshing can emit `systemConflictsChanged`, which prints a new "system-conflicts"
        // line.
        watcher->start([&settings] { settings.refreshSystemConflicts(); });
    }
    // The same truncation as the other commands applies: the timeout in seconds becomes whole
    // milliseconds.
    QTimer::singleShot(static_cast<int>(timeoutS * 1000), QCoreApplication::instance(),
                       &QCoreApplication::quit);
    QCoreApplication::exec();
    // The watcher stops before the settings, so no refresh arrives at settings that are stopping.
    if (watcher) {
        watcher->stop();
    }
    // The end of the run is no change to report.
    QObject::disconnect(&settings, nullptr, nullptr, nullptr);
    // Stopping comes after the disconnect, so changes made while stopping print nothing.
    settings.stop();
    return 0;
}

// Records one action's shortcut as the menu will: hot keys registered, then the editor in its
// popover below the action's key caps, in a window that has Ctrl+Q of its own.
int editShortcut(Stack& stack, CaptureAction action, double timeoutS, QTextStream& out) {
    // Each outcome is one line on `out`. The exit code is 0 for recorded or cancelled, and 1 for a
    // timeout or a run that ends without an outcome.
    ShortcutSettings& settings = stack.settings;
    const auto line = [&out](const QString& text) {
        out << text << '\n';
        out.flush();
    };
    // Starting the settings registers the hot keys before the editor opens, the same order the
    // menu uses.
    settings.start(
        [&](CaptureAction performed) { line(QStringLiteral("perform ") + rawValue(performed)); });

    QWidget window;
    window.setWindowTitle(QStringLiteral("shortcuts edit"));
    auto* layout = new QVBoxLayout(&window);
    // The key caps show the action's current binding and are the anchor the popover is placed
    // under.
    auto* caps =
        new KeyCaps(KeyCapLabels::linux(settings.bindings().shortcut(action).displayParts()));
    layout->addWidget(caps, 0, Qt::AlignCenter);
    // Ctrl+Q is an application-wide shortcut that only prints "quit"; it does not end the run.
    auto* quit = new QAction(&window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    window.addAction(quit);
    QObject::connect(quit, &QAction::triggered, &window, [&] { line(QStringLiteral("quit")); });
    window.resize(360, 120);
    window.show();
    // The popover grabs the keyboard, which X allows only over a window on the screen.
    QElapsedTimer waited;
    waited.start();
    // Waits up to the timeout for the window to be exposed, processing events for at most 10 ms
    // per pass. If the window is never exposed, it goes on anyway.
    while (!window.windowHandle()->isExposed() && waited.elapsed() < timeoutS * 1000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }

    // Set once the edit has an outcome; windows closing at the end are none.
    std::optional<int> status;
    ShortcutEditorPopup popup(VimbleLayout::brand(), action, settings, &window);
    ShortcutInput* input = popup.editor()->input();
    // The editor's beep prints a line instead of making a sound.
    input->setBeep([&] { line(QStringLiteral("beep")); });
    bool focused = false;
    // Prints "editing ACTION" once, the first time focus lands on the input.
    QObject::connect(qApp, &QApplication::focusChanged, &popup, [&](QWidget*, QWidget* now) {
        if (now == input && !focused) {
            focused = true;
            line(QStringLiteral("editing ") + rawValue(action));
        }
    });
    // The edit has an outcome when the editing action becomes none. `bindingsWritten` then tells a
    // recorded key from a cancel.
    QObject::connect(
        &settings, &ShortcutSettings::editingActionChanged, &popup,
        [&](std::optional<CaptureAction> editing) {
            // Ignored while an action is still being edited, or once an outcome, such as a
            // timeout, has already been set.
            if (editing || status) {
                return;
            }
            line(stack.noting.bindingsWritten
                     ? QStringLiteral("recorded %1 %2")
                           .arg(rawValue(action), bindingText(settings.bindings().shortcut(action)))
                     : QStringLiteral("cancelled"));
            // A recorded key and a cancel both exit with 0.
            status = 0;
            QCoreApplication::exit();
        });
    // Fires only when no outcome has been set yet. It then sets status 1 and prints "timeout".
    QTimer::singleShot(static_cast<int>(timeoutS * 1000), &window, [&] {
        if (!status) {
            status = 1;
            line(QStringLiteral("timeout"));
            QCoreApplication::exit();
        }
    });
    // Clears the flag so writes from earlier steps, such as starting the settings, do not count as
    // a recording.
    stack.noting.bindingsWritten = false;
    settings.setEditingAction(action);
    popup.popup(QRect(caps->mapToGlobal(QPoint(0, 0)), caps->size()));
    QCoreApplication::exec();
    // The end of the run is no outcome to report.
    QObject::disconnect(&settings, nullptr, nullptr, nullptr);
    // The focus handler is connected to `qApp`, so it is removed separately here.
    QObject::disconnect(qApp, &QApplication::focusChanged, &popup, nullptr);
    settings.stop();
    // An event loop that ended without any outcome is reported as 1.
    return status.value_or(1);
}

// The full usage line comes from the registration below; the return value 2 marks a usage error.
int usage(QTextStream& err) {
    err << "usage: vimble-devtool " << commands().at(QStringLiteral("shortcuts")).usage << '\n';
    return 2;
}

// `show` takes no arguments, `set` takes one or more assignments, and `enable` takes true or
// false. `run` and `edit ACTION` take an optional `--timeout`. The run and edit conditions assign
// `timeoutS` and `edited` as they test, which is why their bodies are empty.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString verb = args.value(0);
    const QStringList rest = args.mid(1);
    std::vector<std::pair<CaptureAction, CaptureShortcut>> assignments;
    std::optional<bool> enable;
    std::optional<double> timeoutS;
    std::optional<CaptureAction> edited;
    // The branch is empty because the condition already checks everything `show` needs.
    if (verb == QLatin1String("show") && rest.isEmpty()) {
    } else if (verb == QLatin1String("set") && !rest.isEmpty()) {
        for (const QString& arg : rest) {
            const auto assignment = parseAssignment(arg);
            if (!assignment) {
                err << "shortcuts set: expected ACTION=CODE:MODS or ACTION=none, got " << arg
                    << '\n';
                return 2;
            }
            assignments.push_back(*assignment);
        }
    } else if (verb == QLatin1String("enable") && rest.size() == 1 &&
               (rest[0] == QLatin1String("true") || rest[0] == QLatin1String("false"))) {
        enable = rest[0] == QLatin1String("true");
    } else if (verb == QLatin1String("run") && (timeoutS = parseTimeout(rest))) {
    } else if (verb == QLatin1String("edit") &&
               (edited = fromRawValue<CaptureAction>(rest.value(0))) &&
               (timeoutS = parseTimeout(rest.mid(1)))) {
    } else {
        return usage(err);
    }

    // Failing to open the user defaults exits with 1 after the arguments have been validated.
    auto defaults = FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain));
    if (!defaults) {
        err << "shortcuts: cannot open the user defaults\n";
        return 1;
    }
    std::unique_ptr<XcbConnection> connection;
    // A display is opened only for `run` and `edit`. It may still be null, in which case the hot
    // keys are disconnected and no desktop watcher runs.
    if (timeoutS) {
        connection = XcbConnection::open();
    }
    Stack stack(std::move(defaults), connection.get());
    if (edited) {
        return editShortcut(stack, *edited, *timeoutS, out);
    }
    if (timeoutS) {
        return runHotKeys(stack, connection.get(), *timeoutS, out);
    }
    // Assignments are applied in argument order.
    for (const auto& [action, shortcut] : assignments) {
        stack.settings.setShortcut(shortcut, action);
    }
    if (enable) {
        stack.settings.setEnabled(*enable);
    }
    printState(stack.settings, out);
    return 0;
}

const Registration registration{
    QStringLiteral("shortcuts"),
    {QStringLiteral("shortcuts show | set ACTION=CODE:MODS|ACTION=none... | enable true|false | "
                    "run [--timeout S] | edit ACTION [--timeout S]  (CODE decimal, MODS hex)"),
     run}};
// The editor is a window of widgets; the other verbs need no display.
const bool opensWidgets = widgetCommands().insert(QStringLiteral("shortcuts edit")).second;

} // namespace
} // namespace vimble::devtool::shortcuts_command
