// Event order, the pass filters, delivery, ticks and the agent table.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/LogSwitches.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"
#include "library/dev/src/hsm/tests/support/MachineSupport.h"
#include "platform/luaplus/LuaException.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using HSMTest::Machines;

// Agents A and B, each with one active state "a" / "b" that traces every
// event of the types below.
class DispatcherTest : public testing::Test
{
protected:
    // The arguments of Define after the name are the priority, the exclusive flag and the alone
    // flag. The trace is cleared last, so the lines from starting the two agents do not show up in
    // the tests.
    void SetUp() override
    {
        m.Define("Low", 1);
        m.Define("High", 5);
        m.Define("Plain");
        m.Define("Excl1", 1, true);
        m.Define("Excl5", 5, true);
        m.Define("Alone", 0, false, true);
        m.Define("Other");
        a = AddTracedAgent("A", "a");
        b = AddTracedAgent("B", "b");
        m.trace.Clear();
    }

    // The restart has to follow the adding of the state: it is what makes "a" or "b" active. Tests
    // that add another default state later restart the statechart again for the same reason.
    HSM::HsmAgent* AddTracedAgent(const std::string& name, const std::string& stateName)
    {
        HSM::HsmAgent* const agent = m.AddAgent(name);
        HSM::State* const state = m.AddState(agent->GetRootState(), stateName, true);
        for (const char* event : {"Low", "High", "Plain", "Excl1", "Excl5", "Alone", "Other"})
            m.OnEvent(state, event);
        agent->GetStatechart()->RestartInDefaultStates();
        return agent;
    }

    // The first child of the root. States that a test adds later come behind it, so this stays "a"
    // or "b".
    HSM::State* StateOf(HSM::HsmAgent* agent) { return agent->GetRootState()->GetChildren().front(); }

    // What the traced callback of the agent's state does after tracing.
    void Action(HSM::HsmAgent* agent, const std::string& eventName,
                std::function<void(HSM::State&, const HSM::EventPtr&)> action)
    {
        // The event has to be one that AddTracedAgent registered. The action runs after the trace
        // line is written, so the line appears even if the action throws or clears the queue.
        dynamic_cast<HSMTest::TraceEventCallback*>(StateOf(agent)->FindEventCallback(eventName))->action =
            std::move(action);
    }

    Machines m;
    HSM::HsmAgent* a = nullptr;
    HSM::HsmAgent* b = nullptr;
};

// Each row is compared in both directions, which catches an order that claims both events go
// first.
TEST_F(DispatcherTest, EventOrder)
{
    // A NaN differs from every number but is neither smaller nor greater, so once a date differs
    // that way neither event goes first. In the row with time-outs NaN and 1, the creation times 0
    // and 9 are no longer looked at.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        const char* first;
        double timeOut1, creation1;
        uint32_t counter1;
        const char* second;
        double timeOut2, creation2;
        uint32_t counter2;
        // Expected for IsBefore(one, two), and the field below for the swapped call. False in both
        // means that neither goes first.
        bool before;
        bool after;
    };
    const Row rows[] = {
        {"High", 9, 9, 9, "Low", 0, 0, 0, true, false},   // priority first
        {"Low", 1, 9, 9, "Plain", 2, 0, 0, true, false},  // then the time-out
        {"Plain", 1, 1, 9, "Plain", 1, 2, 0, true, false}, // then the creation time
        {"Plain", 1, 1, 1, "Plain", 1, 1, 2, true, false}, // then the creation number
        {"Plain", 1, 1, 1, "Plain", 1, 1, 1, false, false},
        {"Plain", nan, 0, 0, "Plain", 1, 9, 9, false, false},
        {"Plain", 1, nan, 0, "Plain", 1, 9, 9, false, false},
        {"High", nan, 0, 0, "Low", 1, 0, 0, true, false}, // the priority still counts
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " " + row.second + " " + std::to_string(row.counter1));
        const HSM::EventPtr one = m.Make(row.first, "s", "A");
        const HSM::EventPtr two = m.Make(row.second, "s", "A");
        // Replaces the stamps set at creation, so that only the values of the row decide.
        one->SetTimeOutDate(row.timeOut1);
        one->SetTimeCreation(row.creation1);
        one->SetCreationCounter(row.counter1);
        two->SetTimeOutDate(row.timeOut2);
        two->SetTimeCreation(row.creation2);
        two->SetCreationCounter(row.counter2);
        EXPECT_EQ(HSM::Dispatcher::IsBefore(one, two), row.before);
        EXPECT_EQ(HSM::Dispatcher::IsBefore(two, one), row.after);
    }
}

