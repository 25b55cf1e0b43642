/*
 * Builds, checks and removes the XDG autostart file for this program. entryFor turns the Setup
 * into the file's bytes, refusing a program path that is not round-trip text, holds a control
 * character or is relative. registerApp writes those bytes atomically into the folder, creating
 * it. status reads the file back with a size cap and counts it enabled only when its main group
 * parses, is not hidden and its first Exec argument equals the program text. unregisterApp removes
 * the file, treating a missing folder as success.
 */
#include "Platform/Login/AutostartLoginItems.h"

#include "Platform/Login/DesktopEntry.h"
#include "Platform/Modules/ProgramModule.h"
#include "Platform/Storage/SafeFiles.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>

namespace vimble {
namespace {

QString systemReason(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

// The path as the entry's text, when it converts back to the same bytes.
std::optional<QString> programText(const QByteArray& program) {
    // Decoding then re-encoding must give back the original bytes; a path the file system's
    // encoding cannot spell as text fails here and gets no entry, since the file stores text.
    const QString text = QFile::decodeName(program);
    if (files::encodedPath(text) != program) {
        return std::nullopt;
    }
    return text;
}

} // namespace

AutostartLoginItems::AutostartLoginItems(Setup setup)
    : m_setup(std::move(setup)) {}

AutostartLoginItems::Setup AutostartLoginItems::defaultSetup() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/autostart"),
            QStringLiteral(VIMBLE_APP_ID ".desktop"), QStringLiteral("Vimble"),
            ProgramModule::programFile()};
}

Result<QByteArray, QString> AutostartLoginItems::entryFor(const Setup& setup) {
    const std::optional<QString> program = programText(setup.program);
    if (!program) {
        return failure(QStringLiteral("the program's path is not UTF-8 text: no autostart entry "
                                      "can name it, so the app cannot open at login"));
    }
    if (DesktopEntry::hasControlCharacter(*program)) {
        return failure(QStringLiteral("the program's path holds a control character"));
    }
    if (!program->startsWith(QLatin1Char('/'))) {
        return failure(QStringLiteral("the program's path is not absolute"));
    }
    // Only Type, Name and Exec are written; Exec is quoted as one argument and then
    // string-escaped, so status's unescape then split gets the program path back exactly.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + DesktopEntry::escapeValue(setup.name) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") +
            DesktopEntry::escapeValue(DesktopEntry::quoteExecArgument(*program)) +
            QLatin1Char('\n');
    return text.toUtf8();
}

LoginItemStatus AutostartLoginItems::status() const {
    const std::optional<QString> program = programText(m_setup.program);
    if (!program) {
        return LoginItemStatus::notRegistered;
    }
    // The false here, unlike registerApp's true, keeps a status check from creating the folder.
    const storage::UniqueFd folder = storage::openDirectoryPath(m_setup.folder, false);
    if (!folder.isValid()) {
        return LoginItemStatus::notRegistered;
    }
    const storage::ReadResult read =
        storage::readFile(folder.get(), m_setup.fileName, maxFileBytes);
    if (!read) {
        return LoginItemStatus::notRegistered;
    }
    const auto keys = DesktopEntry::parseMainGroup(*read);
    // Hidden=true counts as not registered even when Exec names this program.
    if (!keys || keys->value(QStringLiteral("Hidden")) == QLatin1String("true")) {
        return LoginItemStatus::notRegistered;
    }
    const auto exec = DesktopEntry::unescapeValue(keys->value(QStringLiteral("Exec")));
    const auto arguments = exec ? DesktopEntry::execArguments(*exec) : std::nullopt;
    // Only the first argument is compared with the decoded program text; any further arguments or
    // field codes do not matter.
    if (!arguments || arguments->isEmpty() || arguments->first() != *program) {
        return LoginItemStatus::notRegistered;
    }
    return LoginItemStatus::enabled;
}

Result<void, QString> AutostartLoginItems::registerApp() {
    const auto entry = entryFor(m_setup);
    if (!entry) {
        return entry.error();
    }
    const storage::UniqueFd folder = storage::openDirectoryPath(m_setup.folder, true);
    if (!folder.isValid()) {
        // errno is passed straight after the failed open, before any other call can change it.
        return systemReason("cannot open the autostart folder", errno);
    }
    if (!storage::writeFileAtomically(folder.get(), m_setup.fileName, *entry)) {
        return systemReason("cannot write the autostart file", errno);
    }
    return {};
}

Result<void, QString> AutostartLoginItems::unregisterApp() {
    const storage::UniqueFd folder = storage::openDirectoryPath(m_setup.folder, false);
    if (!folder.isValid()) {
        // No folder, no entry; but a folder we cannot open may still hold one.
        return errno == ENOENT
                   ? Result<void, QString>()
                   : Result<void, QString>(systemReason("cannot open the autostart folder", errno));
    }
    if (!storage::removeFile(folder.get(), m_setup.fileName)) {
        return systemReason("cannot remove the autostart file", errno);
    }
    return {};
}

} // namespace vimble
