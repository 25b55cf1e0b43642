/*
 * Checks RecordingMachine and its state and event values. drivenTo builds a machine in a chosen
 * state by calling begin and replaying events under that session's id. The matrix test gives each
 * tabled state a fresh driven machine for every event, so one event's effect cannot reach the
 * next. It checks that the listed events move the machine to the listed state, and that other
 * events, and any event with another session's id, leave state and session unchanged. Separate
 * tests cover how begin starts, refuses and replaces sessions, countdown updates, and isActive.
 */
#include "VimbleCore/RecordingMachine.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vimble {
namespace {

using State = RecordingState::Kind;
using Event = RecordingEvent::Kind;

// A machine driven into the given state, with the id of its session (none for idle).
struct Driven {
    RecordingMachine machine;
    // Stays empty only when the target is idle, since every other state needs begin.
    std::optional<RecordingSessionID> session;
};

// Replays a fixed path of events, each of which must be accepted. The EXPECT_EQ at the end
// confirms the kind actually reached.
Driven drivenTo(State target) {
    Driven d;
    if (target == State::idle) {
        return d;
    }
    // ASSERT_TRUE needs a function returning void, hence the lambda. A refused event ends only the
    // lambda, and the kind check below then reports the state reached.
    const auto send = [&d](RecordingEvent event) {
        ASSERT_TRUE(d.machine.handle(event, *d.session));
    };
    // A countdown of 3 is used only to reach countingDown. Zero makes begin go straight to
    // preparing, which the other paths start from.
    d.session = d.machine.begin(target == State::countingDown ? 3 : 0);
    switch (target) {
    case State::finished:
        send(Event::stop);
        send(Event::completed);
        break;
    case State::finalizing:
        send(Event::stop);
        break;
    case State::failed:
        send(Event::failure);
        break;
    // These cases share one path and stop at their own step: started gives recording, pause gives
    // pausing, segmentClosed gives paused, and resume gives resuming.
    case State::resuming:
    case State::paused:
    case State::pausing:
    case State::recording:
        send(Event::started);
        if (target == State::recording) {
            break;
        }
        send(Event::pause);
        if (target == State::pausing) {
            break;
        }
        send(Event::segmentClosed);
        if (target == State::paused) {
            break;
        }
        send(Event::resume);
        break;
    // countingDown and preparing need only begin.
    default:
        break;
    }
    EXPECT_EQ(d.machine.state().kind(), target);
    return d;
}

// countdown is offered with both 5 and 0. Events compare with their seconds, so in countingDown
// only the listed countdown(5) is accepted and countdown(0) is refused.
const std::vector<RecordingEvent> everyEvent{
    RecordingEvent::countdown(5),
    RecordingEvent::countdown(0),
    Event::prepare,
    Event::started,
    Event::pause,
    Event::segmentClosed,
    Event::resume,
    Event::stop,
    Event::completed,
    Event::failure,
};

// Labels each event in SCOPED_TRACE output. map::at throws for a kind left out of the map.
std::string describe(RecordingEvent event) {
    static const std::map<Event, std::string> names{
        {Event::countdown, "countdown"},
        {Event::prepare, "prepare"},
        {Event::started, "started"},
        {Event::pause, "pause"},
        {Event::segmentClosed, "segmentClosed"},
        {Event::resume, "resume"},
        {Event::stop, "stop"},
        {Event::completed, "completed"},
        {Event::failure, "failure"},
    };
    std::string name = names.at(event.kind());
    // Only countdown events carry seconds, so others get the bare name.
    if (event.countdownSeconds()) {
        name += "(" + std::to_string(*event.countdownSeconds()) + ")";
    }
    return name;
}

struct Transition {
    RecordingEvent event;
    RecordingState next;
};

struct MatrixCase {
    const char* name;
    State state;
    std::vector<Transition> accepted; // every other event is refused
};

class RecordingMatrixTest : public testing::TestWithParam<MatrixCase> {};

TEST_P(RecordingMatrixTest, AcceptsExactlyTheListedEvents) {
    const MatrixCase& c = GetParam();
    for (const RecordingEvent& event : everyEvent) {
        SCOPED_TRACE(describe(event));
        // A fresh machine per event, so each event is tried against the unchanged state.
        Driven d = drivenTo(c.state);
        const RecordingState before = d.machine.state();
        const auto listed = std::find_if(c.accepted.begin(), c.accepted.end(),
                                         [&](const Transition& t) { return t.event == event; });
        // Idle has no session, so a newly generated id stands in; idle accepts nothing either way.
        const RecordingSessionID id = d.session.value_or(RecordingSessionID::generate());

        EXPECT_EQ(d.machine.handle(event, id), listed != c.accepted.end());
        EXPECT_EQ(d.machine.state(), listed != c.accepted.end() ? listed->next : before);
        // The session id must stay the same whether the event is accepted or refused.
        EXPECT_EQ(d.machine.sessionID(), d.session);
    }
}

TEST_P(RecordingMatrixTest, RefusesEveryEventOfAnotherSession) {
    for (const RecordingEvent& event : everyEvent) {
        SCOPED_TRACE(describe(event));
        Driven d = drivenTo(GetParam().state);
        const RecordingState before = d.machine.state();
        // A freshly generated id never matches the driven session, so even events the state would
        // accept must be refused.
        EXPECT_FALSE(d.machine.handle(event, RecordingSessionID::generate()));
        EXPECT_EQ(d.machine.state(), before);
    }
}

// Built from bare kinds so table rows can name these target states briefly.
const RecordingState finalizing = State::finalizing;
const RecordingState failed = State::failed;

// Every active state except finalizing accepts stop, and every active state accepts failure.
// Finalizing accepts only completed or failure. Idle, finished and failed accept nothing.
INSTANTIATE_TEST_SUITE_P(
    States, RecordingMatrixTest,
    testing::Values(MatrixCase{"idle", State::idle, {}},
                    MatrixCase{"countingDown",
                               State::countingDown,
                               {{RecordingEvent::countdown(5), RecordingState::countingDown(5)},
                                {Event::prepare, State::preparing},
                                {Event::stop, finalizing},
                                {Event::failure, failed}}},
                    MatrixCase{"preparing",
                               State::preparing,
                               {{Event::started, State::recording},
                                {Event::stop, finalizing},
                                {Event::failure, failed}}},
                    MatrixCase{"recording",
                               State::recording,
                               {{Event::pause, State::pausing},
                                {Event::stop, finalizing},
                                {Event::failure, failed}}},
                    MatrixCase{"pausing",
                               State::pausing,
                               {{Event::segmentClosed, State::paused},
                                {Event::stop, finalizing},
                                {Event::failure, failed}}},
                    MatrixCase{"paused",
                               State::paused,
                               {{Event::resume, State::resuming},
                                {Event::stop, finalizing},
                                {Event::failure, failed}}},
                    MatrixCase{"resuming",
                               State::resuming,
                               {{Event::started, State::recording},
                                {Event::stop, finalizing},
                                {Event::failure, failed}}},
                    MatrixCase{"finalizing",
                               State::finalizing,
                               {{Event::completed, State::finished}, {Event::failure, failed}}},
                    MatrixCase{"finished", State::finished, {}},
                    MatrixCase{"failed", State::failed, {}}),
    test::caseName);

TEST(RecordingMachineTest, NewMachineIsIdleWithoutSession) {
    const RecordingMachine machine;
    EXPECT_EQ(machine.state(), RecordingState(State::idle));
    EXPECT_EQ(machine.sessionID(), std::nullopt);
}

// Seconds of zero or below skip the countdown and begin in preparing, while 1 already counts down.
TEST(RecordingMachineTest, BeginStartsCountdownOnlyFromOneSecond) {
    for (const auto& [seconds, expected] :
         std::vector<std::pair<int, RecordingState>>{{-2, State::preparing},
                                                     {0, State::preparing},
                                                     {1, RecordingState::countingDown(1)},
                                                     {3, RecordingState::countingDown(3)}}) {
        RecordingMachine machine;
        const auto session = machine.begin(seconds);
        ASSERT_TRUE(session.has_value()) << seconds;
        EXPECT_EQ(machine.sessionID(), session) << seconds;
        EXPECT_EQ(machine.state(), expected) << seconds;
    }
}

// While a session is active, begin returns nullopt and leaves the state and the session id as they
// were.
TEST(RecordingMachineTest, BeginIsRefusedWhileActive) {
    for (State active : {State::countingDown, State::preparing, State::recording, State::pausing,
                         State::paused, State::resuming, State::finalizing}) {
        Driven d = drivenTo(active);
        const RecordingState before = d.machine.state();
        EXPECT_EQ(d.machine.begin(0), std::nullopt);
        EXPECT_EQ(d.machine.state(), before);
        EXPECT_EQ(d.machine.sessionID(), d.session);
    }
}

// After finished or failed, begin makes a fresh id. The old id is then refused even for failure
// and started, which preparing accepts under the new id.
TEST(RecordingMachineTest, NewSessionAfterEndRefusesTheOldSessionsEvents) {
    for (State ended : {State::finished, State::failed}) {
        Driven d = drivenTo(ended);
        const auto next = d.machine.begin(0);
        ASSERT_TRUE(next.has_value());
        EXPECT_NE(next, d.session);
        EXPECT_FALSE(d.machine.handle(Event::failure, *d.session));
        EXPECT_FALSE(d.machine.handle(Event::started, *d.session));
        EXPECT_EQ(d.machine.state(), RecordingState(State::preparing));
        EXPECT_TRUE(d.machine.handle(Event::started, *next));
    }
}

// A countdown may repeat its value or rise, as 2 to 7 shows. A negative count is refused and
// leaves the last value in place.
TEST(RecordingMachineTest, CountdownMayBeRestatedAndGoUp) {
    Driven d = drivenTo(State::countingDown);
    EXPECT_TRUE(d.machine.handle(RecordingEvent::countdown(3), *d.session));
    EXPECT_EQ(d.machine.state(), RecordingState::countingDown(3));
    EXPECT_TRUE(d.machine.handle(RecordingEvent::countdown(2), *d.session));
    EXPECT_TRUE(d.machine.handle(RecordingEvent::countdown(7), *d.session));
    EXPECT_EQ(d.machine.state(), RecordingState::countingDown(7));
    EXPECT_FALSE(d.machine.handle(RecordingEvent::countdown(-1), *d.session));
    EXPECT_EQ(d.machine.state(), RecordingState::countingDown(7));
}

// isActive is false for idle, finished and failed, and true for countingDown even at zero.
// Equality includes the countdown seconds. Kinds other than countingDown have no seconds.
TEST(RecordingStateTest, ActivityAndEquality) {
    for (State inactive : {State::idle, State::finished, State::failed}) {
        EXPECT_FALSE(RecordingState(inactive).isActive());
    }
    for (State active : {State::preparing, State::recording, State::pausing, State::paused,
                         State::resuming, State::finalizing}) {
        EXPECT_TRUE(RecordingState(active).isActive());
    }
    EXPECT_TRUE(RecordingState::countingDown(0).isActive());
    EXPECT_NE(RecordingState::countingDown(2), RecordingState::countingDown(3));
    EXPECT_NE(RecordingEvent::countdown(2), RecordingEvent::countdown(3));
    EXPECT_EQ(RecordingState(State::paused).countdownSeconds(), std::nullopt);
}

} // namespace
} // namespace vimble