// Sent as Low, Plain, High, Plain. The priorities put High (5) before Low (1) before the two Plain
// events, and those two keep the order in which they were created.
TEST_F(DispatcherTest, PendingEventsAreDeliveredInOrder)
{
    m.Send("Low", "s", "A");
    m.Send("Plain", "s", "A");
    m.Send("High", "s", "A");
    m.Send("Plain", "s", "B");
    m.dispatcher.Dispatch();
    EXPECT_EQ(m.trace.Joined(), "action a High | action a Low | action a Plain | action b Plain");
    EXPECT_TRUE(m.dispatcher.GetPendingEvents().empty());
    EXPECT_TRUE(m.dispatcher.GetCurrentEvents().empty());
}

// With NaN dates the comparison is not a consistent order: a NaN date ties with both 1 and 2,
// although 1 goes before 2. So the test does not expect a particular sequence, only that none of
// the 200 events is lost or delivered twice over.
TEST_F(DispatcherTest, DatesThatAreNoNumbersStillDeliverEveryEvent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 200; ++i) {
        const HSM::EventPtr event = m.Make("Plain", "s", i % 2 ? "A" : "B");
        // Real dates go to each third event, from 200 downwards, so those are sent in the reverse
        // of their order; the other 133 get NaN.
        event->SetTimeOutDate(i % 3 ? nan : 200.0 - i);
        if (i % 5 == 0)
            event->SetTimeCreation(nan);
        m.dispatcher.SendEvent(event);
    }
    m.dispatcher.Dispatch();
    EXPECT_EQ(m.trace.Lines().size(), 200u);
}

// What counts is the sorted order, not the order of sending. In the second row Low is sent first,
// but Excl5 sorts before it and hides it. In the third row High (5) sorts before Excl1 (1), so
// both reach A.
TEST_F(DispatcherTest, ExclusiveEventHidesTheLaterOnesOfItsDestination)
{
    struct Row
    {
        const char* first;
        const char* second;
        const char* forB;
        const char* delivered;
    };
    const Row rows[] = {
        {"Excl5", "Low", "Low", "action a Excl5 | action b Low"},
        {"Low", "Excl5", "Low", "action a Excl5 | action b Low"},
        {"Excl1", "High", "High", "action a High | action b High | action a Excl1"},
        {"High", "Excl1", "Low", "action a High | action a Excl1 | action b Low"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " then " + row.second);
        // The rows share the fixture's dispatcher and trace; only the trace has to be emptied, as
        // Dispatch leaves no events behind.
        m.trace.Clear();
        m.Send(row.first, "s", "A");
        m.Send(row.second, "s", "A");
        // Another destination is not claimed.
        m.Send(row.forB, "s", "B");
        m.dispatcher.Dispatch();
        EXPECT_EQ(m.trace.Joined(), row.delivered);
    }
}

