// Agents: their construction from an initializer, services and event handling.
#include <gtest/gtest.h>

#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"
#include "library/dev/src/hsm/tests/support/MachineSupport.h"

namespace {

using HSMTest::Machines;

// An agent asks its initializer for its parts in a fixed order, the statechart first and the
// attributes last, and the dispatcher can find it by name as soon as it is built.
TEST(HsmAgentTest, BuiltFromItsInitializer)
{
    Machines m;
    HSMTest::TraceInitializer initializer("Keeper", &m.dispatcher, m.trace, false);
    HSM::HsmAgent agent(initializer);
    EXPECT_EQ(initializer.calls, (std::vector<std::string>{"statechart", "storing", "manager", "attributes"}));
    EXPECT_EQ(agent.GetName(), "Keeper");
    EXPECT_EQ(agent.GetLogger()->getName(), "Quarrow.Hsm.Keeper");
    EXPECT_EQ(agent.GetRootState()->GetName(), "Keeper_root");
    EXPECT_EQ(agent.GetStatechart()->GetAgent(), &agent);
    EXPECT_EQ(agent.GetStatechart()->GetDispatcher(), &m.dispatcher);
    EXPECT_EQ(m.dispatcher.FindAgent("Keeper"), &agent);
    EXPECT_EQ(agent.GetEventParametersStoring(), nullptr);
    EXPECT_EQ(agent.GetMasterEventListManager(), nullptr);
    ASSERT_NE(dynamic_cast<HSM::DoNothingAttributeHolder*>(agent.GetAttributeHolder()), nullptr);
    // The do-nothing holder forgets what it is given: after a set of 3.0 a read still gives 0.0,
    // and none of the names, the empty one included, counts as present.
    for (const char* name : {"", "speed", "x"}) {
        EXPECT_FALSE(agent.GetAttributeHolder()->HasAttribute(name));
        agent.GetAttributeHolder()->SetAttribute(name, 3.0f);
        EXPECT_EQ(agent.GetAttributeHolder()->GetAttribute(name), 0.0);
    }
    EXPECT_EQ(agent.FindState("Keeper_root"), agent.GetRootState());
    EXPECT_EQ(agent.FindState("x"), nullptr);
    // The agent is a local declared after m, so it is destroyed first. Unregistering it keeps the
    // dispatcher from holding a pointer to a dead object.
    m.dispatcher.RemoveAgent(&agent);
}

TEST(HsmAgentTest, StoringSeesEachEventBeforeTheStates)
{
    Machines m;
    m.Define("Kick");
    HSM::HsmAgent* const agent = m.AddAgent("S", true);
    HSM::State* const top = m.AddState(agent->GetRootState(), "top", true);
    HSM::State* const low = m.AddState(top, "low", true);
    m.OnEvent(low, "Kick");
    m.OnEvent(top, "Kick");
    agent->GetStatechart()->RestartInDefaultStates();
    // Drops whatever the start of the states traced, so the expected text covers the dispatch
    // alone.
    m.trace.Clear();
    m.Send("Kick", "x", "S");
    m.dispatcher.Dispatch();
    // Both active states act on the one Kick, the parent before its child, and the storing comes
    // ahead of both.
    EXPECT_EQ(m.trace.Joined(), "store Kick | action top Kick | action low Kick");
}

TEST(HsmAgentTest, InterceptorTakesTheEventsOfItsSet)
{
    class Interceptor : public HSM::AbstractEventInterceptor
    {
    public:
        Interceptor(HSM::HsmAgent* agent, HSMTest::Trace& trace)
            : HSM::AbstractEventInterceptor("Guard", agent), trace(trace)
        {
        }
        void Intercept(const HSM::EventPtr& event) override
        {
            trace.Add("intercepted " + event->GetName() + " from " + event->GetSource());
        }

    private:
        HSMTest::Trace& trace;
    };

    Machines m;
    m.Define("Kick");
    m.Define("Pass");
    HSM::HsmAgent* const owner = m.AddAgent("Owner");
    HSM::HsmAgent* const watched = m.AddAgent("Watched");
    for (HSM::HsmAgent* agent : {owner, watched}) {
        HSM::State* const state = m.AddState(agent->GetRootState(), agent->GetName() + "_s", true);
        m.OnEvent(state, "Kick");
        m.OnEvent(state, "Pass");
        agent->GetStatechart()->RestartInDefaultStates();
    }
    Interceptor interceptor(owner, m.trace);
    // This set decides what is taken: Kick goes to Intercept, while Pass is not listed and is
    // handled by a state.
    interceptor.GetEventNames().insert("Kick");
    watched->GetStatechart()->SetEventInterceptor(&interceptor);
    m.trace.Clear();

    watched->HandleEvent(m.Make("Kick", "x", "Watched"));
    // Same event name, but the source is "Guard", the interceptor's own name. Such an event is let
    // through, so an interceptor can send on what it took without catching it again.
    watched->HandleEvent(m.Make("Kick", "Guard", "Watched"));
    watched->HandleEvent(m.Make("Pass", "x", "Watched"));
    EXPECT_EQ(m.trace.Joined(), "intercepted Kick from x | action Owner_s Kick | action Owner_s Pass");
}

TEST(HsmAgentTest, DeletingAnAgentEndsItsStatesDeepestFirst)
{
    Machines m;
    HSM::HsmAgent* const agent = m.AddAgent("Gone");
    HSM::State* const top = m.AddState(agent->GetRootState(), "top", true);
    m.AddState(top, "low", true);
    agent->GetStatechart()->RestartInDefaultStates();
    m.trace.Clear();
    // The dispatcher forgets the agent before the object is deleted. Since the trace was cleared
    // after the start, it shows the ends alone: low, the child, before top, its parent.
    m.dispatcher.RemoveAgent(agent);
    m.DeleteAgent(agent);
    EXPECT_EQ(m.trace.Joined(), "end low | end top");
}

} // namespace
