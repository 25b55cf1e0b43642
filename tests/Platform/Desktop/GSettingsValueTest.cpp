/*
 * Tests GSettingsValue reading, following and writing single keys of a schema compiled into a
 * temporary folder, and the free function prefersDarkFromColorScheme. Each test builds its readers
 * over the fixture's source. value() serves only string-like keys such as an enum nick, and flag()
 * serves only booleans; each refuses the other's type for both reading and writing. A missing
 * schema, key or folder, and a key of another type, read as nothing.
 */
#include "Platform/Desktop/GSettingsValue.h"

#include "support/NamedCase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vimble {
namespace {

using test::caseName;

// A compiled schema directory standing in for the desktop's, values kept in memory.
class GSettingsValueTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QFile schema(m_dir.filePath(QStringLiteral("test.gschema.xml")));
        ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
        // The four keys give one each of enum, string, double and boolean. The double key is the
        // wrong-type case below.
        schema.write(R"(<schemalist>
  <enum id="test.ColorScheme">
    <value nick="default" value="0"/>
    <value nick="prefer-dark" value="1"/>
    <value nick="prefer-light" value="2"/>
  </enum>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="color-scheme" enum="test.ColorScheme"><default>'default'</default></key>
    <key name="gtk-theme" type="s"><default>'Adwaita'</default></key>
    <key name="text-scaling-factor" type="d"><default>1.0</default></key>
    <key name="enable-animations" type="b"><default>true</default></key>
  </schema>
</schemalist>
)");
        schema.close();
        // A nonzero result, or a negative one if the tool cannot be started, stops the test before
        // any GSettingsValue is built over an uncompiled folder.
        ASSERT_EQ(QProcess::execute(QStringLiteral("glib-compile-schemas"), {m_dir.path()}), 0);
    }

    // The second field is true, so every reader built from this source keeps its values in memory.
    GSettingsValue::Source source() const { return {m_dir.path(), true}; }

    QTemporaryDir m_dir;
};

TEST_F(GSettingsValueTest, ReadsFollowsAndWritesAKey) {
    GSettingsValue scheme(QStringLiteral("org.gnome.desktop.interface"),
                          QStringLiteral("color-scheme"), source());
    EXPECT_EQ(scheme.value(), QStringLiteral("default"));
    int changes = 0;
    QObject::connect(&scheme, &GSettingsValue::changed, [&] { ++changes; });
    ASSERT_TRUE(scheme.setValue(QStringLiteral("prefer-dark")));
    // The change notification is delivered through the event loop. Without this call, changes
    // would still be 0 when checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(scheme.value(), QStringLiteral("prefer-dark"));
    EXPECT_EQ(changes, 1);
}

TEST_F(GSettingsValueTest, BooleanKeyReadsAsAFlagAndNeverAsAString) {
    GSettingsValue animations(QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("enable-animations"), source());
    // The default true comes back as a flag. value() gives nothing for a boolean, and setValue
    // refuses the text "false" instead of parsing it.
    EXPECT_EQ(animations.flag(), true);
    EXPECT_EQ(animations.value(), std::nullopt);
    EXPECT_FALSE(animations.setValue(QStringLiteral("false")));
    int changes = 0;
    QObject::connect(&animations, &GSettingsValue::changed, [&] { ++changes; });
    ASSERT_TRUE(animations.setFlag(false));
    QCoreApplication::processEvents();
    EXPECT_EQ(animations.flag(), false);
    EXPECT_EQ(changes, 1);

    GSettingsValue scheme(QStringLiteral("org.gnome.desktop.interface"),
                          QStringLiteral("color-scheme"), source());
    // The reverse also holds: an enum key has no flag and refuses setFlag.
    EXPECT_EQ(scheme.flag(), std::nullopt);
    EXPECT_FALSE(scheme.setFlag(true));
}

// GLib's own settings calls abort the process on an unknown schema or key. Getting through this
// loop is part of what is checked, along with reads of nothing and refused writes.
TEST_F(GSettingsValueTest, MissingSchemaOrKeyOrWrongTypeReadsNothingWithoutAborting) {
    const struct {
        const char* schema;
        const char* key;
    } cases[] = {{"org.example.absent", "color-scheme"},
                 {"org.gnome.desktop.interface", "no-such-key"},
                 {"org.gnome.desktop.interface", "text-scaling-factor"}};
    for (const auto& [schema, key] : cases) {
        GSettingsValue value(QString::fromLatin1(schema), QString::fromLatin1(key), source());
        EXPECT_EQ(value.value(), std::nullopt) << schema << ' ' << key;
        EXPECT_FALSE(value.setValue(QStringLiteral("x")));
    }
    // A schema folder that does not exist behaves like a missing schema.
    GSettingsValue nowhere(QStringLiteral("org.gnome.desktop.interface"),
                           QStringLiteral("color-scheme"),
                           GSettingsValue::Source{m_dir.filePath(QStringLiteral("absent")), true});
    EXPECT_EQ(nowhere.value(), std::nullopt);
}

struct PreferenceCase {
    const char* name;
    std::optional<QString> value;
    std::optional<bool> expected;
};

class ColorSchemePreferenceTest : public testing::TestWithParam<PreferenceCase> {};

TEST_P(ColorSchemePreferenceTest, OnlyAStatedPreferenceCounts) {
    EXPECT_EQ(prefersDarkFromColorScheme(GetParam().value), GetParam().expected);
}

// The "odd" case differs from "prefer-dark" only in case and a trailing space, and still gives
// nothing, so the match is exact. A missing value also gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorSchemePreferenceTest,
    testing::Values(PreferenceCase{"prefer dark", QStringLiteral("prefer-dark"), true},
                    PreferenceCase{"prefer light", QStringLiteral("prefer-light"), false},
                    PreferenceCase{"default", QStringLiteral("default"), std::nullopt},
                    PreferenceCase{"odd", QStringLiteral("Prefer-Dark "), std::nullopt},
                    PreferenceCase{"missing", std::nullopt, std::nullopt}),
    caseName);

} // namespace
} // namespace vimble