// Two Alone events for the same agent block each other, so the third row delivers nothing. They
// are dropped, not kept: left over, they would also block the Alone event of the fourth row. An
// event for B does not count against one for A.
TEST_F(DispatcherTest, AloneEventOnlyWhenNothingElseIsPendingForItsDestination)
{
    struct Row
    {
        std::vector<std::pair<const char*, const char*>> sent;
        const char* delivered;
    };
    const Row rows[] = {
        {{{"Alone", "A"}}, "action a Alone"},
        {{{"Alone", "A"}, {"Plain", "A"}}, "action a Plain"},
        {{{"Alone", "A"}, {"Alone", "A"}}, ""},
        {{{"Alone", "A"}, {"Plain", "B"}}, "action a Alone | action b Plain"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.delivered);
        m.trace.Clear();
        for (const auto& sent : row.sent)
            m.Send(sent.first, "s", sent.second);
        m.dispatcher.Dispatch();
        EXPECT_EQ(m.trace.Joined(), row.delivered);
    }
}

// HasEvent sees the events of the running pass that are still to be delivered, but not those sent
// during it. Other is sent while B's Plain is waiting, goes into a second pass of the same
// Dispatch call and so arrives last.
TEST_F(DispatcherTest, EventsSentDuringAPassWaitForTheNextOne)
{
    bool sawPlain = true;
    // Starts as true so that the check at the end fails if the callback never ran.
    bool sawOther = true;
    HSM::State* const reply = m.AddState(a->GetRootState(), "reply", true);
    m.OnEvent(reply, "Plain", [&](HSM::State&, const HSM::EventPtr&) {
        m.Send("Other", "A", "B");
        sawPlain = m.dispatcher.HasEvent("Plain", "B");
        sawOther = m.dispatcher.HasEvent("Other", "B");
    });
    // "reply" was added to a running statechart; the restart activates it beside "a", and both
    // then receive A's events.
    a->GetStatechart()->RestartInDefaultStates();
    m.trace.Clear();

    m.Send("Plain", "s", "A");
    m.Send("Plain", "s", "B");
    EXPECT_TRUE(m.dispatcher.HasEvent("Plain", "B"));
    EXPECT_FALSE(m.dispatcher.HasEvent("Plain", "C"));
    m.dispatcher.Dispatch();
    EXPECT_EQ(m.trace.Joined(), "action a Plain | action reply Plain | action b Plain | action b Other");
    EXPECT_TRUE(sawPlain);
    EXPECT_FALSE(sawOther);
}

// An aborted event stays in the queue and HasEvent still finds it; it is only left out when its
// turn for delivery comes.
TEST_F(DispatcherTest, AbortedTimerEventIsNeverDelivered)
{
    const HSM::EventPtr event = m.Make("Plain", "s", "A");
    event->SetTimerAborted(true);
    m.dispatcher.SendEvent(event);
    EXPECT_TRUE(m.dispatcher.HasEvent("Plain", "A"));
    m.dispatcher.Dispatch();
    EXPECT_TRUE(m.trace.Lines().empty());
}

TEST_F(DispatcherTest, AgentTable)
{
    const TST::LogCapture capture;
    // A second agent of the same name: adding it logs a line but does not displace the first one,
    // which FindAgent goes on returning.
    HSMTest::TraceInitializer initializer("A", nullptr, m.trace, false);
    HSM::HsmAgent second(initializer);
    m.dispatcher.AddAgent(&second);
    EXPECT_EQ(m.dispatcher.FindAgent("A"), a);
    EXPECT_EQ(capture.Count("Dispatcher:AddAgent agent A", "DEBUG", "Quarrow.Hsm.A"), 1);

    HSMTest::TraceInitializer loneInitializer("Z", nullptr, m.trace, false);
    HSM::HsmAgent lone(loneInitializer);
    // Removing an agent that was never added logs as usual and leaves the two registered agents
    // alone.
    m.dispatcher.RemoveAgent(&lone);
    EXPECT_EQ(capture.Count("Dispatcher:RemoveAgent agent Z", "DEBUG", "Quarrow.Hsm.Z"), 1);
    EXPECT_EQ(m.dispatcher.GetAgentCount(), 2u);

    m.Send("Low", "s", "B");
    m.Send("Plain", "s", "A");
    m.Send("High", "s", "B");
    // Removing an agent also takes its pending events out of the queue. Of the three sent, only
    // the Plain for A is left.
    m.dispatcher.RemoveAgent(b);
    EXPECT_FALSE(m.dispatcher.ContainsAgentName("B"));
    ASSERT_EQ(m.dispatcher.GetPendingEvents().size(), 1u);
    EXPECT_EQ(m.dispatcher.GetPendingEvents()[0]->GetDestination(), "A");

    m.dispatcher.ClearAgentList();
    EXPECT_FALSE(m.dispatcher.ContainsAgentName("A"));
    // Puts A back, so that the fixture ends with A registered as SetUp left it.
    m.dispatcher.AddAgent(a);
}

