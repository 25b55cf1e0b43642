// shortcut-map ACTION=CODE:MODS...: the map built from stored entries, one line per action.

#include "DevCommand.h"

#include "VimbleCore/CaptureShortcutMap.h"

namespace vimble::devtool::shortcut_map_command {
namespace {

// Each argument sets one action's stored entry, and a later argument for the same action
// overwrites an earlier one. Every action is then printed in `allCases` order. Exits with 2 on the
// first malformed argument.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    CaptureShortcutMap::Bindings stored;
    for (const QString& arg : args) {
        const auto fail = [&] {
            err << "shortcut-map: expected ACTION=CODE:MODS or ACTION=none, got " << arg << '\n';
            return 2;
        };
        // Splits at the first '=': "screen=38:c" gives the action "screen" and the value "38:c".
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq < 0) {
            return fail();
        }
        const auto action = fromRawValue<CaptureAction>(QStringView(arg).left(eq));
        if (!action) {
            return fail();
        }
        const QString value = arg.mid(eq + 1);
        if (value == QLatin1String("none")) {
            stored[*action] = CaptureShortcut::none();
            continue;
        }
        const QStringList parts = value.split(QLatin1Char(':'));
        bool codeOk = false;
        bool modsOk = false;
        // CODE is decimal and MODS is hex, so "38:c" gives code 38 and modifiers 12. "38" alone or
        // "38:c:1" fails the size check below.
        const uint code = parts.value(0).toUInt(&codeOk, 10);
        const uint mods = parts.value(1).toUInt(&modsOk, 16);
        if (parts.size() != 2 || !codeOk || !modsOk) {
            return fail();
        }
        stored[*action] = CaptureShortcut(code, mods);
    }
    // Actions not named in the arguments get whatever `CaptureShortcutMap` gives them from these
    // stored entries.
    const CaptureShortcutMap map(stored);
    for (CaptureAction action : allCases<CaptureAction>()) {
        const QStringList parts = map.shortcut(action).displayParts();
        out << rawValue(action) << ' '
            << (parts.isEmpty() ? QStringLiteral("-") : parts.join(QString())) << '\n';
    }
    return 0;
}

const Registration registration{
    QStringLiteral("shortcut-map"),
    {QStringLiteral("shortcut-map [ACTION=CODE:MODS|ACTION=none]...  (CODE decimal, MODS hex)"),
     run}};

} // namespace
} // namespace vimble::devtool::shortcut_map_command
