// The script-side state constructors of the game tools: "State" and
// "AnimState", their arguments, the channels they give, and what the
// initializer does when it goes.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/AnimHsmAgent.h"
#include "library/dev/src/gametools/BlendingTool.h"
#include "library/dev/src/gametools/StateInitializerLua.h"
#include "library/dev/src/gametools/tests/support/AnimFixture.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using AnimTesting::AnimFixture;

using GameToolsTest = AnimFixture;

TEST_F(GameToolsTest, ScriptsBuildTheAgentsStates)
{
    // A nil parent puts a state under the root, and the third argument true makes it its parent's
    // default. So starting the agent enters top and then low, while off is built but never
    // entered.
    ASSERT_EQ(Run("log = {}\n"
                  "top = State:New('top', nil, true)\n"
                  "low = AnimState:New('low', top, true)\n"
                  "low:SetAnim('run')\n"
                  "off = State:New('off', root)\n"
                  "function top:Start() log[#log + 1] = self.name end\n"
                  "function low:Start(event) log[#log + 1] = self:GetName() .. tostring(event) end"),
              "");
    // Three states from the script and the root's own holder.
    EXPECT_EQ(states->GetHolders().size(), 4u);
    EXPECT_EQ(agentHolder->GetOwnedObjectCount(), 4u);
    states->StartAgent();
    // The number of plus signs grows with the depth. The tool started by low shows up as a keyword
    // built from its animation's name.
    EXPECT_EQ(agent->Dump(), "++Anim_root\n+++top\n++++low\n++++keyword:runWeight\n");
    ASSERT_EQ(Run("joined = table.concat(log, ' ')"), "");
    // A state entered by default gets no event, so low's Start sees nil and logs "lownil".
    EXPECT_EQ(state->GetGlobal("joined").ToString(), "top lownil");

    GameTools::AnimState* const low = Anim("low");
    ASSERT_NE(low, nullptr);
    ASSERT_NE(low->GetTool(), nullptr);
    EXPECT_EQ(low->GetTool()->GetName(), "run");
    EXPECT_TRUE(low->GetTool()->IsStarted());
    // The animated statechart makes its root an animated state on "All".
    ASSERT_NE(Anim("Anim_root"), nullptr);
    EXPECT_EQ(Anim("Anim_root")->GetChannel(), "All");
    EXPECT_NE(dynamic_cast<GameTools::AnimStatechart*>(agent->GetStatechart()), nullptr);
    EXPECT_EQ(agent->FindState("off")->GetParent(), agent->GetRootState());
    // The root's table is an animated state's too. A first tool waits for an
    // entry; a replacing one starts at once on the root.
    EXPECT_EQ(Run("root:SetAnim('idle')"), "");
    EXPECT_FALSE(Anim("Anim_root")->GetTool()->IsStarted());
    EXPECT_EQ(Run("root:SetAnim('walk')"), "");
    EXPECT_TRUE(Anim("Anim_root")->GetTool()->IsStarted());
}

