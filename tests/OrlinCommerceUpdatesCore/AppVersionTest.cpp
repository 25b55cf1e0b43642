/*
 * Checks, through table-driven gtest cases, that AppVersion::make accepts only one to four
 * dot-separated groups of one to six ASCII digits, and that accepted versions keep their text
 * while comparing numerically. Each table row reaches a parameterized test through
 * INSTANTIATE_TEST_SUITE_P, and test::caseName labels the test with the row's name. The ordering
 * cases check <=> and == on the same pair, so the two operators must agree.
 */
#include "OrlinCommerceUpdatesCore/AppVersion.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

struct GrammarCase {
    const char* name;
    QString text;
    // The numeric parts expected when the text must be accepted; nullopt means make must return no
    // value.
    std::optional<std::vector<int>> parts;
};

// The rows sit on both sides of each limit: four parts pass but five fail, six digits pass but
// seven fail. Non-ASCII digits, combining marks, signs, spaces and suffixes are all rejected.
const GrammarCase kGrammar[] = {
    {"one part", QStringLiteral("1"), std::vector{1}},
    {"zero", QStringLiteral("0"), std::vector{0}},
    {"four parts", QStringLiteral("1.2.3.4"), std::vector{1, 2, 3, 4}},
    {"leading zeros", QStringLiteral("007.1"), std::vector{7, 1}},
    {"six digits", QStringLiteral("999999.1"), std::vector{999999, 1}},
    {"empty", QString(), std::nullopt},
    {"leading point", QStringLiteral(".1"), std::nullopt},
    {"trailing point", QStringLiteral("1.2."), std::nullopt},
    {"two points", QStringLiteral("1..2"), std::nullopt},
    {"five parts", QStringLiteral("1.2.3.4.5"), std::nullopt},
    {"seven digits", QStringLiteral("1234567"), std::nullopt},
    {"letter", QStringLiteral("1.2a"), std::nullopt},
    {"leading space", QStringLiteral(" 1.2"), std::nullopt},
    {"trailing space", QStringLiteral("1.2 "), std::nullopt},
    {"plus sign", QStringLiteral("+1.2"), std::nullopt},
    {"minus sign", QStringLiteral("-1.2"), std::nullopt},
    {"hyphen suffix", QStringLiteral("1.4-beta"), std::nullopt},
    {"full width digit", QStringLiteral("\uFF11.4"), std::nullopt},
    {"combining mark", QStringLiteral("1\u0301.4"), std::nullopt},
    {"arabic indic digit", QStringLiteral("\u0661.4"), std::nullopt},
};

class AppVersionGrammar : public testing::TestWithParam<GrammarCase> {};

TEST_P(AppVersionGrammar, AcceptsOnlyDottedAsciiDigits) {
    const GrammarCase& c = GetParam();
    const auto version = AppVersion::make(c.text);
    // The accept or reject outcome is asserted first, so a rejected row never dereferences
    // c.parts.
    ASSERT_EQ(version.has_value(), c.parts.has_value());
    if (version) {
        EXPECT_EQ(version->parts(), *c.parts);
        // The text is kept verbatim, so "007.1" describes itself as "007.1" even though its first
        // part is 7.
        EXPECT_EQ(version->description(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AppVersionGrammar, testing::ValuesIn(kGrammar), test::caseName);

struct OrderCase {
    const char* name;
    const char* left;
    const char* right;
    std::strong_ordering order;
};

// Missing trailing parts count as zero. For "1.2" against "1.2.1" the third parts compare 0 with
// 1, so the result is less. "1.10" beats "1.9" because 10 is greater than 9 as a number.
const OrderCase kOrder[] = {
    {"padded equal", "1.2", "1.2.0", std::strong_ordering::equal},
    {"padded equal four", "1.2", "1.2.0.0", std::strong_ordering::equal},
    {"shorter is less", "1.2", "1.2.1", std::strong_ordering::less},
    {"numeric not textual", "1.10", "1.9", std::strong_ordering::greater},
    {"leading zero equal", "01.2", "1.2", std::strong_ordering::equal},
    {"first part decides", "2", "1.99.99.99", std::strong_ordering::greater},
};

class AppVersionOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(AppVersionOrder, ComparesZeroPaddedParts) {
    const OrderCase& c = GetParam();
    const auto left = AppVersion::make(QString::fromLatin1(c.left));
    const auto right = AppVersion::make(QString::fromLatin1(c.right));
    ASSERT_TRUE(left && right);
    EXPECT_EQ(*left <=> *right, c.order);
    // Equality must match the three-way result, including texts that differ only by padding or
    // leading zeros.
    EXPECT_EQ(*left == *right, c.order == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppVersionOrder, testing::ValuesIn(kOrder), test::caseName);

// Comparing equal does not merge the texts: each version still describes itself by the text it was
// made from.
TEST(AppVersionTest, EqualVersionsKeepTheirOwnText) {
    const auto short_ = AppVersion::make(QStringLiteral("1.2"));
    const auto long_ = AppVersion::make(QStringLiteral("1.2.0"));
    ASSERT_TRUE(short_ && long_);
    EXPECT_EQ(*short_, *long_);
    EXPECT_EQ(short_->description(), QStringLiteral("1.2"));
    EXPECT_EQ(long_->description(), QStringLiteral("1.2.0"));
}

} // namespace
} // namespace vimble
