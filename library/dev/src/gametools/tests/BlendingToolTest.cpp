// The blending tools: the weights of each kind, the names of their anims,
// anims the model lacks and the synchronising tool.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/AnimHsmAgent.h"
#include "library/dev/src/gametools/BlendingTool.h"
#include "library/dev/src/gametools/tests/support/AnimFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Weights = std::map<std::string, float>;

// Each kind of tool is tried on one state, S, by setting the attributes it reads and looking at
// the weights that reach the holder.
class BlendingToolTest : public AnimTesting::AnimFixture
{
protected:
    // The active state S with the tool a script call gives it ("S" stands
    // for the state's table).
    void Give(const std::string& call)
    {
        ASSERT_EQ(Run("S = AnimState:New('S', nil, true)\nS:" + call), "");
        Start();
    }

    // Computes S's weights with these attributes and checks the named ones.
    void ExpectWeights(const Weights& values, const Weights& expected)
    {
        // Attributes stay set between calls, so a call that leaves one out works with its earlier
        // value.
        for (const auto& value : values)
            attributes[value.first] = value.second;
        // Asked of the tool directly, without the agent's update, so that only this computation
        // sets weights.
        Anim("S")->GetTool()->ComputeWantedAnimWeight();
        for (const auto& weight : expected) {
            SCOPED_TRACE(weight.first);
            // The tolerance leaves room for the rounding of divisions and square roots.
            EXPECT_NEAR(holder->Weight(weight.first), weight.second, 1e-4f);
        }
    }
};

// Norm gives the place of a value between two bounds, held within 0 and 1, and the second bound
// may be the lower one: -0.25 between 0 and -1 gives 0.25. Tent falls from 1 at 0 to 0 at a
// distance of 1 on either side, so -0.25 gives 0.75.
TEST(BlendingFunctionsTest, NormAndTent)
{
    const struct
    {
        float v;
        float norm01;
        float norm0m1;
        float tent;
    } rows[] = {{-2.0f, 0.0f, 1.0f, 0.0f}, {-0.25f, 0.0f, 0.25f, 0.75f}, {0.0f, 0.0f, 0.0f, 1.0f},
                {0.6f, 0.6f, 0.0f, 0.4f},  {1.0f, 1.0f, 0.0f, 0.0f},      {3.0f, 1.0f, 0.0f, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.v);
        EXPECT_FLOAT_EQ(GameTools::Norm(row.v, 0.0f, 1.0f), row.norm01);
        EXPECT_FLOAT_EQ(GameTools::Norm(row.v, 0.0f, -1.0f), row.norm0m1);
        EXPECT_FLOAT_EQ(GameTools::Tent(row.v), row.tent);
    }
    // Bounds other than 0 and 1: (5 - 4) / (8 - 4) = 0.25.
    EXPECT_FLOAT_EQ(GameTools::Norm(5.0f, 4.0f, 8.0f), 0.25f);
}

TEST_F(BlendingToolTest, Ik1AxisWeighsItsTwoVariantsAroundTheBase)
{
    // The empty names select the endings "right" and "left".
    Give("SetAnimIk1Axis('Aim', 'p', '', '')");
    // A positive p feeds the right variant and a negative one the left, while the base gets what
    // remains of 1. A p of 1.5 counts as 1, which leaves the base 0 and not a negative weight.
    ExpectWeights({{"p", 0.25f}}, {{"AimrightWeight", 0.25f}, {"AimleftWeight", 0.0f}, {"AimWeight", 0.75f}});
    ExpectWeights({{"p", 1.5f}}, {{"AimrightWeight", 1.0f}, {"AimleftWeight", 0.0f}, {"AimWeight", 0.0f}});
    ExpectWeights({{"p", -0.5f}}, {{"AimrightWeight", 0.0f}, {"AimleftWeight", 0.5f}, {"AimWeight", 0.5f}});
}

TEST_F(BlendingToolTest, Ik2AxisCapsTheSumOfItsFourVariants)
{
    Give("SetAnimIk2Axis('Lean', 'x', 'y')");
    // The variants add up to 1.2 and keep their 0.6 each; the cap acts on the base, which gets 0
    // instead of -0.2. In the second case the sum is 0.5 and the base gets the other half.
    ExpectWeights({{"x", 0.6f}, {"y", 0.6f}}, {{"LeanRightWeight", 0.6f},
                                               {"LeanUpWeight", 0.6f},
                                               {"LeanLeftWeight", 0.0f},
                                               {"LeanDownWeight", 0.0f},
                                               {"LeanWeight", 0.0f}});
    ExpectWeights({{"x", -0.2f}, {"y", -0.3f}}, {{"LeanLeftWeight", 0.2f},
                                                 {"LeanDownWeight", 0.3f},
                                                 {"LeanRightWeight", 0.0f},
                                                 {"LeanUpWeight", 0.0f},
                                                 {"LeanWeight", 0.5f}});
}

