// The player's pathfinder: opponents and zones ahead on the ground, the
// first blocking within the graphic loop's span, and its Lua table.
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/tests/support/AnimFixture.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "zandor/src/HsmAgentHolderLua.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/Pathfinder.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"
#include "library/dev/src/testsupport/ManualClock.h"

namespace {

using BallTesting::Near;

// A graphic loop from `start` to `end`.
class SpanClock : public SYS::AbstractTimeModifier
{
public:
    SpanClock() : clock(new TST::ManualClock(0.0)) { SetTimeSource(clock); }
    // Loop time is answered with graphic time, so both pairs of readings describe the one span set
    // by Loop.
    double GetPreviousLoopTime() const override { return GetGraphicPrevious(); }
    double GetCurrentLoopTime() const override { return GetGraphicCurrent(); }
    // Two updates are needed: the first makes the start the current time, and the second moves it
    // to the previous time and makes the end current. The span is then end minus start.
    void Loop(double start, double end)
    {
        clock->Set(start);
        UpdateGraphic();
        clock->Set(end);
        UpdateGraphic();
    }

    TST::ManualClock* clock;
};

class PathfinderTest : public BallTesting::BallTrajectoryFixture
{
protected:
    // Gives the pathfinder a span of 100 ms, the furthest ahead a blocking may lie unless a test
    // runs the loop again.
    PathfinderTest() { loop.Loop(1000.0, 1100.0); pathfinder.SetClock(&loop); }

    // A ghost standing at `position` on a trajectory of its own.
    Zandor::HsmGhost& Opponent(const SPM::V3d& position)
    {
        // The number of ghosts so far makes each name unique, so no two opponents share a
        // trajectory.
        const std::string name = "Opponent" + std::to_string(ghosts.size());
        initializers.push_back(std::make_unique<AnimTesting::RecordingInitializer>(name, &dispatcher, attributes));
        ghosts.push_back(std::make_unique<Zandor::HsmGhost>(*initializers.back()));
        Zandor::GT::Trajectory* const trajectory = manager->CreateTrajectory(name);
        Zandor::GT::TrajectoryFunction* const stop = manager->CreateStopFunction(position);
        // One stop function from time 0, made current on the next line, keeps the ghost at the
        // position whatever the time.
        trajectory->AddTrajectoryFunction(*stop, 0.0);
        trajectory->SetCurrentTrajectory(stop);
        ghosts.back()->SetTrajectory(trajectory);
        return *ghosts.back();
    }

    std::optional<Zandor::Pathfinder::Blocking> Block(const SPM::V3d& velocity)
    {
        return pathfinder.GetMinBlockingTime(SPM::V3d(0.0f, 0.0f, 0.0f), velocity);
    }

