/*
 * Checks the stored-value codec. Encoding and then decoding must give back an equal value holding
 * the same variant alternative, damaged JSON must decode to nothing, and nesting depth must be
 * bounded. The reject table runs twice: once alone through decodeStoredValue, and once as one
 * member of a map through decodeStoredValues. In the map, only the bad member is dropped, unless
 * the whole text is not JSON.
 */
#include "Platform/Storage/StoredValue.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace vimble::test {
namespace {

struct RoundTripCase {
    const char* name;
    StoredValue value;
};

// Rows pick cases where a trip through JSON could change kind or value: the qint64 extremes, a
// whole double, text made of digits, bytes containing NUL, empty bytes, and empty containers
// nested inside others.
const RoundTripCase kRoundTrips[] = {
    {"true", StoredValue(true)},
    {"largest integer", StoredValue(std::numeric_limits<qint64>::max())},
    {"smallest integer", StoredValue(std::numeric_limits<qint64>::min())},
    {"whole double stays double", StoredValue(1.0)},
    {"double precision", StoredValue(0.1 + 0.2)},
    {"infinity", StoredValue(-std::numeric_limits<double>::infinity())},
    {"numeric text stays text", StoredValue(QStringLiteral("42"))},
    {"unicode text", StoredValue(QStringLiteral("Grüße ✓ \"quoted\""))},
    {"bytes with nul", StoredValue(QByteArray("\x00\xff/+", 4))},
    {"empty bytes", StoredValue(QByteArray())},
    {"nested",
     StoredValue(StoredDictionary{
         {QStringLiteral("list"), StoredValue(StoredArray{StoredValue(1), StoredValue(false)})},
         {QStringLiteral("empty"), StoredValue(StoredDictionary{})}})},
};

class StoredValueRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(StoredValueRoundTrip, KeepsKindAndValue) {
    const StoredValue& value = GetParam().value;
    const auto decoded = decodeStoredValue(encodeStoredValue(value));
    ASSERT_TRUE(decoded.has_value());
    // The index comparison fails whenever the kind changes, for example when 1.0 comes back as an
    // integer or "42" comes back as a number.
    EXPECT_EQ(decoded->variant().index(), value.variant().index());
    EXPECT_EQ(*decoded, value);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoredValueRoundTrip, testing::ValuesIn(kRoundTrips), caseName);

// NaN needs its own test because a NaN double never compares equal to itself, so the round-trip
// equality check cannot be used for it.
TEST(StoredValueCodec, KeepsNotANumber) {
    const auto decoded =
        decodeStoredValue(encodeStoredValue(StoredValue(std::numeric_limits<double>::quiet_NaN())));
    ASSERT_TRUE(decoded && decoded->toDouble());
    EXPECT_TRUE(std::isnan(*decoded->toDouble()));
}

struct RejectCase {
    const char* name;
    const char* json;
};

// Each row breaks one rule: a kind given the wrong JSON type, a number one past the largest qint64
// (2^63), two kinds or an unknown one, invalid base64, a non-object, a bad element nested inside
// an array, or truncated text.
const RejectCase kRejected[] = {
    {"integer written as text", R"({"int":"5"})"},
    {"fraction as integer", R"({"int":1.5})"},
    {"integer beyond 64 bits", R"({"int":9223372036854775808})"},
    {"two kinds", R"({"int":1,"bool":true})"},
    {"unknown kind", R"({"date":1})"},
    {"bad base64", R"({"data":"a$=="})"},
    {"bare value", R"(5)"},
    {"damaged inner item", R"({"array":[{"int":1},{"bool":1}]})"},
    {"not json", R"({"int":)"},
};

class StoredValueReject : public testing::TestWithParam<RejectCase> {};

TEST_P(StoredValueReject, GivesNone) {
    EXPECT_FALSE(decodeStoredValue(QByteArray(GetParam().json)).has_value());
    // In a map, only the bad member is lost.
    const QByteArray inMap = QByteArray(R"({"ok":{"bool":true},"bad":)") + GetParam().json + '}';
    const auto decoded = decodeStoredValues(inMap);
    // Only the truncated row breaks the JSON of the surrounding map, so only then does the whole
    // map decode fail.
    if (std::string_view(GetParam().name) == "not json") {
        EXPECT_FALSE(decoded.has_value());
    } else {
        EXPECT_EQ(decoded, (StoredValues{{QStringLiteral("ok"), StoredValue(true)}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, StoredValueReject, testing::ValuesIn(kRejected), caseName);

// 100 000 levels of array inside object must be refused without crashing, while ten levels must
// still decode, so the depth limit lies between the two.
TEST(StoredValueCodec, RefusesNestingBeyondLimitWithoutCrashing) {
    QByteArray deep;
    for (int i = 0; i < 100'000; ++i) {
        deep += R"({"array":[)";
    }
    deep += R"({"int":1})";
    for (int i = 0; i < 100'000; ++i) {
        deep += "]}";
    }
    EXPECT_FALSE(decodeStoredValue(deep).has_value());

    QByteArray shallow = R"({"int":1})";
    for (int i = 0; i < 10; ++i) {
        shallow = R"({"array":[)" + shallow + "]}";
    }
    EXPECT_TRUE(decodeStoredValue(shallow).has_value());
}

} // namespace
} // namespace vimble::test
