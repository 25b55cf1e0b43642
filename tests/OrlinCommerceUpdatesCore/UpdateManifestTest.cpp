/*
 * Feeds byte strings to UpdateManifest::fromBytes and checks either the failure it reports or the
 * map from app key to version text it yields. A readable manifest is a JSON object with an
 * integral format and an object of apps. Only format 1 is decoded; valid version strings are kept
 * and all other app entries are dropped. A format of 2 with an array for apps reads as unreadable
 * rather than unknownFormat, so the shape is judged before the format number. Input is capped at
 * 65536 bytes, and manifests compare by parsed versions, not by their text.
 */
#include "OrlinCommerceUpdatesCore/UpdateManifest.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

// A document of exactly `size` bytes that offers 1.3, padded by an ignored member.
QByteArray paddedDocument(qsizetype size) {
    // The head and tail form a complete object once the pad string sits between them. The filler
    // is size minus both lengths, so size must be at least their sum; 65536 yields a document of
    // exactly that many bytes.
    const QByteArray head = R"({"format":1,"apps":{"vimble":"1.3"},"pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

struct DocumentCase {
    const char* name;
    QByteArray bytes;
    // Set when fromBytes must fail with this value; the row's versions are then left empty and are
    // not checked.
    std::optional<UpdateFailure> failure;
    std::map<QString, QString> versions; // app key -> the version's text
};

// The format may be written 1.0 or 1e0, but 1.5, "1" and null are unreadable. A duplicated app key
// keeps its last value. Thirty thousand nested arrays inside an ignored member must still parse.
const DocumentCase kDocuments[] = {
    {"offer", R"({"format":1,"apps":{"vimble":"1.3"}})", {}, {{"vimble", "1.3"}}},
    {"text kept", R"({"format":1,"apps":{"vimble":"1.3.0"}})", {}, {{"vimble", "1.3.0"}}},
    {"empty apps", R"({"format":1,"apps":{}})", {}, {}},
    {"other members ignored",
     R"({"x":[1],"format":1,"apps":{"a":"2"},"y":null})",
     {},
     {{"a", "2"}}},
    {"format float one", R"({"format":1.0,"apps":{"a":"2"}})", {}, {{"a", "2"}}},
    {"format exponent one", R"({"format":1e0,"apps":{"a":"2"}})", {}, {{"a", "2"}}},
    {"duplicate member last wins", R"({"format":1,"apps":{"a":"2","a":"3"}})", {}, {{"a", "3"}}},
    {"invalid entries dropped",
     R"({"format":1,"apps":{"ok":"1.2","num":1.2,"nul":null,"word":"soon","five":"1.2.3.4.5",)"
     R"("arr":["1"],"obj":{"v":"1"},"yes":true}})",
     {},
     {{"ok", "1.2"}}},
    {"format two", R"({"format":2,"apps":{"a":"2"}})", UpdateFailure::unknownFormat, {}},
    {"format zero", R"({"format":0,"apps":{}})", UpdateFailure::unknownFormat, {}},
    {"format two bad apps", R"({"format":2,"apps":[]})", UpdateFailure::unreadable, {}},
    {"format string", R"({"format":"1","apps":{}})", UpdateFailure::unreadable, {}},
    {"format fraction", R"({"format":1.5,"apps":{}})", UpdateFailure::unreadable, {}},
    {"format null", R"({"format":null,"apps":{}})", UpdateFailure::unreadable, {}},
    {"no format", R"({"apps":{"a":"2"}})", UpdateFailure::unreadable, {}},
    {"no apps", R"({"format":1})", UpdateFailure::unreadable, {}},
    {"apps string", R"({"format":1,"apps":"a"})", UpdateFailure::unreadable, {}},
    {"array", R"([{"format":1,"apps":{}}])", UpdateFailure::unreadable, {}},
    {"empty bytes", "", UpdateFailure::unreadable, {}},
    {"not json", "<html>", UpdateFailure::unreadable, {}},
    {"trailing garbage", R"({"format":1,"apps":{}} x)", UpdateFailure::unreadable, {}},
    {"invalid utf8", "{\"format\":1,\"apps\":{\"a\":\"1\xff\"}}", UpdateFailure::unreadable, {}},
    {"exactly at the limit", paddedDocument(65536), {}, {{"vimble", "1.3"}}},
    {"one byte over the limit", paddedDocument(65537), UpdateFailure::unreadable, {}},
    {"deep nesting",
     "{\"format\":1,\"apps\":{},\"x\":" + QByteArray(30000, '[') + QByteArray(30000, ']') + "}",
     {},
     {}},
};

class UpdateManifestDocuments : public testing::TestWithParam<DocumentCase> {};

TEST_P(UpdateManifestDocuments, DecodesTheFeed) {
    const DocumentCase& c = GetParam();
    const auto result = UpdateManifest::fromBytes(c.bytes);
    if (c.failure) {
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error(), *c.failure);
        return;
    }
    // On an unexpected failure, the message names it through updateFailureName.
    ASSERT_TRUE(result.hasValue()) << updateFailureName(result.error()).toStdString();
    std::map<QString, QString> texts;
    // Only each version's description is collected, so a row checks the kept text, such as
    // "1.3.0", not just the numeric value.
    for (const auto& [key, version] : result.value().versions) {
        texts.emplace(key, version.description());
    }
    EXPECT_EQ(texts, c.versions);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateManifestDocuments, testing::ValuesIn(kDocuments),
                         test::caseName);

TEST(UpdateManifestTest, EqualityComparesVersionsNotTexts) {
    const auto a = UpdateManifest::fromBytes(R"({"format":1,"apps":{"v":"1.2"}})");
    const auto b = UpdateManifest::fromBytes(R"({"format":1,"apps":{"v":"1.2.0"}})");
    const auto c = UpdateManifest::fromBytes(R"({"format":1,"apps":{"v":"1.2","w":"1"}})");
    ASSERT_TRUE(a && b && c);
    // "1.2" and "1.2.0" compare equal through zero padding, so a and b match; c's extra key "w"
    // makes it differ.
    EXPECT_EQ(a.value(), b.value());
    EXPECT_NE(a.value(), c.value());
}

} // namespace
} // namespace vimble
