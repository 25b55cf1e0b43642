/*
 * Reads and writes the small part of the desktop-entry format an autostart file uses.
 * parseMainGroup decodes strict UTF-8 and keeps the trimmed key=value pairs of the leading Desktop
 * Entry group, rejecting the whole file on anything malformed. The escape and Exec helpers come in
 * pairs, so a value written through quote then escape comes back through unescape then split.
 */
#include "Platform/Login/DesktopEntry.h"

#include <QStringDecoder>

namespace vimble::DesktopEntry {
namespace {

bool isKeyCharacter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

// "Key" or "Key[locale]".
bool isKey(const QString& key) {
    const qsizetype open = key.indexOf(QLatin1Char('['));
    const QString base = open < 0 ? key : key.left(open);
    if (base.isEmpty()) {
        return false;
    }
    for (QChar c : base) {
        if (!isKeyCharacter(c)) {
            return false;
        }
    }
    // With a bracket the key must end in ']' with at least one character inside: "Name[de]"
    // passes, while "Name[]" (size 6, bracket at 4) fails because 6 > 6 is false.
    return open < 0 || (key.endsWith(QLatin1Char(']')) && key.size() > open + 2);
}

} // namespace

std::optional<QMap<QString, QString>> parseMainGroup(const QByteArray& bytes) {
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    QMap<QString, QString> keys;
    bool inMain = false;
    bool seenGroup = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        // Only a '#' in the first column marks a comment; an indented one is read as a key line
        // and rejects the file.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString group = line.mid(1, line.size() - 2);
            if (!seenGroup && group != QLatin1String("Desktop Entry")) {
                return std::nullopt;
            }
            // inMain is true only for the first group; later groups switch it off for good, and
            // their keys are checked but not kept.
            inMain = !seenGroup;
            seenGroup = true;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!seenGroup || equals < 0) {
            return std::nullopt;
        }
        const QString key = line.left(equals).trimmed();
        if (!isKey(key)) {
            return std::nullopt;
        }
        if (inMain) {
            // A repeated key rejects the file rather than picking one value.
            if (keys.contains(key)) {
                return std::nullopt;
            }
            keys.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    if (!seenGroup) {
        return std::nullopt;
    }
    return keys;
}

QString escapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<QString> unescapeValue(const QString& spelled) {
    QString out;
    out.reserve(spelled.size());
    for (qsizetype i = 0; i < spelled.size(); ++i) {
        if (spelled[i] != QLatin1Char('\\')) {
            out += spelled[i];
            continue;
        }
        // A lone backslash at the end has nothing to escape and invalidates the whole value.
        if (++i == spelled.size()) {
            return std::nullopt;
        }
        switch (spelled[i].unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

QString quoteExecArgument(const QString& argument) {
    QString out = QStringLiteral("\"");
    for (QChar c : argument) {
        // Inside double quotes these four would be read as syntax, so each gets a backslash: /a$b
        // becomes "/a\$b".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
        } else if (c == QLatin1Char('%')) {
            // % is doubled so it is not taken as a field code: 50% becomes "50%%".
            out += QLatin1Char('%');
        }
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

std::optional<QStringList> execArguments(const QString& exec) {
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool fieldCode = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // A space outside quotes ends the current word; a word that held a field code is dropped.
        if (c == QLatin1Char(' ')) {
            if (inArgument && !fieldCode) {
                arguments << current;
            }
            current.clear();
            inArgument = false;
            fieldCode = false;
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i >= exec.size()) {
                    return std::nullopt;
                }
                if (exec[i] == QLatin1Char('"')) {
                    break;
                }
                // A backslash takes the next character literally, so \" adds a quote instead of
                // closing; a backslash as the very last character is kept, and the missing close
                // then fails.
                if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size()) {
                    ++i;
                }
                if (exec[i] == QLatin1Char('%') && i + 1 < exec.size() &&
                    exec[i + 1] == QLatin1Char('%')) {
                    ++i;
                }
                current += exec[i];
            }
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            // Outside quotes %% is a literal %, and any other %x marks the word as a field code; a
            // % as the last character falls to the plain branch and is kept.
            if (exec[++i] == QLatin1Char('%')) {
                current += QLatin1Char('%');
            } else {
                // A field code stands for what the launcher passes, not for a word of ours.
                fieldCode = true;
            }
        } else {
            current += c;
        }
    }
    if (inArgument && !fieldCode) {
        arguments << current;
    }
    return arguments;
}

bool hasControlCharacter(const QString& text) {
    for (QChar c : text) {
        // Below 0x20 and DEL cover the ASCII controls; the category test also catches the controls
        // 0x80 to 0x9F.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

} // namespace vimble::DesktopEntry
