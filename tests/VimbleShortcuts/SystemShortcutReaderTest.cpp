/*
 * Tests SystemShortcutReader. parse turns an accelerator string such as <Primary><Shift>4 into a
 * model SystemShortcut, or nothing. read and readLater fetch the schema's string-list keys through
 * GSettingsReader. The reader tests point GSettings at schemas compiled into a temporary folder
 * and at the keyfile backend, so values set by a gsettings subprocess are the ones the reader
 * sees.
 */
#include "VimbleShortcuts/SystemShortcutReader.h"

#include "Platform/Desktop/GSettingsReader.h"
#include "support/EventLoopWait.h"
#include "support/NamedCase.h"
#include "support/StandInSchemas.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace vimble {
namespace {

struct ParseCase {
    const char* name;
    QString accelerator;
    std::optional<SystemShortcut> expected;
};

// Key codes of the model: 3 is 20, 4 is 21, 5 is 23, A is 0, S is 1.
const ParseCase parseCases[] = {
    {"PrimaryShift4", QStringLiteral("<Primary><Shift>4"), SystemShortcut(21, 0x300)},
    {"NamesInAnyCase", QStringLiteral("<CONTROL><shift>3"), SystemShortcut(20, 0x300)},
    {"CtrlAlt", QStringLiteral("<Ctrl><Alt>a"), SystemShortcut(0, 0x900)},
    {"Mod1IsAlt", QStringLiteral("<Mod1>a"), SystemShortcut(0, 0x800)},
    {"Super", QStringLiteral("<Super>s"), SystemShortcut(1, 0x1000)},
    {"ExtraModifiersDropped", QStringLiteral("<Shift><Mod2><Hyper>4"), SystemShortcut(21, 0x200)},
    {"ShiftedSymbolIsItsKey", QStringLiteral("<Primary><Shift>dollar"), SystemShortcut(21, 0x300)},
    {"NoModifiers", QStringLiteral("5"), SystemShortcut(23, 0)},
    {"PrintHasNoKeyOfOurs", QStringLiteral("<Alt>Print"), std::nullopt},
    {"Disabled", QStringLiteral("disabled"), std::nullopt},
    {"Empty", QString(), std::nullopt},
    {"UnterminatedModifier", QStringLiteral("<Ctrl"), std::nullopt},
    {"ModifierWithoutKey", QStringLiteral("<Shift>"), std::nullopt},
    {"UnknownKeysym", QStringLiteral("<Primary>NoSuchKey"), std::nullopt},
    {"UnknownModifier", QStringLiteral("<Foo>4"), std::nullopt},
    {"NonAscii", QStringLiteral("<Primary>\u00e9\u00e9"), std::nullopt},
    {"VeryLong", QStringLiteral("<Shift>").repeated(500) + QStringLiteral("4"), std::nullopt},
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesTheModelShortcutOrNothing) {
    EXPECT_EQ(SystemShortcutReader::parse(GetParam().accelerator), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseTest, testing::ValuesIn(parseCases), test::caseName);

// The desktop's schema compiled into a folder of the test's, values in a key file, so that the
// settings tool the test runs and the one the reader runs share them.
class ReaderTest : public testing::Test {
protected:
    // Runs once before the suite; the variables must be set before any GSettings access by this
    // process or the tool it spawns.
    static void SetUpTestSuite() {
        s_schemas = new QTemporaryDir;
        ASSERT_TRUE(test::compileStandInSchemas(s_schemas->path()));
        qputenv("GSETTINGS_SCHEMA_DIR", s_schemas->path().toLocal8Bit());
        qputenv("GSETTINGS_BACKEND", "keyfile");
    }
    static void TearDownTestSuite() {
        // Removes the temporary folder with its compiled schemas.
        delete s_schemas;
        s_schemas = nullptr;
    }

    static QTemporaryDir* s_schemas;
};
QTemporaryDir* ReaderTest::s_schemas = nullptr;

TEST_F(ReaderTest, ReadsWhatAnotherProcessSetAndSkipsKeysOfAnotherType) {
    // Stores two accelerators under one key, both of which parse.
    ASSERT_EQ(QProcess::execute(QStringLiteral("gsettings"),
                                {QStringLiteral("set"), SystemShortcutReader::schemaId,
                                 QStringLiteral("show-screenshot-ui"),
                                 QStringLiteral("['<Primary><Shift>4', '<Super>3']")}),
              0);

    const auto shortcuts = SystemShortcutReader::read();
    std::optional<Result<std::set<SystemShortcut>, SystemShortcutReadError>> later;
    QObject context;
    // readLater must not call back synchronously; the test waits on the event loop for its answer
    // and compares it with read's.
    SystemShortcutReader::readLater(&context, [&](auto answer) { later = std::move(answer); });
    EXPECT_FALSE(later.has_value()) << "asked without waiting";

    // screenshot holds Print only; screenshot-window is a plain string ("<Primary><Shift>5") and
    // is skipped; show-screen-recording-ui is missing from this schema.
    ASSERT_TRUE(shortcuts);
    EXPECT_EQ(*shortcuts, (std::set<SystemShortcut>{{21, 0x300}, {20, 0x1000}}));
    ASSERT_TRUE(test::waitUntil([&] { return later.has_value(); }));
    EXPECT_EQ(*later, shortcuts);
}

// A missing schema or tool gives no value, while a present schema with an unknown key gives an
// empty result, so callers can tell unreadable from empty.
TEST_F(ReaderTest, AMissingSchemaOrToolIsUnreadableNotEmpty) {
    EXPECT_FALSE(GSettingsReader::stringLists(QStringLiteral("org.example.NoSuchSchema"),
                                              SystemShortcutReader::keys)
                     .has_value());
    SettingsTool noTool;
    noTool.program = s_schemas->filePath(QStringLiteral("no-such-tool"));
    EXPECT_FALSE(GSettingsReader::stringLists(SystemShortcutReader::schemaId,
                                              SystemShortcutReader::keys, noTool)
                     .has_value());
    const auto present =
        GSettingsReader::stringLists(SystemShortcutReader::schemaId, {QStringLiteral("nothing")});
    ASSERT_TRUE(present.has_value());
    EXPECT_TRUE(present->empty());
}

} // namespace
} // namespace vimble
