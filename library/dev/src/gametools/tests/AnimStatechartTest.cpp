// Animated state charts: the fades of state changes, tools given by scripts,
// the active tool of a state and the agent's animation update.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/AnimHsmAgent.h"
#include "library/dev/src/gametools/BlendingTool.h"
#include "library/dev/src/gametools/tests/support/AnimFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Calls = std::vector<std::string>;

// The charts are built by Lua scripts, and the tests compare the calls that the holder recorded,
// as text and in order.
class AnimStatechartTest : public AnimTesting::AnimFixture
{
protected:
    // Two states under the root, A (entered first, anim A) and B (anim B).
    void BuildAB(const char* animOfB = "B")
    {
        // The anim 'A' shows up in the records as "AWeight". A failed assertion leaves this helper
        // only, and the test that called it goes on.
        ASSERT_EQ(Run(std::string("a = AnimState:New('A', nil, true)\n"
                                  "a:SetAnim('A')\n"
                                  "b = AnimState:New('B', nil, false)\n"
                                  "b:SetAnim('") +
                      animOfB + "')"),
                  "");
    }

    // The argument is the beginning of the recorded text, so this gives both the fades in and the
    // fades out.
    Calls Fades() const { return holder->Calls("fade"); }
};

TEST_F(AnimStatechartTest, TheFirstEntryFadesIn)
{
    BuildAB();
    // Started directly because the tests that use Start() find no entry fades in the record
    // afterwards.
    states->StartAgent();
    EXPECT_EQ(Fades(), Calls{"fade in AWeight 0"});
}

TEST_F(AnimStatechartTest, AStateChangeFadesWithThePairsTime)
{
    // The time 0 is a case of its own: both fades must still be made, with time 0.
    for (const float pairTime : {0.3f, 0.0f}) {
        SCOPED_TRACE(pairTime);
        holder->transitionTimes[{"AWeight", "BWeight"}] = pairTime;
        // The agent outlives a pass of the loop, so the chart is built in the first pass only.
        if (!agent->FindState("A"))
            BuildAB();
        Start();
        Transit("A", "B");
        const std::string time = pairTime == 0.0f ? "0" : "0.3";
        EXPECT_EQ(Fades(), (Calls{"fade out AWeight " + time, "fade in BWeight " + time}));
        // One question for the transition, with the outgoing anim before the incoming one.
        EXPECT_EQ(holder->asked, Calls{"AWeight>BWeight"});
        // Back to A, so that the next pass can leave it again.
        Transit("B", "A");
    }
}

TEST_F(AnimStatechartTest, TwoChannelsShareTheFirstNonZeroTimeInChannelOrder)
{
    // Q1 and Q2 each hold one child on Legs and one on Arms, so a single transition swaps the
    // anims of both channels.
    ASSERT_EQ(Run("q1 = State:New('Q1', nil, true)\n"
                  "AnimState:New('L1', q1, true, 'Legs'):SetAnim('L1')\n"
                  "AnimState:New('A1', q1, true, 'Arms'):SetAnim('A1')\n"
                  "q2 = State:New('Q2', nil, false)\n"
                  "AnimState:New('L2', q2, true, 'Legs'):SetAnim('L2')\n"
                  "AnimState:New('A2', q2, true, 'Arms'):SetAnim('A2')"),
              "");
    // Legs comes first. Its 0 gives way to the 0.5 of Arms, its 0.2 wins although Arms has a
    // longer time, and two zeros leave 0.
    const struct
    {
        float legs;
        float arms;
        const char* shared;
    } rows[] = {{0.0f, 0.5f, "0.5"}, {0.2f, 0.5f, "0.2"}, {0.0f, 0.0f, "0"}};
    Start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shared);
        holder->transitionTimes[{"L1Weight", "L2Weight"}] = row.legs;
        holder->transitionTimes[{"A1Weight", "A2Weight"}] = row.arms;
        // Drops the fades of the way back from Q2 in the row before.
        holder->Forget();
        Transit("Q1", "Q2");
        const std::string t = row.shared;
        // The shared time stands in all four fades, also for the channel whose own pair has
        // another time. Within a channel the fade out precedes the fade in.
        EXPECT_EQ(Fades(), (Calls{"fade out L1Weight " + t + " Legs", "fade in L2Weight " + t + " Legs",
                                  "fade out A1Weight " + t + " Arms", "fade in A2Weight " + t + " Arms"}));
        Transit("Q2", "Q1");
    }
}

