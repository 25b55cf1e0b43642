/*
 * Checks LaunchOptions::fromArguments against a table, in which each row pairs an argument list
 * with the four expected flags and is compared using the options' equality. The rows show that the
 * probe, live and snapshot arguments match as prefixes only with their trailing hyphen (bare
 * --probe also counts), while --welcome must match exactly, including case.
 */
#include "Vimble/LaunchOptions.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

struct ArgumentCase {
    const char* name;
    QStringList arguments;
    LaunchOptions expected;
};

// Arguments in field order: sync, preview, skipsInstanceCheck, welcome.
LaunchOptions options(bool sync, bool preview, bool skipsInstanceCheck, bool welcome) {
    return {.syncEnabled = sync,
            .preview = preview,
            .skipsInstanceCheck = skipsInstanceCheck,
            .welcomeRequested = welcome};
}

// From the rows: any --probe or --live- argument turns sync off; only a hyphenated probe or a
// --snapshot- argument skips the instance check; a snapshot argument also sets preview, wherever
// it appears in the list.
const ArgumentCase argumentCases[] = {
    {"none", {}, options(true, false, false, false)},
    {"probe alone turns sync off but keeps the instance check",
     {"--probe"},
     options(false, false, false, false)},
    {"probe with a hyphen is exempt", {"--probe-shelf"}, options(false, false, true, false)},
    {"live", {"--live-e2e"}, options(false, false, false, false)},
    {"snapshot", {"--snapshot-x"}, options(false, true, true, false)},
    {"snapshot after other arguments",
     {"--verbose", "--snapshot-file"},
     options(false, true, true, false)},
    {"welcome", {"--welcome"}, options(true, false, false, true)},
    {"welcome prefix does not count", {"--welcomeX"}, options(true, false, false, false)},
    {"welcome in another case does not count", {"--Welcome"}, options(true, false, false, false)},
    {"snapshot without its hyphen is no preview",
     {"--snapshot"},
     options(true, false, false, false)},
    {"live prefix without hyphen", {"--live"}, options(true, false, false, false)},
};

class LaunchArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(LaunchArguments, MatchTheTable) {
    const ArgumentCase& c = GetParam();
    EXPECT_EQ(LaunchOptions::fromArguments(c.arguments), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchArguments, testing::ValuesIn(argumentCases), test::caseName);

} // namespace
} // namespace vimble
