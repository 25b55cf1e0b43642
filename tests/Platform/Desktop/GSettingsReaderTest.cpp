/*
 * Checks that listedStringLists picks, from lines of "schema key value", only the string-list
 * values of the asked keys under exactly the named schema. The result maps each such key to its
 * list.
 */
#include "Platform/Desktop/GSettingsReader.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

TEST(GSettingsReaderListing, TakesTheSchemasStringListsOfTheKeysAsked) {
    // The ".child" and "keysx" lines share the schema's leading text and are still rejected, so
    // the first field must match whole. "@as []" is an empty list that is kept. The last two lines
    // have no value at all.
    const QByteArray listing = "org.example.keys screenshot ['Print', '<Shift>Print']\n"
                               "org.example.keys window '<Alt>Print'\n"
                               "org.example.keys area @as []\n"
                               "org.example.keys other ['<Super>o']\n"
                               "org.example.keys.child screenshot ['<Super>p']\n"
                               "org.example.keysx screenshot ['<Super>x']\n"
                               "org.example.keys broken ['a'\n"
                               "org.example.keys\n"
                               "\n";
    const QStringList keys = {QStringLiteral("screenshot"), QStringLiteral("window"),
                              QStringLiteral("area"), QStringLiteral("broken"),
                              QStringLiteral("missing")};

    // "missing" is asked for but never listed, so it gets no entry rather than an empty list. That
    // is how an absent key differs from "area".
    const auto values =
        GSettingsReader::listedStringLists(listing, QStringLiteral("org.example.keys"), keys);

    // A plain string, a key not asked for, another schema's key and a broken value are left out.
    EXPECT_EQ(values, (GSettingsReader::StringLists{
                          {QStringLiteral("screenshot"),
                           {QStringLiteral("Print"), QStringLiteral("<Shift>Print")}},
                          {QStringLiteral("area"), {}},
                      }));
}

} // namespace
} // namespace vimble
