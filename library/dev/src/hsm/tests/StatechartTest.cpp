// State trees, level lists, restarts, walks and dumps.
#include <gtest/gtest.h>

#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/LogSwitches.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"
#include "library/dev/src/hsm/tests/support/MachineSupport.h"
#include "platform/luaplus/LuaException.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using HSMTest::Machines;

// Restores the process-wide switches a test turns on.
struct SwitchesOff
{
    // Runs on every way out of the test, a failed ASSERT included, and sets all four to false
    // whatever they were before.
    ~SwitchesOff() { HSM::HsmLog = HSM::DispatcherLog = HSM::HsmTransitionLog = HSM::HsmTickStateLog = false; }
};

// Builds the tree but does not restart it, so each test starts with the root active and decides
// itself when the defaults are entered. This leaves room to add states or callbacks first.
class StatechartTest : public testing::Test
{
protected:
    // A_root > b, c (default) > g (default), h
    void SetUp() override
    {
        agent = m.AddAgent("A");
        root = agent->GetRootState();
        b = m.AddState(root, "b", false);
        c = m.AddState(root, "c", true);
        g = m.AddState(c, "g", true);
        h = m.AddState(c, "h", false);
    }

    Machines m;
    HSM::HsmAgent* agent = nullptr;
    HSM::State* root = nullptr;
    HSM::State* b = nullptr;
    HSM::State* c = nullptr;
    HSM::State* g = nullptr;
    HSM::State* h = nullptr;
};

TEST_F(StatechartTest, StatesTakeTheirPlaceInTheTree)
{
    EXPECT_EQ(root->GetName(), "A_root");
    EXPECT_EQ(root->GetRoot(), root);
    EXPECT_EQ(root->GetDepth(), 1);
    // Depth counts from 1 at the root: A_root 1, c 2, g 3.
    EXPECT_EQ(g->GetDepth(), 3);
    EXPECT_EQ(g->GetRoot(), root);
    EXPECT_EQ(g->GetAgent(), agent);
    EXPECT_EQ(g->GetStatechart(), agent->GetStatechart());
    EXPECT_EQ(g->GetDispatcher(), &m.dispatcher);
    EXPECT_EQ(g->GetLogger()->getName(), "Quarrow.Hsm.A");
    EXPECT_EQ(root->GetChildCount(), 2);
    // Children keep the order in which they were added, whether default or not.
    EXPECT_EQ(root->GetChildren(), (std::vector<HSM::State*>{b, c}));
    EXPECT_EQ(c->GetDefaultActiveStateList(), (std::vector<HSM::State*>{g}));

    // The search goes down the whole subtree: h is a grandchild of the root. An unknown name gives
    // null.
    EXPECT_EQ(root->FindState("h"), h);
    EXPECT_EQ(root->FindState("nowhere"), nullptr);
    EXPECT_EQ(g->FindAncestor("A_root"), root);
    // The search upwards begins with the state itself, so g finds g, but not its sibling h.
    EXPECT_EQ(g->FindAncestor("g"), g);
    EXPECT_EQ(g->FindAncestor("h"), nullptr);
    EXPECT_TRUE(m.dispatcher.ContainsAgentName("A"));
}

TEST_F(StatechartTest, FirstRestartStartsTheRootThenItsDefaults)
{
    // The root counts as active as soon as the agent exists, before any restart has run its enter
    // callback.
    EXPECT_TRUE(root->IsActive());
    EXPECT_FALSE(c->IsActive());
    agent->GetStatechart()->RestartInDefaultStates();
    // The root is missing from the trace because it is made by the agent and not by AddState,
    // which attaches the tracing callbacks. The "-" stands for the absent event.
    EXPECT_EQ(m.trace.Joined(), "start c - | start g -");
    EXPECT_TRUE(c->IsActive());
    EXPECT_TRUE(g->IsActive());
    EXPECT_FALSE(b->IsActive());
    EXPECT_FALSE(h->IsActive());
    EXPECT_EQ(agent->Dump(), "++A_root\n+++c\n++++g\n");
    EXPECT_EQ(agent->GetStatechart()->GetActiveLists().GetCount(), 3u);
}