TEST_F(AnimStatechartTest, BackIntoAStateWithTheSameAnimFadesItInOnly)
{
    BuildAB("A");
    // This time must not show up: with the same anim on both sides, the fade in is made with 0 and
    // there is no fade out.
    holder->transitionTimes[{"AWeight", "AWeight"}] = 0.4f;
    Start();
    Transit("A", "B");
    EXPECT_EQ(Fades(), Calls{"fade in AWeight 0"});
    holder->Forget();
    Transit("B", "A");
    EXPECT_EQ(Fades(), Calls{"fade in AWeight 0"});
}

TEST_F(AnimStatechartTest, SetAnimWithTheCurrentNameChangesNothingOtherSettersReplace)
{
    BuildAB();
    Start();
    // The address is kept to tell a tool that stayed from a new one with the same name.
    const GameTools::AbstractBlendingTool* const first = Anim("A")->GetTool();
    ASSERT_EQ(Run("a:SetAnim('A')"), "");
    EXPECT_EQ(Anim("A")->GetTool(), first);
    EXPECT_TRUE(first->IsStarted());
    EXPECT_TRUE(Fades().empty());

    // The repeated calls show that these setters make a new tool even when the arguments are the
    // same; only SetAnim compares names. A blend is named after the tool and its first anim, a
    // synchronised tool after its target.
    const struct
    {
        const char* call;
        const char* name;
    } rows[] = {
        {"a:SetAnim('Run')", "Run"},
        {"a:SetAnimIk1Axis('Run', 'p', '', '')", "Run"},
        {"a:SetAnimIk1Axis('Run', 'p', '', '')", "Run"},
        {"a:SetAnimIk2Axis('Run', 'x', 'y')", "Run"},
        {"a:SetAnimIk2AxisComplete('Run', 'x', 'y')", "Run"},
        {"a:SetAnimIk2AxisAngle('Run', 'x', 'y', 'Low')", "Run"},
        {"a:SetAnimIk3Axis('Run', 'x', 'y', 'z')", "Run"},
        {"a:SetBlendBetweenAnim('Mix', 'p', 'Walk', 'Run')", "MixWalk"},
        {"a:SetAnimSynchronizedWith('B')", "Sync_B"},
        {"a:SetAnimSynchronizedWith('B')", "Sync_B"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        const GameTools::AbstractBlendingTool* const before = Anim("A")->GetTool();
        ASSERT_EQ(Run(row.call), "");
        EXPECT_NE(Anim("A")->GetTool(), before);
        EXPECT_EQ(Anim("A")->GetTool()->GetName(), row.name);
    }
}

TEST_F(AnimStatechartTest, AToolForAnActiveStateStartsAtOnceWhenItReplacesOne)
{
    BuildAB();
    // C is made without a tool, for the second half of the test.
    ASSERT_EQ(Run("c = AnimState:New('C', nil, false)"), "");
    Start();
    // A had a tool: the old one stops and the new one starts, faded at once.
    holder->transitionTimes[{"AWeight", "WalkWeight"}] = 0.25f;
    ASSERT_EQ(Run("a:SetAnim('Walk')"), "");
    EXPECT_TRUE(Anim("A")->GetTool()->IsStarted());
    EXPECT_EQ(Fades(), (Calls{"fade out AWeight 0.25", "fade in WalkWeight 0.25"}));

    // C had none: its first tool waits for the next entry.
    Transit("A", "C");
    holder->Forget();
    ASSERT_EQ(Run("c:SetAnim('Jump')"), "");
    EXPECT_FALSE(Anim("C")->GetTool()->IsStarted());
    EXPECT_TRUE(Fades().empty());
    // C has to be left and entered again before its tool can start.
    Transit("C", "A");
    Transit("A", "C");
    EXPECT_TRUE(Anim("C")->GetTool()->IsStarted());
    // The pair Walk and Jump was given no time here, so the fade in is expected with 0.
    EXPECT_EQ(Fades().back(), "fade in JumpWeight 0");
}

TEST_F(AnimStatechartTest, AParentsToolPlaysWhenAnActiveChildPlaysOne)
{
    // Jog and its child Run both have a tool, while Still has one above a child without any. That
    // difference decides whether the parent's own tool plays.
    ASSERT_EQ(Run("jog = AnimState:New('Jog', nil, true)\n"
                  "jog:SetAnim('Jog')\n"
                  "run = AnimState:New('Run', jog, true)\n"
                  "run:SetAnim('Run')\n"
                  "idle = AnimState:New('Idle', jog, false)\n"
                  "still = AnimState:New('Still', nil, false)\n"
                  "still:SetAnim('Still')\n"
                  "AnimState:New('Quiet', still, true)"),
              "");
    states->StartAgent();
    EXPECT_TRUE(Anim("Jog")->GetTool()->IsStarted());
    // The child's anim name begins with its parent's, Jog then Run, and the child fades in before
    // the parent.
    EXPECT_EQ(Fades(), (Calls{"fade in JogRunWeight 0", "fade in JogWeight 0"}));
    // No child of Still plays a tool: its own stays quiet.
    Transit("Jog", "Still");
    EXPECT_FALSE(Anim("Still")->GetTool()->IsStarted());
}

TEST_F(AnimStatechartTest, AToolLessParentReadsItsActiveDescendant)
{
    // P has no tool, so what is asked of P must come from C while C is active, and from nowhere
    // once D is.
    ASSERT_EQ(Run("p = AnimState:New('P', nil, true)\n"
                  "c = AnimState:New('C', p, true)\n"
                  "c:SetAnim('Run')\n"
                  "AnimState:New('D', p, false)"),
              "");
    Start();
    holder->speeds["RunWeight"] = 1.5f;
    holder->progressions["RunWeight"] = 0.4f;
    EXPECT_FLOAT_EQ(Anim("P")->GetAnimSpeed(), 1.5f);
    EXPECT_FLOAT_EQ(Anim("P")->GetAnimDuration(), 9.0f);
    // The same forwarding is checked for calls from a script; the changes must land on the anim of
    // C.
    ASSERT_EQ(Run("progression = p:GetAnimProgression()\n"
                  "p:SetAnimSpeed(2)\n"
                  "p:SetAnimProgression(0.75)"),
              "");
    EXPECT_FLOAT_EQ(state->GetGlobal("progression").GetFloat(), 0.4f);
    EXPECT_FLOAT_EQ(holder->speeds["RunWeight"], 2.0f);
    EXPECT_FLOAT_EQ(holder->progressions["RunWeight"], 0.75f);
    Anim("P")->SetAnimTime(3.0f);
    EXPECT_EQ(holder->Calls("time"), Calls{"time RunWeight 3"});

    // D has no tool: the getters now give 0, and the setters must leave the anim of C as it was.
    Transit("C", "D");
    holder->Forget();
    // Made after the transition, so the counts below cover just the calls that follow.
    const TST::LogCapture capture;
    EXPECT_EQ(Anim("P")->GetAnimSpeed(), 0.0f);
    EXPECT_EQ(Anim("P")->GetAnimProgression(), 0.0f);
    EXPECT_EQ(Anim("P")->GetAnimDuration(), 0.0f);
    Anim("P")->SetAnimProgression(0.5f);
    Anim("P")->SetAnimTime(1.0f);
    ASSERT_EQ(Run("p:SetAnimSpeed(3)"), "");
    // Each of these warns once under its own name. SetAnimSpeed is not in the list; its lack of
    // effect shows in the speed, which is still 2 at the end.
    for (const char* operation :
         {"GetAnimSpeed", "GetAnimProgression", "GetAnimDuration", "SetAnimProgression", "SetAnimTime"}) {
        SCOPED_TRACE(operation);
        EXPECT_EQ(capture.Count(std::string("No active state found in ") + operation + "()", "WARN", "Quarrow.HSM"),
                  1);
    }
    EXPECT_TRUE(holder->Calls("time").empty());
    EXPECT_FLOAT_EQ(holder->speeds["RunWeight"], 2.0f);
}

TEST_F(AnimStatechartTest, TheAnimationUpdateWeighsTheStartedTools)
{
    // Aim names its two variants Low and High; Other leaves both names empty and falls back on
    // "left" and "right".
    ASSERT_EQ(Run("aim = AnimState:New('Aim', nil, true, 'Arms')\n"
                  "aim:SetAnimIk1Axis('Aim', 'p', 'Low', 'High')\n"
                  "AnimState:New('Other', nil, false):SetAnimIk1Axis('Other', 'p', '', '')"),
              "");
    Start();
    attributes["p"] = 0.5f;
    // The agent takes milliseconds and the holder gets seconds: 40 becomes 0.04. The weights are
    // set between this first call and the closing "finish".
    agent->UpdateAnimation(40.0f);
    EXPECT_EQ(holder->calls.front(), "update 0.04");
    EXPECT_EQ(holder->calls.back(), "finish");
    // A p of 0.5 goes half to the High variant, and the base anim keeps the other half.
    EXPECT_FLOAT_EQ(holder->Weight("AimHighWeight", "Arms"), 0.5f);
    EXPECT_FLOAT_EQ(holder->Weight("AimWeight", "Arms"), 0.5f);
    // The state that is not active is not asked.
    EXPECT_EQ(holder->Weight("OtherrightWeight"), -1.0f);
}

TEST_F(AnimStatechartTest, TheToolsOfAnEnteredStateAreWeighedAtTheEndOfTheTransition)
{
    ASSERT_EQ(Run("AnimState:New('Idle', nil, true)\n"
                  "AnimState:New('Aim', nil, false):SetAnimIk2Axis('Aim', 'x', 'y')"),
              "");
    Start();
    // Set before the transition, because the weights are computed inside it and no animation
    // update follows.
    attributes["x"] = -0.5f;
    Transit("Idle", "Aim");
    EXPECT_FLOAT_EQ(holder->Weight("AimLeftWeight"), 0.5f);
    EXPECT_FLOAT_EQ(holder->Weight("AimWeight"), 0.5f);
}

TEST_F(AnimStatechartTest, TheDumpNamesTheAnimsOfEnabledTools)
{
    // Has to be known before the script runs, since a tool looks for its anim when it is made.
    holder->missing.insert("GoneWeight");
    ASSERT_EQ(Run("AnimState:New('Run', nil, true):SetAnimIk1Axis('Run', 'p', '', '')\n"
                  "AnimState:New('Gone', nil, true):SetAnim('Gone')\n"
                  "AnimState:New('Copy', nil, true):SetAnimSynchronizedWith('Run')"),
              "");
    Start();
    // A tool's line follows the line of its state. Gone has a state line only, because its tool is
    // disabled.
    EXPECT_EQ(agent->Dump(), "++Anim_root\n"
                             "+++Run\n"
                             "+++Ik1Axis:RunWeight\n"
                             "+++Gone\n"
                             "+++Copy\n"
                             // What it copied last.
                             "+++SyncedWith :Run RunWeight\n");
}

TEST_F(AnimStatechartTest, AnAgentGoingAwayWithActiveToolsLeavesItsHolderAlone)
{
    bool destroyed = false;
    holder->destroyed = &destroyed;
    // A plain tool and a synchronised one are both active during the teardown, on two channels.
    ASSERT_EQ(Run("s = AnimState:New('S', nil, true)\n"
                  "s:SetAnim('Run')\n"
                  "function s:End() ended = true end\n"
                  "AnimState:New('T', nil, true, 'Legs'):SetAnimSynchronizedWith('S')"),
              "");
    Start();
    states.reset();
    // The holder goes with the agent, so nothing below may use it; the flag lives in the test.
    DeleteAgent();
    EXPECT_TRUE(destroyed);
    // The script's End function ran during the teardown, so active states are still ended.
    EXPECT_TRUE(state->GetGlobal("ended").GetBoolean());
}

} // namespace