// The rows cover the search upwards: underPlain skips the unanimated plain and reaches legs, and
// underBare skips bare and ends at the root's "All". An explicit nil channel counts as an empty
// one, and a channel of one's own, as with arms, wins over the parent's.
TEST_F(GameToolsTest, EmptyChannelsComeFromTheNearestAnimatedAncestor)
{
    ASSERT_EQ(Run("legs = AnimState:New('legs', nil, true, 'Legs')\n"
                  "underLegs = AnimState:New('underLegs', legs, true)\n"
                  "plain = State:New('plain', legs, false)\n"
                  "underPlain = AnimState:New('underPlain', plain, false, nil)\n"
                  "top = AnimState:New('top', nil, false)\n"
                  "bare = State:New('bare', nil, false)\n"
                  "underBare = AnimState:New('underBare', bare, false)\n"
                  "arms = AnimState:New('arms', legs, false, 'Arms')"),
              "");
    const struct
    {
        const char* state;
        const char* channel;
    } rows[] = {{"legs", "Legs"},        {"underLegs", "Legs"}, {"underPlain", "Legs"},
                {"top", "All"},          {"underBare", "All"},  {"arms", "Arms"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        ASSERT_NE(Anim(row.state), nullptr);
        EXPECT_EQ(Anim(row.state)->GetChannel(), row.channel);
    }
    // A tool is built on its state's channel.
    ASSERT_EQ(Run("underPlain:SetAnim('Walk')"), "");
    EXPECT_EQ(Anim("underPlain")->GetTool()->GetChannel(), "Legs");
}

TEST_F(GameToolsTest, ParentsMustBeStatesOfTheSameAgent)
{
    std::map<std::string, float> otherAttributes;
    AnimTesting::RecordingInitializer otherInitializer("Other", &dispatcher, otherAttributes);
    GameTools::AnimHsmAgent other(otherInitializer);
    HSM::HsmAgentHolderLua otherHolder(&other);
    {
        // The second initializer lives only inside this block. The global keeps its root's table,
        // which belongs to a real state but of the wrong agent.
        GameTools::StateInitializerLua otherStates(&other, &otherHolder, state);
        state->GetGlobals().SetObject("foreign", otherStates.WrapRoot()->GetTable());
    }
    // A table that does hold an object, though an agent and not a state.
    state->GetGlobals().SetObject("agentTable", agentHolder->GetLuaObject(state));
    // The dot form: Lua counts the arguments of a method call from its self.
    const char* const calls[] = {"State.New(State, 'x', foreign)", "State.New(State, 'x', {})",
                                 "State.New(State, 'x', 3)", "AnimState.New(AnimState, 'x', agentTable)"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        const std::string error = Run(call);
        // The constructor's table is argument 1 and the name 2, so the parent is 3.
        EXPECT_NE(error.find("bad argument #3"), std::string::npos) << error;
        EXPECT_NE(error.find("parent must be a state of agent Anim"), std::string::npos) << error;
    }
    EXPECT_EQ(agent->GetRootState()->GetChildCount(), 0);
    // The dispatcher outlives this local agent, so the agent has to be taken out before it is
    // destroyed.
    dispatcher.RemoveAgent(&other);
}

TEST_F(GameToolsTest, WronglyTypedArgumentsChangeNothing)
{
    // The checks are strict about types: a number is refused as a channel although Lua could turn
    // it into a string. A nil parent is fine, which is why those rows fail only on a later
    // argument.
    const struct
    {
        const char* call;
        const char* error;
    } rows[] = {
        {"State.New(State)", "bad argument #2"},
        {"State.New(State, 'x', nil, 1)", "bad argument #4"},
        {"AnimState.New(AnimState, 'x', nil, 'yes')", "bad argument #4"},
        {"AnimState.New(AnimState, 'x', nil, false, 7)", "bad argument #5"},
        {"AnimState.New(AnimState, 'x', nil, false, {})", "bad argument #5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        const std::string error = Run(row.call);
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
    EXPECT_EQ(agent->GetRootState()->GetChildCount(), 0);
    // Just the root's holder: a refused call leaves neither a state nor a holder behind.
    EXPECT_EQ(states->GetHolders().size(), 1u);

    ASSERT_EQ(Run("s = AnimState:New('s', nil, true)\n"
                  "s:SetAnim('Run')"),
              "");
    // Comparing the pointer afterwards shows that a refused setter neither replaces nor removes
    // the tool already set.
    const GameTools::AbstractBlendingTool* const tool = Anim("s")->GetTool();
    const char* const setters[] = {"s:SetAnim(3)",
                                   "s:SetAnimIk1Axis('a', 'p', 'l')",
                                   "s:SetAnimIk2Axis('a', 'x', {})",
                                   "s:SetAnimIk3Axis('a', 'x', 'y')",
                                   "s:SetAnimSynchronizedWith(nil)",
                                   "s:SetBlendBetweenAnim('a', 'p', 'b', true)",
                                   "s:SetAnimSpeed('fast')",
                                   "s:SetAnimProgression()"};
    for (const char* call : setters) {
        SCOPED_TRACE(call);
        EXPECT_NE(Run(call).find("bad argument"), std::string::npos);
        EXPECT_EQ(Anim("s")->GetTool(), tool);
    }
}

TEST_F(GameToolsTest, AGoneInitializerTakesItsGlobalsAndStartsTheAgentOnce)
{
    // The variable kept still refers to the constructor's table after the global State has been
    // removed, so the script can call it too late.
    ASSERT_EQ(Run("starts = 0\n"
                  "top = State:New('top', nil, true)\n"
                  "function top:Start() starts = starts + 1 end\n"
                  "kept = State"),
              "");
    states.reset();
    // Not started by the script's user: the initializer's end enters the defaults.
    EXPECT_EQ(state->GetGlobal("starts").GetInteger(), 1);
    EXPECT_TRUE(state->GetGlobal("State").IsNil());
    EXPECT_TRUE(state->GetGlobal("AnimState").IsNil());
    // The holders stay with the agent's holder.
    EXPECT_EQ(agentHolder->GetOwnedObjectCount(), 2u);

    const TST::LogCapture capture;
    // A call on the dead constructor raises no Lua error. It logs the name of the deleted element
    // and makes no state, so top remains the root's one child.
    ASSERT_EQ(Run("kept:New('late', nil, true)"), "");
    EXPECT_TRUE(capture.Contains("Deleted element was named State", "ERROR", "Quarrow.HSM"));
    EXPECT_EQ(agent->GetRootState()->GetChildCount(), 1);
}

TEST_F(GameToolsTest, AStartedAgentIsNotStartedAgainByTheInitializersEnd)
{
    ASSERT_EQ(Run("starts = 0\n"
                  "top = State:New('top', nil, true)\n"
                  "function top:Start() starts = starts + 1 end"),
              "");
    // The explicit start runs top's Start once. The reset below must then see the agent as started
    // and leave the count at 1.
    states->StartAgent();
    EXPECT_TRUE(states->IsAgentStarted());
    states.reset();
    EXPECT_EQ(state->GetGlobal("starts").GetInteger(), 1);
}

TEST_F(GameToolsTest, AFailingStartScriptAtTheInitializersEndIsReported)
{
    ASSERT_EQ(Run("top = State:New('top', nil, true)\n"
                  "function top:Start() error('no start') end"),
              "");
    const TST::LogCapture capture;
    // The default states are entered while the initializer is being destroyed, where an exception
    // must not escape. The script's error therefore ends in the log, and reaching the next line is
    // part of the test.
    states.reset();
    EXPECT_TRUE(capture.Contains("Exception stack trace:", "ERROR"));
}

TEST_F(GameToolsTest, ReleasingTheAgentReleasesTheSportsHolder)
{
    bool destroyed = false;
    // The flag is a local of the test because the holder itself can't be asked once it has been
    // destroyed.
    holder->destroyed = &destroyed;
    ASSERT_EQ(Run("s = AnimState:New('s', nil, true)\n"
                  "s:SetAnim('Run')"),
              "");
    Start();
    // The initializer goes before the agent whose states it builds, and only the agent's deletion
    // is expected to release the holder.
    states.reset();
    DeleteAgent();
    EXPECT_TRUE(destroyed);
}

} // namespace
