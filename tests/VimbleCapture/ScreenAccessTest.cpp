// Screen access over fake operations: what a check answers and what it asks on the way.

#include "VimbleCapture/ScreenAccess.h"

#include "Platform/Async/BlockingWait.h"
#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Async/TaskHandle.h"
#include "support/NamedCase.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

using namespace std::chrono_literals;

// Counts how often each fake operation ran. Defaulted equality lets a whole row of expected counts
// be compared at once, and PrintTo makes a mismatch readable in gtest output.
struct Calls {
    int preflights = 0;
    int probes = 0;
    int requests = 0;
    int settings = 0;
    bool operator==(const Calls&) const = default;
    friend void PrintTo(const Calls& c, std::ostream* os) {
        *os << "preflights " << c.preflights << " probes " << c.probes << " requests " << c.requests
            << " settings " << c.settings;
    }
};

// What the fake system answers to each operation. The table test rewrites it before each check,
// and the fakes read it at call time.
struct Answers {
    bool preflight = false;
    bool probe = false;
    bool request = false;
};

// The lambdas capture answers and calls by reference, so both must outlive the ScreenAccess built
// from them. Each operation bumps its own counter and returns the answer current at that moment.
// openSettings only counts.
ScreenAccess::Operations fakeOperations(const Answers& answers, Calls& calls) {
    return {
        .preflight = [&answers, &calls] { return ++calls.preflights, answers.preflight; },
        .probe = [&answers, &calls]() -> QCoro::Task<bool> {
            ++calls.probes;
            co_return answers.probe;
        },
        .request = [&answers, &calls] { return ++calls.requests, answers.request; },
        .openSettings = [&calls] { ++calls.settings; },
    };
}

// Runs one access check to completion before returning.
bool check(ScreenAccess& access) {
    return waitBlocking(access.ensureAccess());
}

// One run of the application: the checks in order, each with the system's answers then and the
// calls made so far.
struct Step {
    Answers answers;
    bool granted;
    Calls calls;
    // Whether ScreenAccess reports having asked the system, read after this step's check.
    bool hasRequested;
};

struct AccessCase {
    const char* name;
    std::vector<Step> steps;
};

class ScreenAccessTable : public testing::TestWithParam<AccessCase> {};

// Each step sets the answers, runs one check, then compares the result, the cumulative counts and
// the requested flag. The order is preflight, then probe, then request. Once a request has been
// made it is never made again. In RefusedThenSettings each later failed check opens the settings
// instead: requests stay at 1 while settings go to 1, then 2.
TEST_P(ScreenAccessTable, AsksAtMostOnceThenOpensTheSettings) {
    Answers answers;
    Calls calls;
    ScreenAccess access(fakeOperations(answers, calls));
    int index = 0;
    for (const Step& step : GetParam().steps) {
        answers = step.answers;
        EXPECT_EQ(check(access), step.granted) << "check " << index;
        EXPECT_EQ(calls, step.calls) << "check " << index;
        EXPECT_EQ(access.hasRequested(), step.hasRequested) << "check " << index;
        ++index;
    }
}

// In AllowedLaterNeedsNoRequest the second preflight succeeds, so neither probe nor settings run
// and the counts move only from {1, 1, 1, 0} to {2, 1, 1, 0}.
INSTANTIATE_TEST_SUITE_P(
    Checks, ScreenAccessTable,
    testing::Values(
        AccessCase{"PreflightAllows", {{{true, false, false}, true, {1, 0, 0, 0}, false}}},
        AccessCase{"ProbeAllows", {{{false, true, false}, true, {1, 1, 0, 0}, false}}},
        AccessCase{"RequestGranted", {{{false, false, true}, true, {1, 1, 1, 0}, true}}},
        AccessCase{"RefusedThenSettings",
                   {{{false, false, false}, false, {1, 1, 1, 0}, true},
                    {{false, false, true}, false, {2, 2, 1, 1}, true},
                    {{false, false, false}, false, {3, 3, 1, 2}, true}}},
        AccessCase{"AllowedLaterNeedsNoRequest",
                   {{{false, false, false}, false, {1, 1, 1, 0}, true},
                    {{true, false, false}, true, {2, 1, 1, 0}, true}}}),
    caseName);

// Two callers start while the probe sleeps on the fake clock. Both receive the result of the one
// check in flight, so each operation runs once, and the grant comes from the request.
TEST(ScreenAccessTest, ConcurrentCallersShareOneCheck) {
    ManualExecutor executor;
    FakeContinuousClock clock(executor);
    Calls calls;
    int requests = 0;
    ScreenAccess access({
        .preflight = [&calls] { return ++calls.preflights, false; },
        .probe = [&]() -> QCoro::Task<bool> {
            ++calls.probes;
            co_await clock.sleep(1s);
            co_return false;
        },
        .request = [&requests] { return ++requests, true; },
        .openSettings = [] {},
    });
    auto first = startTask([&]() -> QCoro::Task<bool> { return access.ensureAccess(); });
    auto second = startTask([&]() -> QCoro::Task<bool> { return access.ensureAccess(); });
    // Lets both tasks start and reach the sleeping probe before the clock moves; the first must
    // still be pending here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(first.isFinished());
    clock.advance(1s);
    EXPECT_TRUE(waitBlocking(first.result()));
    EXPECT_TRUE(waitBlocking(second.result()));
    EXPECT_EQ(calls.preflights, 1);
    EXPECT_EQ(calls.probes, 1);
    EXPECT_EQ(requests, 1);

    // The next check is a check of its own.
    auto third = startTask([&]() -> QCoro::Task<bool> { return access.ensureAccess(); });
    // A caller arriving after the shared check ended starts a fresh one, and preflight runs again.
    // A request was already made, so this failure opens the settings instead of asking.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.preflights, 2);
    clock.advance(1s);
    EXPECT_FALSE(waitBlocking(third.result())) << "second failing check opens the settings";
}

} // namespace
} // namespace vimble::test
