/*
 * Checks the two DevelopmentInstancePolicy decisions against tables. applies takes an optional app
 * id, an exemption flag and a command line, and says whether the rule is on. earlierInstance takes
 * the same inputs plus this instance's id and a list of running ids, and returns the id to yield
 * to, if any.
 */
#include "VimbleCore/DevelopmentInstancePolicy.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

// The id for which the rule can apply. The "case differs" row shows it is matched
// case-sensitively.
const QString dev = QStringLiteral("app.orlin.vimble.dev");

struct AppliesCase {
    const char* name;
    std::optional<QString> appID;
    bool exempt;
    QStringList arguments;
    bool expected;
};

class DevelopmentRuleTest : public testing::TestWithParam<AppliesCase> {};

TEST_P(DevelopmentRuleTest, Applies) {
    const AppliesCase& c = GetParam();
    EXPECT_EQ(DevelopmentInstancePolicy::applies(c.appID, c.exempt, c.arguments), c.expected);
}

// Only the exact arguments --probe-hotkeys and --snapshot-menu turn the rule off on the
// development id. A bare --probe or --welcome leaves it on. Any other id, a missing id or the
// exempt flag gives false whatever the arguments.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevelopmentRuleTest,
    testing::Values(
        AppliesCase{"development build", dev, false, {"vimble"}, true},
        AppliesCase{"welcome argument", dev, false, {"vimble", "--welcome"}, true},
        AppliesCase{"probe without hyphen", dev, false, {"vimble", "--probe"}, true},
        AppliesCase{"release build", QStringLiteral("app.orlin.vimble"), false, {}, false},
        AppliesCase{"case differs", QStringLiteral("app.orlin.vimble.DEV"), false, {}, false},
        AppliesCase{"no id", std::nullopt, false, {}, false},
        AppliesCase{"exempt", dev, true, {}, false},
        AppliesCase{"probe run", dev, false, {"vimble", "--probe-hotkeys"}, false},
        AppliesCase{"snapshot run", dev, false, {"vimble", "--snapshot-menu"}, false}),
    test::caseName);

struct EarlierCase {
    const char* name;
    std::optional<QString> appID;
    QList<std::int32_t> running;
    std::optional<std::int32_t> expected;
};

class EarlierInstanceTest : public testing::TestWithParam<EarlierCase> {};

TEST_P(EarlierInstanceTest, YieldsToFirstPositive) {
    const EarlierCase& c = GetParam();
    // This instance's own id is 500, it is not exempt, and there are no arguments, so only the app
    // id and the running list vary.
    EXPECT_EQ(DevelopmentInstancePolicy::earlierInstance(c.appID, false, {}, 500, c.running),
              c.expected);
}

// The first positive id in list order wins, and zero and negatives are skipped: {-4, 0, 301, 500}
// gives 301. Where the own id 500 is the first positive, as in {0, 500, 300}, there is nothing to
// yield to. The "rule off" row returns nullopt even with an earlier id present.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlierInstanceTest,
    testing::Values(EarlierCase{"own is first positive", dev, {0, 500, 300}, std::nullopt},
                    EarlierCase{"earlier one", dev, {300, 500}, 300},
                    EarlierCase{"skips negative", dev, {-4, 0, 301, 500}, 301},
                    EarlierCase{"empty list", dev, {}, std::nullopt},
                    EarlierCase{
                        "rule off", QStringLiteral("app.orlin.vimble"), {300, 500}, std::nullopt}),
    test::caseName);

} // namespace
} // namespace vimble
