/*
 * Checks the two parsers of the settings tool's printed values. printedString accepts a single
 * string in single or double quotes, with backslash escapes and an optional trailing newline.
 * printedStrings accepts a bracketed, comma-separated list of such strings, optionally prefixed by
 * the "@as" type. Anything else gives nothing.
 */
#include "Platform/Desktop/SettingsTool.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

struct PrintedCase {
    const char* name;
    QByteArray output;
    std::optional<QString> value;
};

TEST(SettingsToolPrinted, OnlyAQuotedStringIsAString) {
    const PrintedCase cases[] = {
        {"a nick", "'prefer-dark'\n", QStringLiteral("prefer-dark")},
        {"empty", "''\n", QString()},
        {"with a quote, in double quotes", "\"it's\"\n", QStringLiteral("it's")},
        {"with escapes", R"('a\'b\\c')", QStringLiteral(R"(a'b\c)")},
        {"a boolean", "true\n", std::nullopt},
        {"a number", "42\n", std::nullopt},
        {"a list", "['a']\n", std::nullopt},
        {"unclosed", "'prefer-dark\n", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const PrintedCase& c : cases) {
        EXPECT_EQ(SettingsTool::printedString(c.output), c.value) << c.name;
    }
}

struct PrintedListCase {
    const char* name;
    QString output;
    std::optional<QStringList> values;
};

TEST(SettingsToolPrinted, OnlyAnArrayOfQuotedStringsIsAList) {
    // A comma inside quotes does not split an element. In "unclosed string", the quote after "a, "
    // ends the first string and a bare b follows, so the whole list is rejected.
    const PrintedListCase cases[] = {
        {"two", QStringLiteral("['<Primary><Shift>4', '<Super>3']\n"),
         QStringList{QStringLiteral("<Primary><Shift>4"), QStringLiteral("<Super>3")}},
        {"one", QStringLiteral("['Print']"), QStringList{QStringLiteral("Print")}},
        {"empty, with its type", QStringLiteral("@as []\n"), QStringList{}},
        {"empty", QStringLiteral("[]"), QStringList{}},
        {"either quote, escapes, a comma inside", QStringLiteral(R"(["it's", 'a\'b,c'])"),
         QStringList{QStringLiteral("it's"), QStringLiteral("a'b,c")}},
        {"a string", QStringLiteral("'<Primary><Shift>5'"), std::nullopt},
        {"numbers", QStringLiteral("[1, 2]"), std::nullopt},
        {"unclosed string", QStringLiteral("['a, 'b']x"), std::nullopt},
        {"unclosed list", QStringLiteral("['a'"), std::nullopt},
        {"no comma", QStringLiteral("['a' 'b']"), std::nullopt},
        {"trailing comma", QStringLiteral("['a',]"), std::nullopt},
        {"nothing", QString(), std::nullopt},
    };
    for (const PrintedListCase& c : cases) {
        EXPECT_EQ(SettingsTool::printedStrings(c.output), c.values) << c.name;
    }
}

} // namespace
} // namespace vimble
