/*
 * Tests `AutostartLoginItems`, which registers the program at login by writing a desktop entry
 * into an autostart folder, here placed under a temporary root. `registerApp` writes the entry and
 * `unregisterApp` deletes it. `status` reports enabled only when it finds an entry whose `Exec`
 * names this exact program. Table-driven cases check malformed or foreign entries (all read as
 * off) and the quoting of awkward program paths. Paths that no `Exec` line can carry are checked
 * too, as is a real launch through `gio`.
 */
#include "Platform/Login/AutostartLoginItems.h"
#include "Platform/Login/DesktopEntry.h"

#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

namespace vimble {
namespace {

QString tempFolder() {
    return QString::fromStdString(test::makeTempDir("login").string());
}

// The fields are, in order: the autostart folder, the entry file name, the display name, and the
// program path as file system bytes from `QFile::encodeName`.
AutostartLoginItems::Setup setupIn(const QString& root,
                                   const QString& program = "/usr/bin/vimble") {
    return {root + "/config/autostart", "app.orlin.vimble.desktop", "Vimble",
            QFile::encodeName(program)};
}

// Creates the parent folders first. An `ASSERT` failure here only leaves this helper; the caller
// goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns empty bytes when the file is missing or unreadable.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(AutostartLoginItemsTest, RegisterMakesTheFolderAndUnregisterRemovesTheEntry) {
    const QString root = tempFolder();
    AutostartLoginItems items(setupIn(root));
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    ASSERT_TRUE(items.registerApp().hasValue());
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    const QString path = root + "/config/autostart/app.orlin.vimble.desktop";
    // The exact file written, with the program path quoted in `Exec`.
    EXPECT_EQ(readFile(path), QByteArray("[Desktop Entry]\nType=Application\nName=Vimble\n"
                                         "Exec=\"/usr/bin/vimble\"\n"));
    // Registering again is a harmless repeat.
    ASSERT_TRUE(items.registerApp().hasValue());
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
    ASSERT_TRUE(items.unregisterApp().hasValue());
    EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(QFile::exists(path));
    // Nothing to remove is no failure.
    EXPECT_TRUE(items.unregisterApp().hasValue());
    // Unregistering where the autostart folder does not even exist also succeeds.
    EXPECT_TRUE(AutostartLoginItems(setupIn(root + "/none")).unregisterApp().hasValue());
}

struct ReadCase {
    const char* name;
    QByteArray bytes;
};

class AutostartReadTest : public testing::TestWithParam<ReadCase> {};

// Every case is an entry at the right name that must not count as this program being registered.
TEST_P(AutostartReadTest, ReadsAsOff) {
    const QString root = tempFolder();
    writeFile(root + "/config/autostart/app.orlin.vimble.desktop", GetParam().bytes);
    EXPECT_EQ(AutostartLoginItems(setupIn(root)).status(), LoginItemStatus::notRegistered);
}

// The cases cover several kinds of entry. Some name a program other than this one: `Hidden=true`,
// a different program, or this path as a mere prefix of a longer name. Others are files the parser
// rejects as a whole: unreadable bytes, a line without a key, a group before the main one, a
// repeated key, an unclosed quote, an unknown escape, or a 70 KiB file. The last two are the huge
// and empty files.
const ReadCase readCases[] = {
    {"hidden", "[Desktop Entry]\nType=Application\nExec=\"/usr/bin/vimble\"\nHidden=true\n"},
    {"another program", "[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n"},
    {"program as a prefix", "[Desktop Entry]\nExec=/usr/bin/vimble-old\n"},
    {"no exec", "[Desktop Entry]\nType=Application\n"},
    {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    {"not utf8", "[Desktop Entry]\nExec=/usr/bin/vimble\nName=\xff\xfe\n"},
    {"line without a key", "[Desktop Entry]\nExec=/usr/bin/vimble\njust words\n"},
    {"another group first", "[Other]\nA=b\n[Desktop Entry]\nExec=/usr/bin/vimble\n"},
    {"key twice", "[Desktop Entry]\nExec=/usr/bin/other\nExec=/usr/bin/vimble\n"},
    {"open quote", "[Desktop Entry]\nExec=\"/usr/bin/vimble\n"},
    {"unknown escape", "[Desktop Entry]\nExec=/usr/bin/vim\\qble\n"},
    {"huge", "[Desktop Entry]\nExec=/usr/bin/vimble\nComment=" + QByteArray(70 * 1024, 'x') + "\n"},
    {"empty", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, AutostartReadTest, testing::ValuesIn(readCases), test::caseName);

// These are accepted: spaces around `=`, an unquoted path with a trailing field code, a comment
// line, `Hidden=false`, and an `Exec` in a later group, which is ignored.
TEST(AutostartLoginItemsTest, ReadsEntriesOthersWroteAlike) {
    const QString root = tempFolder();
    const QString path = root + "/config/autostart/app.orlin.vimble.desktop";
    // Unquoted, with a field code, spaces around =, a comment and another group after.
    writeFile(path, "# made by hand\n[Desktop Entry]\nExec = /usr/bin/vimble %U\nHidden=false\n"
                    "[Desktop Action New]\nExec=/usr/bin/other\n");
    EXPECT_EQ(AutostartLoginItems(setupIn(root)).status(), LoginItemStatus::enabled);
}

TEST(AutostartLoginItemsTest, FolderAtTheNameOrAFileForTheFolderReadsAsOff) {
    const QString root = tempFolder();
    // A folder at the entry's name reads as off, and registering cannot replace it.
    QDir().mkpath(root + "/config/autostart/app.orlin.vimble.desktop");
    AutostartLoginItems folderAtName(setupIn(root));
    EXPECT_EQ(folderAtName.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(folderAtName.registerApp().hasValue());

    const QString other = tempFolder();
    // A file where the autostart folder should be: registering fails with an error naming the
    // folder, and status stays off.
    writeFile(other + "/config/autostart", "not a folder");
    AutostartLoginItems fileAsFolder(setupIn(other));
    EXPECT_EQ(fileAsFolder.status(), LoginItemStatus::notRegistered);
    const Result<void, QString> registered = fileAsFolder.registerApp();
    ASSERT_FALSE(registered.hasValue());
    EXPECT_TRUE(registered.error().contains("autostart folder"));
    EXPECT_EQ(fileAsFolder.status(), LoginItemStatus::notRegistered);
}

struct ExecCase {
    const char* name;
    QString program;
    // The raw value as it appears in the file, before unescaping.
    QString execLine; // as the file spells it
};

class AutostartExecTest : public testing::TestWithParam<ExecCase> {};

// Each path is quoted whole: the launcher runs that one program and nothing else.
TEST_P(AutostartExecTest, QuotesThePathSoItStaysOneProgram) {
    const ExecCase& c = GetParam();
    // `entryFor` builds the file contents without writing them. Parsing, unescaping and splitting
    // the `Exec` value must give back exactly one argument, equal to the program.
    const auto entry = AutostartLoginItems::entryFor(setupIn("/x", c.program));
    ASSERT_TRUE(entry.hasValue());
    const auto keys = DesktopEntry::parseMainGroup(*entry);
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(keys->value("Exec"), c.execLine);
    const auto exec = DesktopEntry::unescapeValue(keys->value("Exec"));
    ASSERT_TRUE(exec.has_value());
    EXPECT_EQ(DesktopEntry::execArguments(*exec), QStringList{c.program});

    const QString root = tempFolder();
    // Also writes the entry and reads it back, so the reader recognizes what the writer produced
    // for the same path.
    AutostartLoginItems items(setupIn(root, c.program));
    ASSERT_TRUE(items.registerApp().hasValue());
    EXPECT_EQ(items.status(), LoginItemStatus::enabled);
}

// Inside quotes, `"`, `\`, `$` and the backtick get a backslash, and the value escaping doubles
// each backslash, so `"` is stored as `\\"`. `%` is doubled so it is not taken as a field code.
// `;` and `&` are left as they are inside the quotes.
const ExecCase execCases[] = {
    {"plain", "/opt/vimble/vimble", R"("/opt/vimble/vimble")"},
    {"space", "/opt/my apps/vimble", R"("/opt/my apps/vimble")"},
    {"quote", R"(/opt/a"b/vimble)", R"("/opt/a\\"b/vimble")"},
    {"backslash", R"(/opt/a\b/vimble)", R"("/opt/a\\\\b/vimble")"},
    {"dollar", "/opt/$HOME/vimble", R"("/opt/\\$HOME/vimble")"},
    {"backtick", "/opt/`id`/vimble", R"("/opt/\\`id\\`/vimble")"},
    {"percent", "/opt/100%U/vimble", R"("/opt/100%%U/vimble")"},
    {"semicolon and ampersand", "/opt/a;b&c/vimble", R"("/opt/a;b&c/vimble")"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AutostartExecTest, testing::ValuesIn(execCases), test::caseName);

TEST(AutostartLoginItemsTest, RefusesAPathNoExecLineCanHold) {
    // The cases are a newline that would start a new key line, a tab, a carriage return and a
    // relative path. Each is refused, and no file is left behind.
    for (const QString& program :
         {QStringLiteral("/opt/a\nTerminal=true/vimble"), QStringLiteral("/opt/a\tb/vimble"),
          QStringLiteral("/opt/a\rb"), QStringLiteral("relative/vimble")}) {
        const QString root = tempFolder();
        AutostartLoginItems items(setupIn(root, program));
        EXPECT_FALSE(items.registerApp().hasValue()) << program.toStdString();
        EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
        EXPECT_FALSE(QFile::exists(root + "/config/autostart/app.orlin.vimble.desktop"));
    }
}

// No entry can name a program whose path is not text: one written anyway would start nothing
// while the switch read on.
TEST(AutostartLoginItemsTest, APathThatIsNotTextCannotBeTurnedOn) {
    for (const QByteArray& program :
         {QByteArray("/opt/\xff/vimble"), QByteArray("/opt/caf\xe9/vimble"),
          QByteArray("/opt/\xed\xa0\x80/vimble")}) {
        const QString root = tempFolder();
        AutostartLoginItems::Setup setup = setupIn(root);
        // The raw bytes are set directly, bypassing `encodeName` in `setupIn`.
        setup.program = program;
        AutostartLoginItems items(setup);
        const Result<void, QString> registered = items.registerApp();
        ASSERT_FALSE(registered.hasValue()) << program.toHex().toStdString();
        EXPECT_TRUE(registered.error().contains("cannot open at login"))
            << registered.error().toStdString();
        EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
        EXPECT_FALSE(QFile::exists(root + "/config/autostart/app.orlin.vimble.desktop"));

        // An entry naming the path's nearest text does not read as this program's.
        writeFile(root + "/config/autostart/app.orlin.vimble.desktop",
                  "[Desktop Entry]\nExec=\"" + QFile::decodeName(program).toUtf8() + "\"\n");
        EXPECT_EQ(items.status(), LoginItemStatus::notRegistered);
    }
}

// The desktop's own launcher runs exactly the program at an awkward path.
TEST(AutostartLoginItemsTest, TheDesktopLauncherRunsTheProgram) {
    const QString gio = QStandardPaths::findExecutable("gio");
    // The launcher test needs the `gio` tool and is skipped without it.
    if (gio.isEmpty()) {
        GTEST_SKIP() << "gio is not installed";
    }
    const QString root = tempFolder();
    // GLib checks that the program exists before it expands %%, so no % here.
    const QString folder = root + "/it's \"my\" $HOME";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = root + "/ran";
    const QString program = folder + "/start me";
    // The mark appears whole: written aside, then renamed.
    writeFile(program, "#!/bin/sh\ncd \"$(dirname \"$0\")/..\" && echo \"$#\" > ran.part && "
                       "mv ran.part ran\n");
    // Leaves only owner read and execute permission, enough for the launcher to run it.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    AutostartLoginItems items(setupIn(root, program));
    ASSERT_TRUE(items.registerApp().hasValue());

    QProcess launch;
    launch.start(gio, {"launch", root + "/config/autostart/app.orlin.vimble.desktop"});
    ASSERT_TRUE(launch.waitForFinished(60000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // The launcher starts it detached: wait for its mark.
    for (int i = 0; i < 600 && !QFile::exists(marker); ++i) {
        QThread::msleep(100);
    }
    // "0" means the program started with no arguments: no split path and no leftover field code.
    EXPECT_EQ(readFile(marker), "0\n");
}

} // namespace
} // namespace vimble