TEST_F(StatechartTest, RootStartsOnlyOnTheFirstRestart)
{
    // A second set with its own dispatcher and trace, so nothing from the fixture's agent mixes
    // in.
    Machines other;
    HSM::HsmAgent* const x = other.AddAgent("X");
    HSM::State* const xRoot = x->GetRootState();
    xRoot->SetEnterCallback(std::make_unique<HSMTest::TraceEnter>(other.trace));
    xRoot->SetExitCallback(std::make_unique<HSMTest::TraceExit>(other.trace));
    HSM::State* const top = other.AddState(xRoot, "top", true);
    other.AddState(top, "deep", true);
    other.AddState(xRoot, "second", true);

    x->GetStatechart()->RestartInDefaultStates();
    // Entry goes level by level: top and second, both on level 2, start before deep on level 3.
    EXPECT_EQ(other.trace.Joined(), "start X_root - | start top - | start second - | start deep -");
    other.trace.Clear();
    x->GetStatechart()->RestartInDefaultStates();
    // The exits run from the deepest level up, keeping the order within a level, so top ends
    // before second. The root is neither ended nor started again.
    EXPECT_EQ(other.trace.Joined(),
              "end deep | end top | end second | start top - | start second - | start deep -");
    EXPECT_EQ(x->Dump(), "++X_root\n+++top\n+++second\n++++deep\n");
}

TEST(LevelListsTest, AddAndRemoveFollowTheDepths)
{
    Machines m;
    HSM::HsmAgent* const agent = m.AddAgent("L");
    HSM::State* const root = agent->GetRootState();
    HSM::State* const a = m.AddState(root, "a", false);
    HSM::State* const a1 = m.AddState(a, "a1", false);
    HSM::State* const a2 = m.AddState(a, "a2", false);

    HSM::LevelLists lists;
    lists.Add(a1);
    // The count is that of levels, not of states. Adding a1, which has depth 3, makes three
    // levels, of which the upper two are empty.
    EXPECT_EQ(lists.GetCount(), 3u);
    ASSERT_EQ(lists.GetLevels().size(), 3u);
    EXPECT_TRUE(lists.GetLevels()[0].empty());
    lists.Add(a2);
    // Already listed, so this changes nothing: level 3 still reads a1, a2 below.
    lists.Add(a1);
    lists.Add(root);
    EXPECT_EQ(lists.GetLevels()[2], (std::vector<HSM::State*>{a1, a2}));
    lists.Remove(a1);
    // Removing a state that is no longer listed has no effect.
    lists.Remove(a1);
    EXPECT_EQ(lists.GetLevels()[2], (std::vector<HSM::State*>{a2}));
    lists.Remove(a2);
    // Level 3 is empty now, but the lists do not shrink when a level loses its last state.
    EXPECT_EQ(lists.GetCount(), 3u);
    EXPECT_FALSE(lists.ContainsName("a2"));
    EXPECT_TRUE(lists.ContainsName("L_root"));

    HSM::StateWalk top, deep;
    lists.Add(a);
    lists.Add(a2);
    lists.CopyTopLevelFirst(top);
    lists.CopyDeepestLevelFirst(deep);
    EXPECT_EQ(std::vector<HSM::State*>(top.begin(), top.end()), (std::vector<HSM::State*>{root, a, a2}));
    EXPECT_EQ(std::vector<HSM::State*>(deep.begin(), deep.end()), (std::vector<HSM::State*>{a2, a, root}));

    // Cuts off everything below the root's level and hands it back. Indexes shift by one:
    // deeper[0] is the old level 2 with a, deeper[1] the old level 3 with a2.
    const std::vector<HSM::LevelLists::Level> deeper = lists.KeepFirstLevel();
    EXPECT_EQ(lists.GetCount(), 1u);
    ASSERT_EQ(deeper.size(), 2u);
    EXPECT_EQ(deeper[1], (std::vector<HSM::State*>{a2}));
}