TEST_F(DispatcherTest, UnknownDestinations)
{
    // Both events are made before the capture starts, so it holds only what sending them logs. The
    // line goes to the logger of the sending agent, or to the general one if the source is unknown
    // as well.
    const HSM::EventPtr event = m.Make("Plain", "A", "Z");
    const HSM::EventPtr fromNobody = m.Make("Plain", "nobody", "Z");
    const TST::LogCapture capture;
    m.dispatcher.SendEvent(event);
    m.dispatcher.SendEvent(fromNobody);
    m.dispatcher.SendEvent(HSM::EventPtr());
    EXPECT_TRUE(m.dispatcher.GetPendingEvents().empty());
    EXPECT_EQ(capture.Count("Z not registered to the dispatcher event = " + event->ToString(), "DEBUG",
                            "Quarrow.Hsm.A"),
              1);
    EXPECT_EQ(capture.Count("Z not registered to the dispatcher event = " + fromNobody->ToString(), "DEBUG",
                            "Quarrow.HSM"),
              1);
    EXPECT_EQ(capture.Count("Trying to send null event to dispatcher", "ERROR", "Quarrow.HSM"), 1);

    // B goes while its event waits in the pass being delivered.
    Action(a, "High", [this](HSM::State&, const HSM::EventPtr&) { m.dispatcher.RemoveAgent(b); });
    // High sorts first, so B is removed while its Plain is already part of the running pass. That
    // event is skipped with a warning instead of being delivered to an agent that is no longer in
    // the table.
    m.Send("High", "s", "A");
    m.Send("Plain", "s", "B");
    m.dispatcher.Dispatch();
    EXPECT_EQ(m.trace.Joined(), "action a High");
    EXPECT_EQ(capture.Count("B not registered to the dispatcher !", "WARN", "Quarrow.HSM"), 1);
}

// Each Plain makes "echo" send the next one, which would go on for ever without the limit. Each
// pass writes two lines, one from "a" and one from "echo", so 10000 passes give 20000 lines. The
// event sent in the last pass stays pending for the next Dispatch.
TEST_F(DispatcherTest, PassesOfOneDispatchAreCapped)
{
    HSM::State* const echo = m.AddState(a->GetRootState(), "echo", true);
    m.OnEvent(echo, "Plain", [this](HSM::State&, const HSM::EventPtr&) { m.Send("Plain", "A", "A"); });
    a->GetStatechart()->RestartInDefaultStates();
    m.trace.Clear();
    m.Send("Plain", "s", "A");

    const TST::LogCapture capture;
    m.dispatcher.Dispatch();
    EXPECT_EQ(m.trace.Lines().size(), 2u * HSM::Dispatcher::kMaxPassesPerDispatch);
    EXPECT_EQ(capture.Count("Dispatch stopped after 10000 passes, 1 events left for the next one", "ERROR",
                            "Quarrow.HSM"),
              1);
    EXPECT_EQ(m.dispatcher.GetPendingEvents().size(), 1u);
    EXPECT_TRUE(m.dispatcher.GetCurrentEvents().empty());
}

