// Transition requests, their route and their execution.
#include <gtest/gtest.h>

#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/HsmTransition.h"
#include "library/dev/src/hsm/LogSwitches.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"
#include "library/dev/src/hsm/tests/support/MachineSupport.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using HSMTest::Machines;

// A_root > p (default) > s (default) > s1 (default)
//                      > t
//        > q > q1
class TransitionTest : public testing::Test
{
public:
    // Leaves p, s and s1 active with an empty trace, so the tests see just what their own
    // transitions do.
    void SetUp() override
    {
        // Here the agent gets its services, which is why the traces below contain "store" entries.
        agent = m.AddAgent("A", true);
        root = agent->GetRootState();
        p = m.AddState(root, "p", true);
        s = m.AddState(p, "s", true);
        s1 = m.AddState(s, "s1", true);
        t = m.AddState(p, "t", false);
        q = m.AddState(root, "q", false);
        q1 = m.AddState(q, "q1", true);
        m.Define("Go");
        agent->GetStatechart()->RestartInDefaultStates();
        m.trace.Clear();
    }

    // Requests from `from` to `target` and runs the dispatcher's transitions.
    void Transit(HSM::State* from, const std::string& target, bool withEvent = true)
    {
        // The request only queues the transition; nothing is left or entered until
        // ProcessTransitions runs.
        from->TransitionDirect(target, withEvent ? m.Make("Go", "src", "A") : HSM::EventPtr());
        m.dispatcher.ProcessTransitions();
    }

    Machines m;
    HSM::HsmAgent* agent = nullptr;
    HSM::State *root = nullptr, *p = nullptr, *s = nullptr, *s1 = nullptr, *t = nullptr, *q = nullptr,
               *q1 = nullptr;
};

