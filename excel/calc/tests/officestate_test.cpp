// The life of an office as its parts report it, without an office: each row
// tells events in order, whether each one changed the phase, and where the
// office ends up.

#include <excel/calc/officestate.h>

#include <gtest/gtest.h>

#include <vector>

namespace excel::calc
{
namespace
{

using Phase = OfficeState::Phase;

// Drives OfficeState through tables of events without a running office. tell maps each Event to
// one OfficeState call and reports whether the phase changed. The parameterised test replays each
// LifeCase from a fresh state in Starting. For every step it checks the expected change flag, that
// each change is one OfficeState::legal allows, and that a refused event leaves the phase as it
// was. Then it checks the final phase, gone reason and notAnswering. A separate test follows, by
// connection number, which connection was dropped last and whether its references are still held.
enum class Event {
    Connected,
    BridgeDisposed,
    Dropped,
    ReferencesLetGo,
    Reconnected,
    ExitedNormally,
    ExitedAskingForRestart,
    ExitedWithError,
    Killed,
    LostForGood,
    Stopped,
    Closing,
};

// Tells state of event; true when the phase changed (close() never does).
bool tell(OfficeState &state, Event event)
{
    // Each event is exactly one OfficeState call; Dropped always names connection 0, and a process
    // end carries a description plus an exit code, except Killed, which has none.
    switch (event) {
    case Event::Connected:
        return state.connected();
    case Event::BridgeDisposed:
        return state.bridgeDisposed();
    case Event::Dropped:
        return state.dropped(0);
    case Event::ReferencesLetGo:
        return state.referencesLetGo();
    case Event::Reconnected:
        return state.reconnected();
    case Event::ExitedNormally:
        return state.processEnded({QStringLiteral("exit status 0"), 0});
    case Event::ExitedAskingForRestart:
        // The restart code appears both in the text and as the code, so a reason built from the
        // text quotes it, as aRestartOnceRunningIsAnEnd expects with "exit status 81".
        return state.processEnded(
            {QStringLiteral("exit status %1").arg(RestartExitCode), RestartExitCode});
    case Event::ExitedWithError:
        return state.processEnded({QStringLiteral("exit status 3"), 3});
    case Event::Killed:
        return state.processEnded({QStringLiteral("killed by signal 9 (Killed)")});
    case Event::LostForGood:
        return state.lostForGood();
    case Event::Stopped:
        return state.end(QStringLiteral("LibreOffice did not answer within 2 seconds and was "
                                        "stopped."));
    case Event::Closing:
        // close() returns nothing, so rows always expect false here; its effect shows only when a
        // later end is reported as closed.
        state.close();
        return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

// One event and whether tell must report a phase change for it.
struct Step {
    Event event;
    bool changes;
};

// The final phase and the reason the state reports; every row not ending in Gone expects an empty
// reason.
struct LifeCase {
    const char *name;
    std::vector<Step> steps;
    Phase phase;
    const char *goneReason;
};

// Lets gtest name a failing parameter by its row name instead of dumping its bytes.
void PrintTo(const LifeCase &row, std::ostream *os)
{
    *os << row.name;
}

const char *const Closed = "LibreOffice has been closed.";
const char *const Unexpected =
    "LibreOffice has stopped unexpectedly (killed by signal 9 (Killed)).";

// For example, aRestartWhileStartingIsNoEnd: a restart exit during Starting is refused (false),
// and Connected then moves to Running; in theFirstReasonStays, every event after Stopped is
// refused and the first reason is kept.
const LifeCase LifeCases[] = {
    {"aRestartWhileStartingIsNoEnd",
     {{Event::ExitedAskingForRestart, false}, {Event::Connected, true}},
     Phase::Running,
     ""},
    {"anEndWhileStartingSaysHowItEnded",
     {{Event::ExitedWithError, true}, {Event::Connected, false}},
     Phase::Gone,
     "LibreOffice stopped while starting (exit status 3)."},
    {"aRestartOnceRunningIsAnEnd",
     {{Event::Connected, true}, {Event::ExitedAskingForRestart, true}},
     Phase::Gone,
     "LibreOffice has stopped unexpectedly (exit status 81)."},
    {"exitingNormallyIsClosing",
     {{Event::Connected, true}, {Event::ExitedNormally, true}},
     Phase::Gone,
     Closed},
    {"aKilledOfficeStoppedUnexpectedly",
     {{Event::Connected, true}, {Event::Killed, true}, {Event::Connected, false}},
     Phase::Gone,
     Unexpected},
    {"anyEndWhileClosingIsClosed",
     {{Event::Connected, true}, {Event::Closing, false}, {Event::Killed, true}},
     Phase::Gone,
     Closed},
    {"aLostConnectionIsGivenUpOnce",
     {{Event::Connected, true},
      {Event::BridgeDisposed, true},
      {Event::BridgeDisposed, false},
      {Event::Reconnected, false},
      {Event::LostForGood, true},
      {Event::LostForGood, false}},
     Phase::Gone,
     "The connection to LibreOffice was lost."},
    {"aConnectionLostWhileClosingIsClosed",
     {{Event::Connected, true},
      {Event::Closing, false},
      {Event::BridgeDisposed, true},
      {Event::LostForGood, true}},
     Phase::Gone,
     Closed},
    {"aLostConnectionWhoseProcessEndsSaysHow",
     {{Event::Connected, true},
      {Event::BridgeDisposed, true},
      {Event::Killed, true},
      {Event::LostForGood, false}},
     Phase::Gone,
     Unexpected},
    {"aConnectionLostBeforeItWasReportedMadeStaysLost",
     {{Event::BridgeDisposed, true}, {Event::Connected, false}},
     Phase::ConnectionLost,
     ""},
    {"aDroppedConnectionIsMadeAnewOnlyOnceLetGoOf",
     {{Event::Connected, true},
      {Event::Dropped, true},
      {Event::BridgeDisposed, false},
      {Event::Dropped, false},
      {Event::Reconnected, false},
      {Event::LostForGood, false},
      {Event::ReferencesLetGo, true},
      {Event::ReferencesLetGo, false},
      {Event::Reconnected, true}},
     Phase::Running,
     ""},
    {"aTimeoutAfterTheConnectionBrokeDropsIt",
     {{Event::Connected, true}, {Event::BridgeDisposed, true}, {Event::Dropped, true}},
     Phase::NotAnswering,
     ""},
    {"aDroppedOfficeThatEndsIsGone",
     {{Event::Connected, true},
      {Event::Dropped, true},
      {Event::ReferencesLetGo, true},
      {Event::Killed, true},
      {Event::Reconnected, false}},
     Phase::Gone,
     Unexpected},
    {"nothingButAnEndBeforeTheConnection",
     {{Event::Dropped, false},
      {Event::ReferencesLetGo, false},
      {Event::Reconnected, false},
      {Event::LostForGood, false},
      {Event::Stopped, true}},
     Phase::Gone,
     "LibreOffice did not answer within 2 seconds and was stopped."},
    {"theFirstReasonStays",
     {{Event::Connected, true},
      {Event::Stopped, true},
      {Event::ExitedNormally, false},
      {Event::Killed, false},
      {Event::BridgeDisposed, false},
      {Event::Dropped, false},
      {Event::Connected, false}},
     Phase::Gone,
     "LibreOffice did not answer within 2 seconds and was stopped."},
};

class OfficeLife : public testing::TestWithParam<LifeCase>
{
};

TEST_P(OfficeLife, changesOnlyAsItsTableAllows)
{
    const LifeCase &row = GetParam();
    // Each row starts from a new state, which must begin in Starting.
    OfficeState state;
    EXPECT_EQ(state.phase(), Phase::Starting);
    for (size_t i = 0; i < row.steps.size(); ++i) {
        // Labels any failure below with the index of the step that produced it.
        SCOPED_TRACE(testing::Message() << "step " << i);
        const Phase before = state.phase();
        const bool changed = tell(state, row.steps[i].event);
        EXPECT_EQ(changed, row.steps[i].changes);
        // A reported change must be a transition legal() allows; an unreported one must leave the
        // phase untouched.
        if (changed)
            EXPECT_TRUE(OfficeState::legal(before, state.phase()));
        else
            EXPECT_EQ(state.phase(), before) << "a refused event changes nothing";
    }
    EXPECT_EQ(state.phase(), row.phase);
    EXPECT_EQ(state.goneReason(), QString::fromUtf8(row.goneReason));
    // notAnswering holds exactly in NotAnswering and Reconnecting, whichever event led there.
    EXPECT_EQ(state.notAnswering(),
              row.phase == Phase::NotAnswering || row.phase == Phase::Reconnecting);
}

// Row names become test names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Events, OfficeLife, testing::ValuesIn(LifeCases),
                         [](const testing::TestParamInfo<LifeCase> &info) {
                             return std::string(info.param.name);
                         });

// Trace: dropping 0 makes holds(0) true and holds(1) false; letting go clears holds(0); after
// reconnecting, wasDropped(0) stays true until dropping 1 replaces it as the last dropped
// connection.
TEST(OfficeState, knowsTheLastDroppedConnectionAndWhetherItsReferencesAreHeld)
{
    OfficeState state;
    EXPECT_FALSE(state.wasDropped(0)) << "nothing dropped yet";
    ASSERT_TRUE(state.connected());
    ASSERT_TRUE(state.dropped(0));
    EXPECT_TRUE(state.holdsDroppedReferences(0));
    EXPECT_FALSE(state.holdsDroppedReferences(1));
    ASSERT_TRUE(state.referencesLetGo());
    EXPECT_FALSE(state.holdsDroppedReferences(0));
    ASSERT_TRUE(state.reconnected());
    EXPECT_TRUE(state.wasDropped(0)) << "a call on the dropped connection still fails so";
    ASSERT_TRUE(state.dropped(1));
    EXPECT_FALSE(state.wasDropped(0));
    EXPECT_TRUE(state.wasDropped(1));
    EXPECT_TRUE(state.holdsDroppedReferences(1));
}

} // namespace
} // namespace excel::calc