    std::map<std::string, float> attributes;
    // Held by pointer, so an initializer stays at its address when the vector grows. Declared
    // before the ghosts built from them, so they are destroyed after those.
    std::vector<std::unique_ptr<AnimTesting::RecordingInitializer>> initializers;
    // The pointers also keep the references returned by Opponent valid while more ghosts are
    // added.
    std::vector<std::unique_ptr<Zandor::HsmGhost>> ghosts;
    SpanClock loop;
    Zandor::Pathfinder pathfinder;
    // A velocity of 1 per millisecond along x, so a distance along x equals the time in
    // milliseconds to cover it.
    const SPM::V3d ahead{1.0f, 0.0f, 0.0f};
};

TEST_F(PathfinderTest, BeforeItsRadiusIsSetOnlyZonesBlock)
{
    pathfinder.AddOpponent(&Opponent(SPM::V3d(1.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(Block(ahead));
    // The zone reaches from -5 to 15 on x and so already contains the start, which gives a
    // blocking time of 0.
    pathfinder.AddCollisionZone(SPM::V3d(5.0f, 0.0f, 0.0f), 10.0);
    const auto blocking = Block(ahead);
    ASSERT_TRUE(blocking);
    EXPECT_EQ(blocking->blockTime, 0.0);
    // A zone has no ghost, so a null here is how a caller tells it from an opponent.
    EXPECT_EQ(blocking->collidedGhost, nullptr);
}

TEST_F(PathfinderTest, OpponentsCountAheadWithinTheConeOnly)
{
    pathfinder.Init(nullptr, 50.0, M_PI);
    // Contact is at twice the radius, 100, kept as its square. The detection limit is twice that
    // square, a distance of about 141.
    EXPECT_EQ(pathfinder.GetContactDistSq(), 10000.0);
    EXPECT_EQ(pathfinder.GetDetectDistSq(), 20000.0);
    // Behind, even touching: ignored.
    pathfinder.AddOpponent(&Opponent(SPM::V3d(-60.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(Block(ahead));
    // Closer than 2r ahead: blocked at once where the player starts.
    Zandor::HsmGhost& near = Opponent(SPM::V3d(60.0f, 30.0f, 0.0f));
    pathfinder.AddOpponent(&near);
    // Adding a ghost a second time changes nothing: the one behind and this one make 2.
    pathfinder.AddOpponent(&near);
    EXPECT_EQ(pathfinder.GetOpponents().size(), 2u);
    // The ghost is about 67 away, inside the contact distance of 100. The start's height of 7 must
    // come back in the position.
    const auto blocking = pathfinder.GetMinBlockingTime(SPM::V3d(0.0f, 7.0f, 0.0f), ahead);
    ASSERT_TRUE(blocking);
    EXPECT_EQ(blocking->blockTime, 0.0);
    EXPECT_TRUE(Near(blocking->position, SPM::V3d(0.0f, 7.0f, 0.0f)));
    EXPECT_EQ(blocking->collidedGhost, &near);
    // Zero velocity, or a vertical one only: nothing.
    EXPECT_FALSE(Block(SPM::V3d(0.0f, 0.0f, 0.0f)));
    // Only movement on the ground counts, so a purely vertical velocity is treated like standing
    // still.
    EXPECT_FALSE(Block(SPM::V3d(0.0f, 2.0f, 0.0f)));
    // An opponent without trajectory is skipped.
    near.SetTrajectory(nullptr);
    EXPECT_FALSE(Block(ahead));
}

TEST_F(PathfinderTest, TheEarliestBlockingWinsAndZonesMustBeEarlierStill)
{
    // With radius 1 contact begins at a distance of 2. The positions below are binary fractions,
    // so the times come out exact and can be compared without a tolerance.
    pathfinder.Init(nullptr, 1.0, M_PI);
    // Zone exactly aside: ignored.
    pathfinder.AddCollisionZone(SPM::V3d(0.0f, 0.0f, 2.5f), 0.1);
    EXPECT_FALSE(Block(ahead));
    Zandor::HsmGhost& first = Opponent(SPM::V3d(2.25f, 0.0f, 0.0f));
    // 2.125 - 2 gives 0.125 against 0.25 for the first ghost. It is added later and still wins, so
    // the order of adding does not decide.
    Zandor::HsmGhost& second = Opponent(SPM::V3d(2.125f, 0.0f, 0.0f));
    pathfinder.AddOpponent(&first);
    pathfinder.AddOpponent(&second);
    EXPECT_EQ(pathfinder.OpponentTimes(SPM::V3d(0.0f, 0.0f, 0.0f), ahead, SPM::V3d(2.25f, 0.0f, 0.0f),
                                       SPM::V3d(0.0f, 0.0f, 0.0f))
                  .front(),
              0.25);
    // A zone reached at the same time does not replace the opponent.
    pathfinder.AddCollisionZone(SPM::V3d(100.125f, 0.0f, 0.0f), 100.0);
    auto blocking = Block(ahead);
    ASSERT_TRUE(blocking);
    EXPECT_EQ(blocking->blockTime, 0.125);
    EXPECT_EQ(blocking->collidedGhost, &second);
    EXPECT_TRUE(Near(blocking->position, SPM::V3d(0.125f, 0.0f, 0.0f)));
    // Beyond the loop's 100 ms span: nothing.
    pathfinder.RemoveOpponent(&first);
    pathfinder.RemoveOpponent(&second);
    pathfinder.ResetCollisionZones();
    pathfinder.AddCollisionZone(SPM::V3d(2.75f, 0.0f, 0.0f), 0.25);
    const SPM::V3d slow(0.015625f, 0.0f, 0.0f);
    // The edge is 2.5 away, and at 0.015625 per millisecond it is reached after 160 ms, beyond the
    // span of 100.
    EXPECT_FALSE(Block(slow));
    // The same zone and velocity now fall within a span of 200 ms, so only the clock has changed
    // the answer.
    loop.Loop(1000.0, 1200.0);
    blocking = Block(slow);
    ASSERT_TRUE(blocking);
    EXPECT_EQ(blocking->blockTime, 160.0);
    EXPECT_EQ(blocking->collidedGhost, nullptr);
}

TEST_F(PathfinderTest, TheLuaTableChecksItsArguments)
{
    pathfinder.CreateLuaObject(state);
    state->GetGlobals().SetObject("pf", pathfinder.GetLuaObject());
    // A plain agent, not a ghost: it is accepted as master but refused as an opponent.
    HSM::AbstractHsmAgentInitializer missionInitializer{"Mission", &dispatcher};
    HSM::HsmAgent mission(missionInitializer);
    HSM::HsmAgentHolderLua missionHolder(&mission);
    state->GetGlobals().SetObject("mission", missionHolder.GetLuaObject(state));
    Zandor::HsmGhost& ghost = Opponent(SPM::V3d(60.0f, 0.0f, 0.0f));
    Zandor::HsmGhostHolderLua ghostHolder(&ghost, nullptr);
    // The link from the ghost back to its holder lets the pathfinder hand the script the same
    // object that the script knows as ghost.
    ghost.SetHsmHolder(&ghostHolder);
    state->GetGlobals().SetObject("ghost", ghostHolder.GetLuaObject(state));

    EXPECT_NE(Run("pf:AddOpponentGhost(mission)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("pf:InitPathfinder('Master', 50, 1)").find("bad argument"), std::string::npos);
    // Lua would turn '50' into a number by itself in arithmetic, but the binding insists on a real
    // number.
    EXPECT_NE(Run("pf:InitPathfinder(nil, '50', 1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("pf:AddCollisionZone(5, 1)").find("bad argument"), std::string::npos);
    EXPECT_EQ(Run("first = pf:GetMaster() pf:InitPathfinder(mission, 50, math.pi) pf:AddOpponentGhost(ghost)"
                  " master = pf:GetMaster() == mission"
                  " hit = pf:GetMinBlockingTime({0, 0, 0}, {1, 0, 0})"
                  " times = pf:CreateCollisionTrinome({0, 0, 0}, {1, 0, 0}, {300, 0, 0}, {0, 0, 0}, 0)"
                  " none = pf:GetMasterZoneCollisionList({0, 0, 0}, {1, 0, 0}, {0, 0, 100}, 10)"),
              "");
    EXPECT_TRUE(state->GetGlobal("first").IsNil());
    EXPECT_TRUE(state->GetGlobal("master").GetBoolean());
    EXPECT_EQ(Number("hit.blockTime"), 0.0);
    EXPECT_TRUE(Eval("hit.collidedGhost == ghost").GetBoolean());
    EXPECT_EQ(Number("#times"), 2.0);
    // At speed 1 towards a ghost 300 away, with contact at 100, the distance is first reached
    // after 200 and reached again on the far side after 400.
    EXPECT_EQ(Number("times[1]"), 200.0);
    EXPECT_EQ(Number("times[2]"), 400.0);
    // The zone lies 100 aside with a radius of 10, so the path misses it. The result is an empty
    // table, since the length of a nil would raise an error.
    EXPECT_EQ(Number("#none"), 0.0);
    // The holder is a local while the ghost and the pathfinder belong to the fixture, so both
    // links are undone before the holder goes.
    pathfinder.RemoveOpponent(&ghost);
    ghost.SetHsmHolder(nullptr);
}

} // namespace