TEST_F(TransitionTest, CommonAncestorIsAsymmetric)
{
    struct Row
    {
        // Pointers to members, because the rows name states that SetUp creates anew for each test.
        // Forming them in the derived test class works because the fixture's members are public;
        // protected ones could not be named through TransitionTest.
        HSM::State* TransitionTest::*source;
        HSM::State* TransitionTest::*target;
        HSM::State* TransitionTest::*ancestor;
        HSM::State* TransitionTest::*left;
        const char* text;
    };
    using T = TransitionTest;
    // `left` is the topmost state to leave, a child of the ancestor except when starting from the
    // root. From s1 to its parent s the ancestor is p, so s is left and entered again; from s1 to
    // its grandparent p the ancestor is p itself, which stays active.
    const Row rows[] = {
        {&T::s, &T::s, &T::p, &T::s, "to itself"},
        {&T::s, &T::t, &T::p, &T::s, "to a sibling"},
        {&T::s, &T::s1, &T::p, &T::s, "to a child"},
        {&T::s1, &T::s, &T::p, &T::s, "to the direct parent"},
        {&T::s1, &T::p, &T::p, &T::s, "to the grandparent"},
        {&T::p, &T::root, &T::root, &T::p, "to the root from a child of it"},
        {&T::s1, &T::q1, &T::root, &T::p, "to a cousin's child"},
        {&T::root, &T::s, &T::root, &T::root, "from the root"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Reset for each row, so a result cannot be carried over from the one before.
        HSM::State* ancestor = nullptr;
        HSM::State* left = nullptr;
        HSM::HsmTransition::FindCommonAncestor(this->*row.source, this->*row.target, ancestor, left);
        EXPECT_EQ(ancestor, this->*row.ancestor);
        EXPECT_EQ(left, this->*row.left);
    }
}

TEST_F(TransitionTest, SelfTransitionLeavesAndReentersTheSubtree)
{
    Transit(s, "s");
    // The storing falls between the last exit and the first entry. s1 is started as the default of
    // s and receives the same event.
    EXPECT_EQ(m.trace.Joined(), "end s1 | end s | store Go | start s Go | start s1 Go");
    EXPECT_EQ(agent->Dump(), "++A_root\n+++p\n++++s\n+++++s1\n");
}

TEST_F(TransitionTest, RoutesAroundParentsAndAncestors)
{
    struct Row
    {
        HSM::State* TransitionTest::*source;
        const char* target;
        const char* trace;
        const char* dump;
    };
    using T = TransitionTest;
    // When the target stays active, as with s1 to p or p to A_root, its defaults are entered
    // again: p is not ended, but s and s1 are.
    const Row rows[] = {
        {&T::s, "t", "end s1 | end s | store Go | start t Go", "++A_root\n+++p\n++++t\n"},
        {&T::s1, "s", "end s1 | end s | store Go | start s Go | start s1 Go", "++A_root\n+++p\n++++s\n+++++s1\n"},
        {&T::s1, "p", "end s1 | end s | store Go | start s Go | start s1 Go", "++A_root\n+++p\n++++s\n+++++s1\n"},
        {&T::p, "A_root", "end s1 | end s | end p | store Go | start p Go | start s Go | start s1 Go",
         "++A_root\n+++p\n++++s\n+++++s1\n"},
        {&T::s, "q1", "end s1 | end s | end p | store Go | start q Go | start q1 Go", "++A_root\n+++q\n++++q1\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        // Each row leaves the agent somewhere else, so the default configuration is restored
        // before the next.
        agent->GetStatechart()->RestartInDefaultStates();
        m.trace.Clear();
        Transit(this->*row.source, row.target);
        EXPECT_EQ(m.trace.Joined(), row.trace);
        EXPECT_EQ(agent->Dump(), row.dump);
    }
}

TEST_F(TransitionTest, StateLeftEarlierInTheBatchVoidsTheLaterRequest)
{
    const TST::LogCapture capture;
    // Both requests are made while s and s1 are active. The first leaves p with everything below
    // it, so when the second comes up its source is gone and it is dropped with a warning.
    s->TransitionDirect("q", HSM::EventPtr());
    s1->TransitionDirect("q1", HSM::EventPtr());
    m.dispatcher.ProcessTransitions();
    EXPECT_EQ(m.trace.Joined(), "end s1 | end s | end p | store - | start q - | start q1 -");
    // Only the first of its states to leave is named.
    EXPECT_EQ(capture.Count("State p has been deactivated", "WARN", "Quarrow.HSM"), 1);
    EXPECT_EQ(capture.Count("State s has been deactivated") + capture.Count("State s1 has been deactivated"), 0);
    EXPECT_EQ(agent->Dump(), "++A_root\n+++q\n++++q1\n");
    EXPECT_EQ(m.dispatcher.GetTransitionCount(), 0u);
}

TEST_F(TransitionTest, RequestsThatChangeNothing)
{
    const TST::LogCapture capture;
    // The root cannot be left, so a request from it leads nowhere, even to an existing child.
    Transit(root, "q");
    EXPECT_TRUE(m.trace.Lines().empty());

    agent->GetStatechart()->SetTransitionsEnabled(false);
    Transit(s, "q");
    EXPECT_TRUE(m.trace.Lines().empty());
    agent->GetStatechart()->SetTransitionsEnabled(true);

    // An unknown name leaves the configuration alone and is reported once, at debug level, in the
    // agent's own log.
    Transit(s, "X");
    EXPECT_TRUE(m.trace.Lines().empty());
    EXPECT_EQ(capture.Count("X introuvable dans l'agent A", "DEBUG", "Quarrow.Hsm.A"), 1);
    EXPECT_EQ(agent->Dump(), "++A_root\n+++p\n++++s\n+++++s1\n");

    // Removed before they ran.
    s->TransitionDirect("q", HSM::EventPtr());
    EXPECT_EQ(m.dispatcher.GetTransitionCount(), 1u);
    m.dispatcher.RemoveTransitions();
    m.dispatcher.ProcessTransitions();
    EXPECT_TRUE(m.trace.Lines().empty());
}

TEST_F(TransitionTest, TextFormAndItsLog)
{
    const HSM::HsmTransition without(s, "t", HSM::EventPtr());
    EXPECT_EQ(without.ToString(), "(A) Transit from s to t by event NULL");
    const HSM::HsmTransition with(s, "t", m.Make("Go", "src", "A"));
    EXPECT_EQ(with.ToString(), "(A) Transit from s to t by event Go");
    // Listed from the top down, the reverse of the order in which the states are ended.
    EXPECT_EQ(with.GetStatesToLeave(), (std::vector<HSM::State*>{s, s1}));

    HSM::HsmTransitionLog = true;
    const TST::LogCapture capture;
    Transit(s, "t", false);
    // Switched off before the checks, since the switch is shared by the whole process.
    HSM::HsmTransitionLog = false;
    EXPECT_EQ(capture.Count("(A) Transit from s to t by event NULL", "DEBUG", "Quarrow.Hsm.A"), 1);
    EXPECT_EQ(m.trace.Joined(), "end s1 | end s | store - | start t -");
}

TEST_F(TransitionTest, RequestsFromExitAndEnterCallbacksRunInTheSameCall)
{
    // The request is made while ProcessTransitions is already running. The same call picks it up
    // once t has been entered, so the agent passes through t and ends in q1.
    m.Enter(t)->action = [](HSM::State& state, const HSM::EventPtr& event) { state.TransitionDirect("q", event); };
    Transit(s, "t");
    EXPECT_EQ(m.trace.Joined(),
              "end s1 | end s | store Go | start t Go | end t | end p | store Go | start q Go | start q1 Go");
    EXPECT_EQ(m.dispatcher.GetTransitionCount(), 0u);
}

TEST_F(TransitionTest, EventRedirectedToATarget)
{
    s1->SetEventTargetDirect("Go", "t");
    m.dispatcher.SendEvent(m.Make("Go", "src", "A"));
    // Dispatch delivers the event and also runs the transition that the redirect asked for, so no
    // separate ProcessTransitions is needed.
    m.dispatcher.Dispatch();
    // The storing sees the delivered event, then the transition's.
    EXPECT_EQ(m.trace.Joined(), "store Go | end s1 | end s | store Go | start t Go");
}

TEST_F(TransitionTest, AgentHooksWrapEachTransition)
{
    struct HookAgent : HSM::HsmAgent
    {
        using HSM::HsmAgent::HsmAgent;
        void BeforeTransition() override { trace->Add("before transition"); }
        void AfterTransition(HSM::HsmTransition& transition) override
        {
            trace->Add("after " + transition.GetTargetName());
        }
        HSMTest::Trace* trace = nullptr;
    };
    HSMTest::TraceInitializer initializer("H", &m.dispatcher, m.trace, false);
    HookAgent hooked(initializer);
    // The hooks use this pointer without a check, so it is set before the first transition runs.
    hooked.trace = &m.trace;
    HSM::State* const one = m.AddState(hooked.GetRootState(), "one", true);
    m.AddState(hooked.GetRootState(), "two", false);
    hooked.GetStatechart()->RestartInDefaultStates();
    m.trace.Clear();
    one->TransitionDirect("two", HSM::EventPtr());
    m.dispatcher.ProcessTransitions();
    // The hooks enclose the exits and entries. No "store" appears because this agent was built
    // without services.
    EXPECT_EQ(m.trace.Joined(), "before transition | end one | start two - | after two");
    // The agent lives on the stack and ends with this test, while the dispatcher belongs to the
    // fixture and lives longer, so it has to forget the agent first.
    m.dispatcher.RemoveAgent(&hooked);
}

} // namespace