// High is delivered first. Clearing from inside its callback drops the rest of the pass, Low and
// Plain, as well as Other, which was waiting for the next pass. The live count of 0 shows that the
// event being delivered is released too once Dispatch has returned.
TEST_F(DispatcherTest, ClearingDuringAPassEndsIt)
{
    Action(b, "High", [this](HSM::State&, const HSM::EventPtr&) {
        m.Send("Other", "B", "A");
        m.dispatcher.ClearAllEvents();
    });
    m.Send("High", "s", "B");
    m.Send("Plain", "s", "A");
    m.Send("Low", "s", "B");
    m.dispatcher.Dispatch();
    EXPECT_EQ(m.trace.Joined(), "action b High");
    EXPECT_TRUE(m.dispatcher.GetPendingEvents().empty());
    EXPECT_EQ(m.events.GetLiveEventCount(), 0u);
}

// The expected trace gives the order: before-dispatch callbacks, their transitions, events, tick
// callbacks, their transitions. The move to "a2" is complete before Plain is delivered, so "a2"
// receives it and not "a". The move to "a3" runs after the ticks, so "a3" gets no tick of its own
// this time.
TEST_F(DispatcherTest, TickRunsItsStepsInOrder)
{
    HSM::State* const sa = StateOf(a);
    m.AddState(a->GetRootState(), "a2", false);
    m.AddState(a->GetRootState(), "a3", false);
    auto* const before = dynamic_cast<HSMTest::TraceTick*>(sa->GetBeforeDispatchTickCallback());
    before->action = [](HSM::State& state) {
        if (state.GetName() == "a")
            state.TransitionDirect("a2", HSM::EventPtr());
    };
    // The added states have no event callbacks yet; "a2" needs one for Plain to show in the trace.
    m.OnEvent(a->FindState("a2"), "Plain");
    auto* const tick = dynamic_cast<HSMTest::TraceTick*>(a->FindState("a2")->GetTickCallback());
    tick->action = [](HSM::State& state) { state.TransitionDirect("a3", HSM::EventPtr()); };
    // Without B the trace holds A's lines alone, and the expected text needs no before and tick
    // lines of "b".
    m.dispatcher.RemoveAgent(b);
    m.Send("Plain", "s", "A");
    m.dispatcher.Tick();
    EXPECT_EQ(m.trace.Joined(), "before a | end a | start a2 - | action a2 Plain | tick a2 | end a2 | start a3 -");
}

// Both agents get the action, so the test holds whichever one the walk reaches first.
TEST_F(DispatcherTest, AgentTableChangesDuringATickWalk)
{
    // Whichever of the two is ticked first removes and deletes the other.
    for (HSM::HsmAgent* agent : {a, b}) {
        HSM::HsmAgent* const other = agent == a ? b : a;
        auto* const tick = dynamic_cast<HSMTest::TraceTick*>(StateOf(agent)->GetTickCallback());
        tick->action = [this, other](HSM::State&) {
            m.dispatcher.RemoveAgent(other);
            m.DeleteAgent(other);
        };
    }
    m.dispatcher.Tick();
    // The deleted agent ends its state; no tick reaches it afterwards.
    ASSERT_EQ(m.trace.Lines().size(), 4u);
    // The first two lines are the before-dispatch callbacks of both agents, which run before any
    // tick. The third is the tick of the agent that does the removing and the fourth the end of
    // the other's state.
    EXPECT_EQ(m.trace.Lines()[2].substr(0, 5), "tick ");
    EXPECT_EQ(m.trace.Lines()[3].substr(0, 4), "end ");
    EXPECT_EQ(m.dispatcher.GetAgentCount(), 1u);
}

