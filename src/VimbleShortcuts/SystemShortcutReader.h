#pragma once

#include "Base/Result.h"
#include "VimbleCore/SystemShortcut.h"
#include "VimbleShortcuts/SystemShortcutReading.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <set>

namespace vimble::SystemShortcutReader {

// Where the desktop keeps its own screenshot shortcuts.
inline const QString schemaId = QStringLiteral("org.gnome.shell.keybindings");
inline const QStringList keys = {QStringLiteral("screenshot"), QStringLiteral("screenshot-window"),
                                 QStringLiteral("show-screenshot-ui"),
                                 QStringLiteral("show-screen-recording-ui")};

// One accelerator as the desktop writes it ("<Primary><Shift>4": modifier names in angle
// brackets, any case, then a keysym name), or none when it is unparsable or its key has no place
// among ours. Modifiers we do not bind are dropped, as the model drops their bits.
[[nodiscard]] std::optional<SystemShortcut> parse(const QString& accelerator);

// The desktop's enabled screenshot shortcuts; `unreadable` when they could not be read at all (no
// such settings schema), which is not the same as an empty set.
// Waits for the desktop's settings tool: for callers that cannot go on without the answer.
[[nodiscard]] Result<std::set<SystemShortcut>, SystemShortcutReadError> read();
// The same without waiting: `done` gets the answer, unless `context` is gone first.
void readLater(QObject* context,
               std::function<void(Result<std::set<SystemShortcut>, SystemShortcutReadError>)> done);

// Opens the desktop's keyboard settings; false when its settings app could not be started.
bool openKeyboardSettings();
// Whether the desktop's settings app is installed.
[[nodiscard]] bool keyboardSettingsFound();

} // namespace vimble::SystemShortcutReader
