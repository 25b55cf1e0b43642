/*
 * Tests the stored form of a synced preference record and of its typed payload.
 * decodePreferenceRecord turns stored JSON into a record or nothing, and isValid checks a decoded
 * record separately, so the cases split into text that fails to decode, text that decodes but is
 * invalid, and text that passes both. encodePreferenceRecord must round-trip exactly, and the
 * payload helpers read and write a single JSON value of one asked type.
 */
#include "OrlinPreferencesCore/PreferenceRecord.h"
#include "OrlinPreferencesCore/PreferencePayload.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimble::test {
namespace {

// decodes says whether the text yields a record at all; valid is checked only when it does.
struct DecodeCase {
    const char* name;
    const char* stored;
    bool decodes;
    bool valid;
};

// "dHJ1ZQ==" is Base64 for "true"; "Pz8/" for "???" (its Base64 holds a "/").
const DecodeCase kDecodeCases[] = {
    {"with payload", R"({"version":1,"revision":3,"writer":"W","payload":"dHJ1ZQ=="})", true, true},
    {"members in any order, extra ignored",
     R"({"extra":[1,2],"payload":"dHJ1ZQ==","writer":"W","revision":3,"version":1})", true, true},
    {"escaped slash in payload", R"({"version":1,"revision":3,"writer":"W","payload":"Pz8\/"})",
     true, true},
    {"no payload is a removal", R"({"version":1,"revision":3,"writer":"W"})", true, true},
    {"null payload is a removal", R"({"version":1,"revision":3,"writer":"W","payload":null})", true,
     true},
    {"version 2 decodes but is invalid", R"({"version":2,"revision":3,"writer":"W"})", true, false},
    {"revision 0 decodes but is invalid", R"({"version":1,"revision":0,"writer":"W"})", true,
     false},
    {"empty writer is invalid", R"({"version":1,"revision":3,"writer":""})", true, false},
    {"missing version", R"({"revision":3,"writer":"W"})", false, false},
    {"missing writer", R"({"version":1,"revision":3})", false, false},
    {"version as text", R"({"version":"1","revision":3,"writer":"W"})", false, false},
    {"negative revision", R"({"version":1,"revision":-1,"writer":"W"})", false, false},
    {"fractional revision", R"({"version":1,"revision":3.0,"writer":"W"})", false, false},
    {"revision above 64 bits", R"({"version":1,"revision":18446744073709551616,"writer":"W"})",
     false, false},
    {"writer as number", R"({"version":1,"revision":3,"writer":7})", false, false},
    {"payload as number", R"({"version":1,"revision":3,"writer":"W","payload":5})", false, false},
    {"payload with bad character",
     R"({"version":1,"revision":3,"writer":"W","payload":"dHJ1*Q=="})", false, false},
    {"payload with bad padding", R"({"version":1,"revision":3,"writer":"W","payload":"dHJ1ZQ="})",
     false, false},
    {"payload with line break", R"({"version":1,"revision":3,"writer":"W","payload":"dHJ1\nZQ=="})",
     false, false},
    {"not an object", R"([1,3,"W"])", false, false},
    {"not JSON", R"({"version":1,)", false, false},
};

class RecordDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(RecordDecoding, DecodesAndValidatesAsStored) {
    const auto& c = GetParam();
    const auto record = decodePreferenceRecord(QByteArray(c.stored));
    // Decoding is strict about member types: a quoted version, a fractional or out-of-range
    // revision, a number as writer or payload, or malformed Base64 gives nothing, while version 2,
    // revision 0 or an empty writer decodes and then fails isValid.
    ASSERT_EQ(record.has_value(), c.decodes);
    if (record) {
        EXPECT_EQ(record->isValid(), c.valid);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordDecoding, testing::ValuesIn(kDecodeCases), caseName);

TEST(PreferenceRecord, DecodedContentMatchesStoredMembers) {
    const auto withPayload =
        decodePreferenceRecord(R"({"version":1,"revision":3,"writer":"W","payload":"Pz8\/"})");
    ASSERT_TRUE(withPayload);
    // The escaped slash is unescaped before Base64 decoding, so the payload equals the bytes given
    // to make.
    EXPECT_EQ(*withPayload, PreferenceRecord::make(3, QStringLiteral("W"), QByteArray("???")));
    const auto removal =
        decodePreferenceRecord(R"({"version":1,"revision":3,"writer":"W","payload":null})");
    ASSERT_TRUE(removal);
    EXPECT_FALSE(removal->payload.has_value());
}

TEST(PreferenceRecord, LargestRevisionRoundTripsExactly) {
    // Uses the largest uint64 revision and payload bytes including 0x00 and 0xff; the output must
    // spell the revision as exact digits, hold no spaces and decode back to an equal record.
    const auto record = PreferenceRecord::make(std::numeric_limits<std::uint64_t>::max(),
                                               QStringLiteral("W"), QByteArray("\x00\xff", 2));
    const auto bytes = encodePreferenceRecord(record);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->contains("\"revision\":18446744073709551615"));
    EXPECT_FALSE(bytes->contains(' '));
    EXPECT_EQ(decodePreferenceRecord(*bytes), record);
    // A removal record has no payload member at all.
    const auto removal = encodePreferenceRecord(PreferenceRecord::make(1, "W", std::nullopt));
    ASSERT_TRUE(removal);
    EXPECT_FALSE(removal->contains("payload"));
}

TEST(PreferenceRecord, ValidityLimitsCountUtf8Bytes) {
    const auto valid = [](const QString& writer, qsizetype payloadBytes) {
        return PreferenceRecord::make(1, writer, QByteArray(payloadBytes, 'x')).isValid();
    };
    // The writer may have at most 128 UTF-8 bytes and the payload at most 32'768 bytes.
    EXPECT_TRUE(valid(QString(128, QLatin1Char('a')), 1));
    EXPECT_FALSE(valid(QString(129, QLatin1Char('a')), 1));
    // 43 three-byte characters are 129 bytes.
    EXPECT_FALSE(valid(QString(43, QChar(0x20AC)), 1));
    // 42 of the same characters are 126 bytes, inside the limit.
    EXPECT_TRUE(valid(QString(42, QChar(0x20AC)), 1));
    EXPECT_TRUE(valid(QStringLiteral("W"), 32'768));
    EXPECT_FALSE(valid(QStringLiteral("W"), 32'769));
}

// A stored value of exactly `size` bytes, padded through a member that readers ignore.
QByteArray storedOfSize(qsizetype size) {
    // The padding fills the gap between the fixed head and tail: for 65'536, it is 65'536 minus
    // both of their sizes, so the whole text has exactly that many bytes.
    const QByteArray head = R"({"version":1,"revision":3,"writer":"W","pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

TEST(PreferenceRecord, OversizedStoredValueIsRefusedBeforeParsing) {
    // 65'536 bytes is the largest stored value that decodes; one byte more gives nothing, even
    // though the JSON is well formed.
    EXPECT_TRUE(decodePreferenceRecord(storedOfSize(65'536)));
    EXPECT_FALSE(decodePreferenceRecord(storedOfSize(65'537)));
}

TEST(PreferencePayload, DecodesOnlyTheAskedType) {
    EXPECT_EQ(decodePreferencePayload<bool>("false"), false);
    // Whitespace around a value is accepted, but a quoted true is a string, not a bool.
    EXPECT_EQ(decodePreferencePayload<bool>(" true "), true);
    EXPECT_FALSE(decodePreferencePayload<bool>("\"true\""));
    EXPECT_EQ(decodePreferencePayload<qint64>("-12"), -12);
    EXPECT_EQ(decodePreferencePayload<qint64>("9223372036854775807"),
              std::numeric_limits<qint64>::max());
    // One past the qint64 maximum is refused rather than wrapped or rounded, and 3.5 and true are
    // not integers.
    EXPECT_FALSE(decodePreferencePayload<qint64>("9223372036854775808"));
    EXPECT_FALSE(decodePreferencePayload<qint64>("3.5"));
    EXPECT_FALSE(decodePreferencePayload<qint64>("true"));
    EXPECT_EQ(decodePreferencePayload<QString>("\"a\\/b\""), QStringLiteral("a/b"));
    // Two values are not one string.
    EXPECT_FALSE(decodePreferencePayload<QString>("1 2"));
    const QString text = QStringLiteral("Ä \"quoted\"");
    // Encoding and then decoding returns non-ASCII text and embedded quotes unchanged.
    EXPECT_EQ(decodePreferencePayload<QString>(encodePreferencePayload(text)), text);
}

} // namespace
} // namespace vimble::test