TEST_F(DispatcherTest, NetworkListsReachAgentsWithAManager)
{
    // The second argument gives this agent the manager that the two list calls go to. A and B were
    // added without it and leave no line.
    HSM::HsmAgent* const ghost = m.AddAgent("G", true);
    m.dispatcher.SendNetworkEventList();
    m.dispatcher.ReceiveNetworkEventList();
    EXPECT_EQ(m.trace.Joined(), "send list G | receive list G");
    m.dispatcher.RemoveAgent(ghost);
}

// The same event is queued twice, once by the timer path and once by SendEvent, and is delivered
// twice. Sending is logged under the source's logger and receiving under the destination's. The
// timer event for the unknown Z adds no line at all, which the total of four entries confirms.
TEST_F(DispatcherTest, TimerEventsAndTraceLines)
{
    const HSM::EventPtr timed = m.Make("Plain", "B", "A");
    const HSM::EventPtr lost = m.Make("Plain", "B", "Z");
    HSM::DispatcherLog = true;
    const TST::LogCapture capture;
    m.dispatcher.SendEventFromTimerManager(timed, "t1");
    m.dispatcher.SendEventFromTimerManager(lost, "t2");
    m.dispatcher.SendEvent(timed);
    m.dispatcher.Dispatch();
    // The switch is global, so it is turned off again for the tests that follow.
    HSM::DispatcherLog = false;

    EXPECT_EQ(capture.Count("Timeout t1 ReSending " + timed->ToString(), "DEBUG", "Quarrow.Hsm.B"), 1);
    EXPECT_EQ(capture.Count("Sending " + timed->ToString(), "DEBUG", "Quarrow.Hsm.B"), 1);
    EXPECT_EQ(capture.Count("Receiving " + timed->ToString(), "DEBUG", "Quarrow.Hsm.A"), 2);
    EXPECT_EQ(capture.Entries().size(), 4u);
    EXPECT_EQ(m.trace.Joined(), "action a Plain | action a Plain");

    m.dispatcher.Log("A", "to A");
    m.dispatcher.Log("Z", "to nobody");
    m.dispatcher.LogError("went wrong");
    EXPECT_TRUE(capture.Contains("to A", "DEBUG", "Quarrow.Hsm.A"));
    EXPECT_TRUE(capture.Contains("to nobody", "DEBUG", "Quarrow.HSM"));
    EXPECT_TRUE(capture.Contains("went wrong", "ERROR", "Quarrow.HSM"));
}

TEST_F(DispatcherTest, ScriptErrorLeavesTheDispatcherClean)
{
    // The callback asks for a transition from "a" to itself, and the enter callback throws while
    // that transition runs. The exception passes through Dispatch to the caller, with Plain still
    // undelivered in the same pass.
    Action(a, "High", [](HSM::State& state, const HSM::EventPtr&) { state.TransitionDirect("a", HSM::EventPtr()); });
    m.Enter(StateOf(a))->action = [](HSM::State&, const HSM::EventPtr&) {
        throw LuaPlus::LuaException("enter failed");
    };
    m.Send("High", "s", "A");
    m.Send("Plain", "s", "A");
    EXPECT_THROW(m.dispatcher.Dispatch(), LuaPlus::LuaException);
    // Both lists have to be empty after the exception; a left-over event or transition would
    // otherwise run with the next batch.
    EXPECT_TRUE(m.dispatcher.GetCurrentEvents().empty());
    EXPECT_EQ(m.dispatcher.GetTransitionCount(), 0u);

    // The next pass and the next batch run normally.
    m.Enter(StateOf(a))->action = nullptr;
    m.trace.Clear();
    m.Send("Low", "s", "A");
    // Requested from outside a callback, on the state that failed before. The trace shows that it
    // can be left and entered again, and that the Plain of the failed pass does not come back.
    StateOf(a)->TransitionDirect("a", HSM::EventPtr());
    m.dispatcher.Dispatch();
    m.dispatcher.ProcessTransitions();
    EXPECT_EQ(m.trace.Joined(), "action a Low | end a | start a -");
}

} // namespace
