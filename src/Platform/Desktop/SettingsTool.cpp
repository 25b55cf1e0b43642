/*
 * Runs the settings tool in a child process, either with a callback (run) or blocking for up to
 * five seconds (runAndWait), and parses what it prints. Both paths set the process up through
 * prepare. Both judge the result through printedBy, which yields standard output only after a
 * normal exit with code 0. The parsers accept exactly one quoted string, or a bracketed,
 * comma-separated list of quoted strings, and give none for anything else. quotedAt and skipSpaces
 * share a cursor passed by reference, and each moves it past what it consumed.
 */
#include "Platform/Desktop/SettingsTool.h"

#include <QPointer>
#include <QProcess>

namespace vimble {

namespace {

// The tool should answer in well under a second; one that hangs is not waited for longer.
constexpr int waitMilliseconds = 5000;

void prepare(const SettingsTool& tool, QProcess& process, const QStringList& arguments) {
    process.setProgram(tool.program);
    process.setArguments(arguments);
    // With no environment set, QProcess hands the child this process's own.
    if (!tool.environment.isEmpty()) {
        process.setProcessEnvironment(tool.environment);
    }
    // Error output is discarded so it can never mix into the printed value.
    process.setStandardErrorFile(QProcess::nullDevice());
}

std::optional<QByteArray> printedBy(QProcess& process) {
    // A crash or a nonzero exit gives none even when something was printed.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// The quoted string starting at `at` (which it moves past it), or none.
std::optional<QString> quotedAt(QStringView text, qsizetype& at) {
    // The character after a backslash is kept as it is, so 'it\'s' gives it's and \n gives n.
    // Without a closing quote the result is none and `at` stays where it was.
    if (at >= text.size() || (text[at] != u'\'' && text[at] != u'"')) {
        return std::nullopt;
    }
    const QChar quote = text[at];
    QString value;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text[i] == quote) {
            at = i + 1;
            return value;
        }
        if (text[i] == u'\\' && i + 1 < text.size()) {
            ++i;
        }
        value.append(text[i]);
    }
    return std::nullopt;
}

void skipSpaces(QStringView text, qsizetype& at) {
    while (at < text.size() && text[at].isSpace()) {
        ++at;
    }
}

} // namespace

void SettingsTool::run(const QStringList& arguments, QObject* context, Done done) const {
    // The process is parented to `context`, so it goes with it, and the connections below use
    // `context` as receiver, so no lambda runs once it is gone.
    auto* process = new QProcess(context);
    prepare(*this, *process, arguments);
    // Exactly one answer: a process that never started reports no finish.
    auto answer = [process, done = std::move(done)](std::optional<QByteArray> printed) {
        // Disconnecting before deleteLater stops any later signal from this process reaching
        // `done` a second time.
        process->disconnect();
        process->deleteLater();
        done(std::move(printed));
    };
    QObject::connect(process, &QProcess::finished, context,
                     [process, answer] { answer(printedBy(*process)); });
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [answer](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             answer(std::nullopt);
                         }
                     });
    process->start(QIODevice::ReadOnly);
}

std::optional<QByteArray> SettingsTool::runAndWait(const QStringList& arguments) const {
    QProcess process;
    prepare(*this, process, arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForFinished(waitMilliseconds)) {
        return std::nullopt;
    }
    return printedBy(process);
}

std::optional<QString> SettingsTool::printedString(const QByteArray& printed) {
    const QString text = QString::fromUtf8(printed).trimmed();
    qsizetype at = 0;
    auto value = quotedAt(text, at);
    if (!value || at != text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<QStringList> SettingsTool::printedStrings(QStringView printed) {
    QStringView text = printed.trimmed();
    // An empty array is printed with its type.
    if (text.startsWith(u"@as ")) {
        text = text.mid(4).trimmed();
    }
    // "['a', 'b']" gives a and b, and "[]" gives an empty list. A trailing comma, or two strings
    // with no comma between them, give none.
    if (text.size() < 2 || text.front() != u'[' || text.back() != u']') {
        return std::nullopt;
    }
    const QStringView inner = text.mid(1, text.size() - 2);
    QStringList values;
    qsizetype at = 0;
    skipSpaces(inner, at);
    while (at < inner.size()) {
        auto value = quotedAt(inner, at);
        if (!value) {
            return std::nullopt;
        }
        values.append(std::move(*value));
        skipSpaces(inner, at);
        if (at < inner.size()) {
            if (inner[at] != u',') {
                return std::nullopt;
            }
            ++at;
            skipSpaces(inner, at);
            if (at == inner.size()) {
                return std::nullopt;
            }
        }
    }
    return values;
}

} // namespace vimble
