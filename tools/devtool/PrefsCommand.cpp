// prefs get|set|watch|preview: the preferences store over this machine's defaults
// (XDG_CONFIG_HOME) and the sync folder (VIMBLE_SYNC_DIR), wired as the application wires it.

#include "DevCommand.h"
#include "PreferencesStack.h"

#include "Platform/Storage/FileUserDefaults.h"
#include "VimblePreferences/PreferencesStore.h"

#include <QCoreApplication>
#include <QTimer>

#include <charconv>
#include <functional>

namespace vimble::devtool::prefs_command {
namespace {

// Prints the same words that parseBool accepts, so a value from get can be passed to set.
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Only the exact lowercase words are accepted. For example, "1" and "True" both give nullopt.
std::optional<bool> parseBool(const QString& text) {
    if (text == QLatin1String("true")) {
        return true;
    }
    if (text == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

// Succeeds only when from_chars consumes the whole string. "42" parses, but "42x" and " 42" leave
// ptr short of end. For an unsigned type "-1" fails, and a value too big for Int fails with
// result_out_of_range. Empty text is rejected before anything else.
template <class Int>
std::optional<Int> parseInt(const QString& text) {
    // Characters outside Latin-1 become '?', and from_chars rejects those.
    const QByteArray bytes = text.toLatin1();
    Int value{};
    const char* end = bytes.constData() + bytes.size();
    const auto [ptr, error] = std::from_chars(bytes.constData(), end, value);
    if (bytes.isEmpty() || error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// One stored key: how to show it, assign it from text, and hear of its changes.
struct KeyBinding {
    // assign returns false on text it cannot parse, and in every shown entry it then leaves the
    // store unchanged.
    std::function<QString(const PreferencesStore&)> text;
    std::function<bool(PreferencesStore&, const QString&)> assign;
    std::function<void(PreferencesStore&, std::function<void()>)> onChange;
};

// The store is also the connection's context, so the connection ends when the store is destroyed.
// The handler is copied into the slot.
template <class Signal>
std::function<void(PreferencesStore&, std::function<void()>)> listen(Signal signal) {
    return [signal](PreferencesStore& store, std::function<void()> handler) {
        QObject::connect(&store, signal, &store, [handler] { handler(); });
    };
}

// The table is built once, on first use. For each key, get prints text in the form its assign
// parses: booleans as true or false, and numbers in decimal.
const std::map<QString, KeyBinding>& bindings() {
    static const std::map<QString, KeyBinding> table{
        {PreferencesStore::formatKey,
         {[](const PreferencesStore& s) { return rawValue(s.format()); },
          [](PreferencesStore& s, const QString& v) {
              const auto format = fromRawValue<ImageFormat>(v);
              if (format) {
                  s.setFormat(*format);
              }
              return format.has_value();
          },
          listen(&PreferencesStore::formatChanged)}},
        {PreferencesStore::numberedKey,
         {[](const PreferencesStore& s) { return boolText(s.numbered()); },
          [](PreferencesStore& s, const QString& v) {
              const auto value = parseBool(v);
              if (value) {
                  s.setNumbered(*value);
              }
              return value.has_value();
          },
          listen(&PreferencesStore::numberedChanged)}},
        {PreferencesStore::prefixKey,
         {[](const PreferencesStore& s) { return s.prefix(); },
          [](PreferencesStore& s, const QString& v) {
              // Any text is accepted as a prefix, including empty text, so this assign always
              // succeeds.
              s.setPrefix(v);
              return true;
          },
          listen(&PreferencesStore::prefixChanged)}},
        {PreferencesStore::nextNumberKey,
         {[](const PreferencesStore& s) { return QString::number(s.nextNumber()); },
          [](PreferencesStore& s, const QString& v) {
              const auto value = parseInt<std::uint64_t>(v);
              if (value) {
                  s.setNextNumber(*value);
              }
              return value.has_value();
          },
          listen(&PreferencesStore::nextNumberChanged)}},
        {PreferencesStore::microphoneKey,
         {[](const PreferencesStore& s) { return boolText(s.microphone()); },
          [](PreferencesStore& s, const QString& v) {
              const auto value = parseBool(v);
              if (value) {
                  s.setMicrophone(*value);
              }
              return value.has_value();
          },
          listen(&PreferencesStore::microphoneChanged)}},
        {PreferencesStore::microphoneIDKey,
         {[](const PreferencesStore& s) { return s.selectedMicrophoneID(); },
          [](PreferencesStore& s, const QString& v) {
              s.setSelectedMicrophoneID(v);
              return true;
          },
          listen(&PreferencesStore::selectedMicrophoneIDChanged)}},
        {PreferencesStore::countdownKey,
         {[](const PreferencesStore& s) { return QString::number(s.countdown()); },
          [](PreferencesStore& s, const QString& v) {
              const auto value = parseInt<qint64>(v);
              if (value) {
                  s.setCountdown(*value);
              }
              return value.has_value();
          },
          listen(&PreferencesStore::countdownChanged)}},
        {PreferencesStore::showClicksKey,
         {[](const PreferencesStore& s) { return boolText(s.showClicks()); },
          [](PreferencesStore& s, const QString& v) {
              const auto value = parseBool(v);
              if (value) {
                  s.setShowClicks(*value);
              }
              return value.has_value();
          },
          listen(&PreferencesStore::showClicksChanged)}},
    };
    return table;
}

// The error is printed here; the caller only turns nullptr into exit code 2.
const KeyBinding* bindingFor(const QString& key, QTextStream& err) {
    const auto found = bindings().find(key);
    if (found == bindings().end()) {
        err << "prefs: unknown key " << key << '\n';
        return nullptr;
    }
    return &found->second;
}

// The argument shape is checked before the defaults are opened, so a usage error never touches the
// defaults file. Exit codes are 2 for usage or bad values, 1 for defaults that cannot be opened or
// written, and otherwise 0, or exec's result for watch.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString verb = args.value(0);
    const bool known = (verb == QLatin1String("get") && args.size() == 2) ||
                       (verb == QLatin1String("set") && args.size() == 3) ||
                       (verb == QLatin1String("watch") && args.size() == 4 &&
                        args[2] == QLatin1String("--timeout")) ||
                       (verb == QLatin1String("preview") && args.size() == 1);
    if (!known) {
        err << "usage: vimble-devtool prefs get KEY | set KEY VALUE | watch KEY --timeout S | "
               "preview\n";
        return 2;
    }
    const KeyBinding* binding = nullptr;
    // preview takes no key. For every other verb, the assignment inside the condition looks up the
    // key in args[1].
    if (verb != QLatin1String("preview") && !(binding = bindingFor(args[1], err))) {
        return 2;
    }
    auto defaults = FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain));
    if (!defaults) {
        err << "prefs: cannot open the user defaults\n";
        return 1;
    }
    // No notify callback is passed, so the stack has no save location.
    PreferencesStack stack(std::move(defaults));
    PreferencesStore& store = stack.preferences;

    if (verb == QLatin1String("get")) {
        out << binding->text(store) << '\n';
        return 0;
    }
    if (verb == QLatin1String("set")) {
        // A value that cannot be parsed returns 2 before any write failure is checked.
        if (!binding->assign(store, args[2])) {
            err << "prefs set: not a value for " << args[1] << ": " << args[2] << '\n';
            return 2;
        }
        // The value was accepted, but the defaults could not save it; this is reported as exit
        // code 1.
        if (stack.defaults->failedWrites() > 0) {
            err << "prefs set: could not write " << stack.defaults->filePath() << '\n';
            return 1;
        }
        return 0;
    }
    if (verb == QLatin1String("preview")) {
        out << store.nextFilePreview() << '\n';
        return 0;
    }
    bool ok = false;
    const double seconds = args[3].toDouble(&ok);
    if (!ok || seconds <= 0) {
        err << "prefs watch: expected a positive number of seconds, got " << args[3] << '\n';
        return 2;
    }
    // The store changes only through outside changes while it is watched.
    const QString key = args[1];
    // The handler captures by reference. That is sound here because run stays inside exec until
    // quit, so key, binding, store and out all outlive every call. Each change is flushed at once
    // so a reader sees it immediately.
    binding->onChange(store, [&] {
        out << key << '=' << binding->text(store) << '\n';
        out.flush();
    });
    // The seconds are truncated to whole milliseconds. For example, 1.5 gives 1500, and 0.0004
    // gives 0, so the timer fires right away.
    QTimer::singleShot(static_cast<int>(seconds * 1000), QCoreApplication::instance(),
                       &QCoreApplication::quit);
    // Lets a caller wait until changes are being watched.
    err << "prefs watch: watching " << key << '\n';
    err.flush();
    // Blocks until the timer calls quit; exec's return value becomes the exit code.
    return QCoreApplication::exec();
}

// This entry makes the command reachable as "prefs", with this usage text and run as its handler.
const Registration registration{
    QStringLiteral("prefs"),
    {QStringLiteral("prefs get KEY | prefs set KEY VALUE | prefs watch KEY --timeout S | "
                    "prefs preview"),
     run}};

} // namespace
} // namespace vimble::devtool::prefs_command
