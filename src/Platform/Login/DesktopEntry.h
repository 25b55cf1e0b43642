#pragma once

// The few rules of freedesktop.org desktop entries that an autostart file needs.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vimble::DesktopEntry {

// The keys of the [Desktop Entry] group, string escapes left in place; none unless the bytes are
// UTF-8 text of comment, group and key=value lines that starts with that group and repeats no
// key in it.
[[nodiscard]] std::optional<QMap<QString, QString>> parseMainGroup(const QByteArray& bytes);

// A string value as the file spells it: backslash, newline, tab and carriage return escaped.
[[nodiscard]] QString escapeValue(const QString& value);
// The value a spelled string stands for; none for an unknown escape.
[[nodiscard]] std::optional<QString> unescapeValue(const QString& spelled);

// One argument of an Exec value, always quoted so that nothing in it is read as syntax: a
// backslash goes before each of " ` $ and backslash itself, and % is doubled. The result still
// needs escapeValue for the file.
[[nodiscard]] QString quoteExecArgument(const QString& argument);
// The arguments of an (unescaped) Exec value, field codes such as %U left out; none for an
// unterminated quote.
[[nodiscard]] std::optional<QStringList> execArguments(const QString& exec);

// Whether text holds a control character, which no Exec line can carry safely.
[[nodiscard]] bool hasControlCharacter(const QString& text);

} // namespace vimble::DesktopEntry