TEST_F(StatechartTest, EventsReachEveryActiveStateParentsFirst)
{
    HSM::State* const k = m.AddState(c, "k", true);
    m.Define("Kick");
    m.Define("Other");
    agent->GetStatechart()->RestartInDefaultStates();
    m.trace.Clear();
    // Registered in roughly the reverse of the expected order, so the trace shows that delivery
    // follows the tree. h is inactive and must stay out of it.
    for (HSM::State* state : {k, g, c, root, h})
        m.OnEvent(state, "Kick");

    agent->HandleEvent(m.Make("Kick", "src", "A"));
    EXPECT_EQ(m.trace.Joined(), "action A_root Kick | action c Kick | action g Kick | action k Kick");

    m.trace.Clear();
    // Made before the capture starts, so that the check for an empty log covers the handling
    // alone.
    const HSM::EventPtr other = m.Make("Other", "src", "A");
    const TST::LogCapture capture;
    agent->HandleEvent(other);
    EXPECT_TRUE(m.trace.Lines().empty());
    EXPECT_EQ(capture.Entries().size(), 0u);
    EXPECT_EQ(agent->Dump(), "++A_root\n+++c\n++++g\n++++k\n");
}

TEST_F(StatechartTest, FirstCallbackOfAnEventNameStays)
{
    m.Define("Kick");
    agent->GetStatechart()->RestartInDefaultStates();
    m.trace.Clear();
    ASSERT_NE(m.OnEvent(c, "Kick", [this](HSM::State&, const HSM::EventPtr&) { m.trace.Add("first"); }), nullptr);
    // Null means that the name was already taken and this callback was not kept.
    EXPECT_EQ(m.OnEvent(c, "Kick", [this](HSM::State&, const HSM::EventPtr&) { m.trace.Add("second"); }), nullptr);
    c->SetEventTargetDirect("Kick", "b");
    agent->HandleEvent(m.Make("Kick", "src", "A"));
    EXPECT_EQ(m.trace.Joined(), "action c Kick | first");
    // The redirect to b was refused like the second callback, otherwise one transition would be
    // waiting here.
    EXPECT_EQ(m.dispatcher.GetTransitionCount(), 0u);
}

TEST_F(StatechartTest, TraceLinesFollowTheSwitches)
{
    const SwitchesOff restore;
    m.Define("Kick");
    m.OnEvent(c, "Kick");
    {
        const TST::LogCapture capture;
        agent->GetStatechart()->RestartInDefaultStates();
        agent->Tick();
        for (const auto& entry : capture.Entries())
            EXPECT_NE(entry.logger, "Quarrow.Hsm.A") << entry.message;
    }
    HSM::HsmLog = true;
    HSM::HsmTickStateLog = true;
    const TST::LogCapture capture;
    // The second restart is what produces the End lines, since c and g are active from the first
    // one. The counts of 1 below rely on a single restart, event and tick being run with the
    // switches on.
    agent->GetStatechart()->RestartInDefaultStates();
    agent->HandleEvent(m.Make("Kick", "src", "A"));
    agent->Tick();
    agent->BeforeDispatchTick();
    const char* const lines[] = {
        "LOG( State:End ) : g ( A )",
        "LOG( State:End ) : c ( A )",
        "LOG( State:GetDefaultActiveStateList ) : c",
        "LOG( State:GetDefaultActiveStateList ) : g",
        "LOG( State:Start ) : c ( A )",
        "LOG( State:Start ) : g ( A )",
        "LOG( State:ExecuteAction ) : c / Kick",
        "LOG( State:TickState ) : g ( A )",
        "LOG( State:TickState ) : c ( A )",
        "LOG( State:BeforeDispatchTickState ) : g ( A )",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(capture.Count(line, "DEBUG", "Quarrow.Hsm.A"), 1);
    }
    // The root has no tick callback: no line for it.
    EXPECT_EQ(capture.Count("LOG( State:TickState ) : A_root ( A )"), 0);
}