TEST_F(BlendingToolTest, Ik2AxisCompleteWeighsTheNodesOfItsGrid)
{
    Give("SetAnimIk2AxisComplete('G', 'x', 'y')");
    // The nodes lie at -1, 0 and 1 on each axis: Left and Right along x, Down and Up along y, and
    // the bare name at (0, 0).
    const char* const names[] = {"GWeight",   "GLeftWeight",   "GRightWeight",  "GUpWeight",      "GDownWeight",
                                 "GUpLeftWeight", "GUpRightWeight", "GDownLeftWeight", "GDownRightWeight"};
    // A node within 0.5 takes the whole weight; otherwise the nodes less than 1 away share it.
    // From (0.5, 0.5) the other five nodes are about 1.58 or more away and get nothing.
    const struct
    {
        float x;
        float y;
        Weights nonZero;
    } rows[] = {
        // Within 0.5 of (1, 0): that node alone.
        {0.9f, 0.1f, {{"GRightWeight", 1.0f}}},
        // About 0.71 from four nodes.
        {0.5f, 0.5f, {{"GWeight", 0.25f}, {"GRightWeight", 0.25f}, {"GUpWeight", 0.25f}, {"GUpRightWeight", 0.25f}}},
        // Exactly 0.5 from (0, 0) and (1, 0): the first visited takes it all.
        {0.5f, 0.0f, {{"GWeight", 1.0f}}},
        {-1.0f, -1.0f, {{"GDownLeftWeight", 1.0f}}},
        // A whole node away from every node: nothing plays, no division by 0.
        {4.0f, 4.0f, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
        Weights expected;
        // Nodes that a row does not name must be 0, which also shows that the weights of the row
        // before are gone.
        for (const char* name : names)
            expected[name] = row.nonZero.count(name) ? row.nonZero.at(name) : 0.0f;
        ExpectWeights({{"x", row.x}, {"y", row.y}}, expected);
    }
}

TEST_F(BlendingToolTest, Ik2AxisAngleNamesItsVariantsWithTheSuffix)
{
    // The suffix comes after the direction, as in "TurnFrontFast"; the base anim goes without it.
    Give("SetAnimIk2AxisAngle('Turn', 'a', 'b', 'Fast')");
    // Positive a is Front and negative b is Left. The two add up to 0.75, yet the base is expected
    // at 0, unlike with Ik2Axis, where it would get 0.25.
    ExpectWeights({{"a", 0.5f}, {"b", -0.25f}}, {{"TurnFrontFastWeight", 0.5f},
                                                 {"TurnBackFastWeight", 0.0f},
                                                 {"TurnLeftFastWeight", 0.25f},
                                                 {"TurnRightFastWeight", 0.0f},
                                                 {"TurnWeight", 0.0f}});
}

TEST_F(BlendingToolTest, Ik3AxisWeighsTheCornersOfItsBox)
{
    Give("SetAnimIk3Axis('Box', 'x', 'y', 'z')");
    // Left and Right stand at x = -1 and 1, Back and Front at z = 0 and 1. A corner gets 1 for
    // meeting the point in x and 1 for meeting it in z: FrontDownLeft meets both and has 2, its
    // two neighbours 1, the opposite corner 0. These weights are not scaled to a sum of 1.
    const Weights front{{"BoxFrontDownLeftWeight", 2.0f}, {"BoxBackDownLeftWeight", 1.0f},
                        {"BoxFrontDownRightWeight", 1.0f}, {"BoxBackDownRightWeight", 0.0f},
                        {"BoxFrontUpLeftWeight", 0.0f},    {"BoxFrontUpRightWeight", 0.0f},
                        {"BoxBackUpLeftWeight", 0.0f},     {"BoxBackUpRightWeight", 0.0f},
                        {"BoxWeight", 0.0f}};
    // The same point twice: nothing adds up between computations.
    ExpectWeights({{"x", -1.0f}, {"y", 1.0f}, {"z", 1.0f}}, front);
    ExpectWeights({{"x", -1.0f}, {"y", 1.0f}, {"z", 1.0f}}, front);
    // y = -1 selects the "Up" corners.
    ExpectWeights({{"x", 1.0f}, {"y", -1.0f}, {"z", 0.0f}},
                  {{"BoxBackUpRightWeight", 2.0f}, {"BoxFrontUpRightWeight", 1.0f}, {"BoxBackUpLeftWeight", 1.0f},
                   {"BoxFrontUpLeftWeight", 0.0f}, {"BoxFrontDownLeftWeight", 0.0f}});
    // Behind, on the right hand side: the right list only. (1.5, -0.5) lies
    // 0.5 from the back corners' x and z: s = sqrt((0.5 + 1) / 2).
    const float s = std::sqrt(0.75f);
    ExpectWeights({{"x", 1.5f}, {"y", -1.0f}, {"z", -0.5f}}, {{"BoxBackUpRightWeight", 1.0f - s},
                                                              {"BoxBackUpRHandedWeight", s},
                                                              {"BoxBackDownRightWeight", 0.0f},
                                                              {"BoxBackDownRHandedWeight", 0.0f},
                                                              {"BoxFrontUpRightWeight", 0.0f},
                                                              {"BoxWeight", 0.0f}});
    // The left-handed counterpart must stay at 0 for a point on the right.
    EXPECT_EQ(holder->Weight("BoxBackUpLHandedWeight"), 0.0f);
}

TEST_F(BlendingToolTest, Blend2AnimMovesFromTheFirstAnimToTheSecond)
{
    Give("SetBlendBetweenAnim('Mix', 'speed', 'Walk', 'Run')");
    // The attribute is the weight of the second anim, and the first gets the rest. A speed of 2
    // counts as 1, so Run plays alone.
    ExpectWeights({{"speed", 0.25f}}, {{"MixWalkWeight", 0.75f}, {"MixRunWeight", 0.25f}});
    ExpectWeights({{"speed", 2.0f}}, {{"MixWalkWeight", 0.0f}, {"MixRunWeight", 1.0f}});
}

TEST_F(BlendingToolTest, AnimNamesBeginWithTheToolsOfTheAncestors)
{
    // Run, Lean and Mix are children of Jog, whose tool name goes in front of theirs. The agent is
    // not started here: names and first weights come from the setters alone.
    ASSERT_EQ(Run("jog = AnimState:New('Jog', nil, true)\n"
                  "jog:SetAnim('Jog')\n"
                  "run = AnimState:New('Run', jog, true)\n"
                  "run:SetAnim('Run')\n"
                  "lean = AnimState:New('Lean', jog, false)\n"
                  "lean:SetAnimIk2Axis('Run', 'x', 'y')\n"
                  "mix = AnimState:New('Mix', jog, false)\n"
                  "mix:SetBlendBetweenAnim('Mix', 'p', 'Walk', 'Run')"),
              "");
    // The key "" holds the tool's main anim; the other keys are the names of its variants.
    EXPECT_EQ(Anim("Run")->GetTool()->GetAnims().at(""), "JogRunWeight");
    const GameTools::AbstractBlendingTool::AnimNames& lean = Anim("Lean")->GetTool()->GetAnims();
    EXPECT_EQ(lean.at(""), "JogRunWeight");
    EXPECT_EQ(lean.at("Left"), "JogRunLeftWeight");
    EXPECT_EQ(lean.at("Up"), "JogRunUpWeight");
    // The blended pair is named after the bare tool name.
    const GameTools::AbstractBlendingTool::AnimNames& mix = Anim("Mix")->GetTool()->GetAnims();
    // The main name does take the ancestor's prefix and the first anim of the pair, unlike the two
    // entries below.
    EXPECT_EQ(mix.at(""), "JogMixWalkWeight");
    EXPECT_EQ(mix.at("Walk"), "MixWalkWeight");
    EXPECT_EQ(mix.at("Run"), "MixRunWeight");
    // Each registered anim is reset and set to 0 on the state's channel.
    const std::vector<std::string> resets = holder->Calls("reset JogRunLeft");
    // Exactly one reset for the anim, although the list is filtered by the beginning of its name.
    EXPECT_EQ(resets, std::vector<std::string>{"reset JogRunLeftWeight"});
    EXPECT_EQ(holder->Weight("JogRunLeftWeight"), 0.0f);
}

TEST_F(BlendingToolTest, AToolWhoseAnimTheModelLacksIsDisabledAndPlaysNothing)
{
    // Comes before the tool is made, as that is when the anim is looked up.
    holder->missing.insert("RunWeight");
    ASSERT_EQ(Run("AnimState:New('Idle', nil, true)"), "");
    Start();
    // Already listening when the script runs, because the message comes from SetAnim and not from
    // entering the state.
    const TST::LogCapture capture;
    ASSERT_EQ(Run("top = AnimState:New('Top2', nil, false)\n"
                  "top:SetAnim('Run')"),
              "");
    EXPECT_TRUE(capture.Contains("Anim: RunWeight does not exist on Top2", "DEBUG", "Quarrow.HSM"));
    const GameTools::AbstractBlendingTool* const tool = Anim("Top2")->GetTool();
    // The state does get its tool; it is the tool that is disabled, so code that holds it has to
    // ask IsEnabled.
    ASSERT_NE(tool, nullptr);
    EXPECT_FALSE(tool->IsEnabled());
    // A disabled tool does not touch the holder, not even to reset its anim.
    EXPECT_EQ(holder->Calls("reset"), std::vector<std::string>{});

    // Entering the state must neither start the tool nor fade anything.
    Transit("Idle", "Top2");
    EXPECT_FALSE(tool->IsStarted());
    EXPECT_TRUE(holder->Calls("fade").empty());
    EXPECT_EQ(agent->Dump(), "++Anim_root\n+++Top2\n");
}

// A state on the channel Arms copies what plays on the channel Legs.
class SynchronizeAnimToolTest : public AnimTesting::AnimFixture
{
protected:
    void SetUp() override
    {
        // An override replaces the base version, so that one has to be called, and before the
        // script below can run.
        AnimFixture::SetUp();
        // Legs has no tool of its own: the one to copy belongs to its child Run, or to nobody
        // while Rest is active. A failure here keeps the test body from running.
        ASSERT_EQ(Run("legs = AnimState:New('Legs', nil, true, 'Legs')\n"
                      "run = AnimState:New('Run', legs, true)\n"
                      "run:SetAnim('Run')\n"
                      "AnimState:New('Rest', legs, false)\n"
                      "arms = AnimState:New('Arms', nil, true, 'Arms')"),
                  "");
    }
};

TEST_F(SynchronizeAnimToolTest, ItCopiesTheChannelOfItsTargetsActiveTool)
{
    ASSERT_EQ(Run("arms:SetAnimSynchronizedWith('Legs')"), "");
    // Started directly, so that the copy made during the entry can be checked.
    states->StartAgent();
    // Weighed at the end of the entry: the first frame copies without clearing.
    EXPECT_EQ(holder->Calls("c"), std::vector<std::string>{"copy Legs Arms"});
    const GameTools::AbstractBlendingTool* const tool = Anim("Arms")->GetTool();
    EXPECT_EQ(tool->GetName(), "Sync_Legs");
    EXPECT_TRUE(tool->IsEnabled());
    // The tool is named after its target state, but its anim is the one it copied, that of Run.
    EXPECT_EQ(tool->GetAnims().at(""), "RunWeight");

    holder->Forget();
    agent->UpdateAnimation(20.0f);
    // From the second computation on, the channel is cleared before the copy, so what was copied
    // earlier does not remain under it.
    EXPECT_EQ(holder->Calls("c"), (std::vector<std::string>{"clear Arms", "copy Legs Arms"}));

    // Its target's tool stops: nothing to copy from.
    Transit("Run", "Rest");
    holder->Forget();
    const TST::LogCapture capture;
    agent->UpdateAnimation(20.0f);
    // Without a source there is no clear either, just the warning.
    EXPECT_TRUE(holder->Calls("c").empty());
    EXPECT_TRUE(capture.Contains("No active state found in ComputeWantedAnimWeight() for state Legs", "WARN",
                                 "Quarrow.HSM"));
}

TEST_F(SynchronizeAnimToolTest, ATargetThatNamesNoStateWarns)
{
    // The setter accepts a name that no state has; the lookup happens when weights are computed,
    // so the warning comes with the update.
    ASSERT_EQ(Run("arms:SetAnimSynchronizedWith('Nowhere')"), "");
    Start();
    const TST::LogCapture capture;
    agent->UpdateAnimation(20.0f);
    EXPECT_TRUE(holder->Calls("c").empty());
    EXPECT_TRUE(capture.Contains("No active state found in ComputeWantedAnimWeight() for state Nowhere", "WARN",
                                 "Quarrow.HSM"));
}

TEST_F(SynchronizeAnimToolTest, StoppingClearsItsChannel)
{
    // Still is a sibling of Arms with no tool, so leaving Arms just stops the synchronised one.
    ASSERT_EQ(Run("arms:SetAnimSynchronizedWith('Legs')\n"
                  "AnimState:New('Still', nil, false)"),
              "");
    Start();
    Transit("Arms", "Still");
    const std::vector<std::string> calls = holder->Calls("c");
    // Stops the test on an empty list, on which front() would be undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "clear Arms");
    EXPECT_FALSE(Anim("Arms")->GetTool()->IsStarted());
    // What it copied leaves with it.
    EXPECT_EQ(holder->Calls("fade out"), std::vector<std::string>{"fade out RunWeight 0 Arms"});
}

} // namespace