TEST_F(StatechartTest, WalksSurviveARestartFromACallback)
{
    m.Define("Kick");
    agent->GetStatechart()->RestartInDefaultStates();
    HSM::Statechart* const chart = agent->GetStatechart();
    // Ends and starts c and g while the event is still on its way to g.
    m.OnEvent(c, "Kick", [chart](HSM::State&, const HSM::EventPtr&) { chart->RestartInDefaultStates(); });
    m.OnEvent(g, "Kick");
    m.trace.Clear();
    agent->HandleEvent(m.Make("Kick", "src", "A"));
    // The walk goes on over the configuration it started with.
    EXPECT_EQ(m.trace.Joined(), "action c Kick | end g | end c | start c - | start g - | action g Kick");
    EXPECT_EQ(agent->Dump(), "++A_root\n+++c\n++++g\n");

    // A restart from an enter callback, while a restart walks its entries.
    int restarts = 0;
    // The counter lets the first entry of g restart and the second pass; without it each restart
    // would enter g and restart again without end.
    m.Enter(g)->action = [chart, &restarts](HSM::State&, const HSM::EventPtr&) {
        if (restarts++ == 0)
            chart->RestartInDefaultStates();
    };
    m.trace.Clear();
    chart->RestartInDefaultStates();
    // The first four entries belong to the outer restart up to the entry of g, the last four to
    // the nested one. g was the last to enter, so the outer walk has nothing left to do.
    EXPECT_EQ(m.trace.Joined(),
              "end g | end c | start c - | start g - | end g | end c | start c - | start g -");
    EXPECT_EQ(agent->Dump(), "++A_root\n+++c\n++++g\n");
}

TEST_F(StatechartTest, DefaultListsThatLoopEnterEachStateOnce)
{
    // c names g and g names c again: each is entered once.
    class Loop : public HSM::AbstractDefaultStates
    {
    public:
        explicit Loop(std::vector<HSM::State*> states) : states(std::move(states)) {}
        void AddDefault(HSM::State*) override {}
        std::vector<HSM::State*> GetDefaults() override { return states; }
        std::vector<HSM::State*> states;
    };
    // g's list holds its own parent, g itself and a null. The null is skipped and the states
    // already entered are not entered again.
    g->SetDefaultStates(std::make_unique<Loop>(std::vector<HSM::State*>{c, g, nullptr}));
    agent->GetStatechart()->RestartInDefaultStates();
    EXPECT_EQ(m.trace.Joined(), "start c - | start g -");
}

TEST(StatechartDestructionTest, EndsActiveStatesDeepestFirstAndReportsScriptFailures)
{
    Machines m;
    HSM::HsmAgent* const agent = m.AddAgent("D");
    HSM::State* const top = m.AddState(agent->GetRootState(), "top", true);
    HSM::State* const mid = m.AddState(top, "mid", true);
    m.AddState(mid, "low", true);
    m.AddState(top, "side", true);
    agent->GetStatechart()->RestartInDefaultStates();
    auto* const exit = dynamic_cast<HSMTest::TraceExit*>(mid->GetExitCallback());
    // Throws after the exit has been traced. The exception comes up while the agent is being
    // deleted, so it has to be caught and logged there and must not get out of the destructor.
    exit->action = [](HSM::State&) { throw LuaPlus::LuaException("broken exit"); };
    m.trace.Clear();

    const TST::LogCapture capture;
    m.dispatcher.RemoveAgent(agent);
    m.DeleteAgent(agent);
    // low is on level 4, mid and side on level 3, top on level 2. side and top still end after mid
    // has thrown.
    EXPECT_EQ(m.trace.Joined(), "end low | end mid | end side | end top");
    EXPECT_TRUE(capture.Contains("Exception without state!", "ERROR"));
    EXPECT_TRUE(capture.Contains("broken exit", "ERROR"));
}

} // namespace
