// The training state: rails, the speed model and the placement of runners.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "strida/src/client/TrainingState.h"
#include "strida/src/common/RaceTrack.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Builds a TrainingState over a level engine with fake computations and rendering, and binds its
// methods to the Lua table T, so checks written in Lua also cover argument checking and
// conversion. The global avatar starts from rest at time 0 and gains 2 per second up to a speed of
// 10.
class StridaTrainingStateTest : public testing::Test
{
protected:
    StridaTrainingStateTest()
    {
        // information carries the Lua state into the level engine, so it is filled in before the
        // engine is made.
        information.state = lua;
        levelEngine = std::make_unique<LSD::LevelEngine>(information, &computations, &render, nullptr);
        training = std::make_unique<Strida::TrainingState>(*levelEngine, render, information.parameters);
        training->SetRaceTrack(&track);
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        training->RegisterLuaMethods(table);
        lua->GetGlobals().SetObject("T", table);
        Run("avatar = { targetSpeed = 10, currentAcceleration = 2, accelerationStateStartTime = 0,"
            " speedAtAccelerationStateStartTime = 0, distanceAtAccelerationStateStartTime = 0, speed = 0 }");
    }
    ~StridaTrainingStateTest() override
    {
        // Tear down in reverse: the training state was built on the level engine, and both were
        // given the Lua state.
        training.reset();
        levelEngine.reset();
        LuaPlus::LuaState::Destroy(lua);
    }

    void Run(const std::string& code) { ASSERT_EQ(lua->DoString(code.c_str()), 0) << code; }
    // Evaluates a Lua expression through the global result. ComputeAvatarDistance also changes its
    // table, so such a call moves the model on and the order of the expectations matters.
    double Number(const std::string& expression)
    {
        Run("result = " + expression);
        return lua->GetGlobal("result").GetNumber();
    }
    // Returns the message of a chunk that is meant to fail, or empty text if it ran. The pop
    // leaves the Lua stack as it was.
    std::string Error(const std::string& code)
    {
        lua_State* const L = lua->GetCState();
        std::string error;
        if (luaL_dostring(L, code.c_str()) != 0) {
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        return error;
    }

    TST::LogCapture log;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    std::unique_ptr<LSD::LevelEngine> levelEngine;
    Strida::RaceTrack track;
    std::unique_ptr<Strida::TrainingState> training;
};

TEST_F(StridaTrainingStateTest, ARailPlacesByTheFractionOfItsLength)
{
    Run("T:CreateRail(1, {0, 0, 0}, {100, 0, 0})");
    EXPECT_EQ(Number("T:GetPathLength(1)"), 100);
    Run("m = T:GetPositionAtDistance(1, 25)");
    EXPECT_EQ(Number("m.pos[1]"), 25);
    EXPECT_EQ(Number("m.pos[2] + m.pos[3]"), 0);
    EXPECT_EQ(Number("m.at[1]"), 1);
    EXPECT_EQ(Number("m.right[3]"), -1);
    EXPECT_EQ(Number("m.right[1]"), 0);

    // 150 on a rail of 100 is the fraction 1.5: an error is logged and the point at 0.99 is used,
    // so x is 99 up to float rounding. Exactly 100 is the fraction 1, which is still on the rail
    // and gives its end point.
    Run("m = T:GetPositionAtDistance(1, 150)");
    EXPECT_NEAR(Number("m.pos[1]"), 99, 1e-4);
    EXPECT_EQ(log.Count("percentage is outside the path (1.500000)", "ERROR", "Quarrow.Strida"), 1);
    Run("m = T:GetPositionAtDistance(1, 100)");
    EXPECT_EQ(Number("m.pos[1]"), 100);

    // The first rail of an id stays.
    Run("T:CreateRail(1, {0, 0, 0}, {10, 0, 0})");
    EXPECT_EQ(Number("T:GetPathLength(1)"), 100);

    // A rail of length 0 places at its start; an unknown id has no answer.
    Run("T:CreateRail(2, {5, 0, 5}, {5, 0, 5})");
    Run("m = T:GetPositionAtDistance(2, 3)");
    EXPECT_EQ(Number("m.pos[1]"), 5);
    Run("missing = T:GetPositionAtDistance(3, 1)");
    EXPECT_TRUE(lua->GetGlobal("missing").IsNil());
    EXPECT_EQ(log.Count("No rail with id 3", "ERROR"), 1);
    Run("T:DeleteRails()");
    Run("missing = T:GetPathLength(1)");
    EXPECT_TRUE(lua->GetGlobal("missing").IsNil());
    EXPECT_NE(Error("T:CreateRail('a', {0, 0, 0}, {1, 0, 0})").find("bad argument"), std::string::npos);
    // Ids a rail cannot have never wrap onto one that exists.
    Run("T:CreateRail(1, {0, 0, 0}, {1, 0, 0})");
    // 4294967297 is 2^32 + 1, which cut to 32 bits would be 1, the rail just made. Such numbers
    // raise a Lua error, whereas a possible but unknown id only logs one and gives nil.
    for (const char* chunk : {"T:GetPathLength(0/0)", "T:GetPathLength(1/0)", "T:GetPathLength(-1)",
                              "T:GetPathLength(4294967297)", "T:CreateRail(-1/0, {0, 0, 0}, {1, 0, 0})"})
        EXPECT_NE(Error(chunk).find("number out of range"), std::string::npos) << chunk;
}

TEST_F(StridaTrainingStateTest, ARailOfManySegmentsNeverWalksPastItsLastPoint)
{
    Strida::PathRail rail;
    // The segments are 1 and 3 long, so the middle point lies at 1/4 = 0.25. The fraction 0.5 is 2
    // along: 1 uses up the first segment and 1 is left on the second, giving (1, 0, 1).
    rail.AddPoint(SPM::V3d(0, 0, 0));
    rail.AddPoint(SPM::V3d(1, 0, 0));
    rail.AddPoint(SPM::V3d(1, 0, 3));
    EXPECT_EQ(rail.GetLength(), 4);
    EXPECT_EQ(rail.GetPoints()[1].cumulativeFraction, 0.25f);
    // Three points make segments 0 and 1. A fraction of 1, or one a rounding step above it, stays
    // on segment 1, since a segment 2 would need a fourth point.
    EXPECT_EQ(rail.FindSegment(1.0f), 1u);
    EXPECT_EQ(rail.FindSegment(1.0000001f), 1u);
    EXPECT_EQ(rail.GetPositionAtPercentage(0.5f).pos, SPM::V3d(1, 0, 1));
    EXPECT_EQ(rail.GetPositionAtPercentage(1.0f).pos, SPM::V3d(1, 0, 3));
    EXPECT_EQ(rail.GetPositionAtPercentage(-0.2f).pos, SPM::V3d(0, 0, 0));
}

TEST_F(StridaTrainingStateTest, TheSpeedModelAcceleratesThenCruises)
{
    // From rest the distance is half the acceleration times the time squared: 0.5 * 2 * 9 = 9, at
    // speed 6. The target of 10 is reached at time 5 after 25, so time 7 gives 25 + 2 * 10 = 45.
    EXPECT_EQ(Number("T:ComputeAvatarDistance(avatar, 3)"), 9);
    EXPECT_EQ(Number("avatar.speed"), 6);
    EXPECT_EQ(Number("T:ComputeAvatarDistance(avatar, 7)"), 45);
    EXPECT_EQ(log.Count("clamping avatar speed", "INFO", "Quarrow.Strida"), 1);
    // Reaching the target starts a new phase: the table now counts from time 5 and distance 25
    // without acceleration. That is why time 1, used next, lies before the phase start.
    EXPECT_EQ(Number("avatar.speed"), 10);
    EXPECT_EQ(Number("avatar.currentAcceleration"), 0);
    EXPECT_EQ(Number("avatar.accelerationStateStartTime"), 5);
    EXPECT_EQ(Number("avatar.distanceAtAccelerationStateStartTime"), 25);

    // Before the phase start: 0 and the table as it was.
    EXPECT_EQ(Number("T:ComputeAvatarDistance(avatar, 1)"), 0);
    EXPECT_EQ(log.Count("ComputeAvatarDistance: dt is negative, check where accelerationStateStartTime has been set",
                        "ERROR"),
              1);
    EXPECT_EQ(Number("avatar.accelerationStateStartTime"), 5);

    // The reverse question: when is a distance reached? In the braking case 10t - t * t = 16 holds
    // at 2 and at 8, but the speed is down to 4 by time 3, so 2 is the answer.
    const struct
    {
        const char* call;
        double time;
    } cases[] = {
        {"T:GetTimeAtDistance(9, 10, 2, 0, 0, 0)", 3},
        {"T:GetTimeAtDistance(45, 10, 2, 0, 0, 0)", 7},
        {"T:GetTimeAtDistance(16, 4, -2, 10, 0, 0)", 2},
        // No acceleration toward another speed: the current phase for ever.
        {"T:GetTimeAtDistance(30, 10, 0, 5, 1, 0)", 7},
        // Not moving at all: the start time.
        {"T:GetTimeAtDistance(30, 10, 0, 0, 4, 0)", 4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Number(c.call), c.time, 1e-9) << c.call;
    EXPECT_TRUE(std::isinf(Strida::AvatarHelper::TimeToReachTargetSpeed(0, 10, 5)));
    // 12.5 is a quarter of the way from 10 to 20, as 1 is a quarter of 4.
    EXPECT_EQ(Number("T:ReconciliateAvatarPosition(10, 20, 4, 1)"), 12.5);
}

TEST_F(StridaTrainingStateTest, ATargetBelowTheSpeedWithPositiveAccelerationCruisesAtTheTarget)
{
    // The runner counts as moving at the target speed from the phase start: 10 + 4 * (4 - 2) = 18,
    // where the old speed of 6 would give 22. The phase itself is not restarted.
    Run("slow = { targetSpeed = 4, currentAcceleration = 1, accelerationStateStartTime = 2,"
        " speedAtAccelerationStateStartTime = 6, distanceAtAccelerationStateStartTime = 10, speed = 6 }");
    EXPECT_EQ(Number("T:ComputeAvatarDistance(slow, 4)"), 18);
    EXPECT_EQ(log.Count("Target speed (4.000000) is under current speed (6.000000) and will never be reached due to "
                        "positive acceleration (1.000000).\nPlease change it.",
                        "ERROR"),
              1);
    EXPECT_EQ(Number("slow.speed"), 4);
    EXPECT_EQ(Number("slow.accelerationStateStartTime"), 2);
}

TEST_F(StridaTrainingStateTest, RunnersArePlacedOnRailsAndOnTheTrack)
{
    LSDTest::ElementWorld world;
    std::unique_ptr<LSDTest::TestElement> runner(world.Make("runner"));
    LSD::LuaPushElement(lua->GetCState(), runner.get());
    lua_setglobal(lua->GetCState(), "runner");

    // The rail lies at height 5 but the runner ends up at height 0: the rail's height is not
    // carried over.
    Run("T:CreateRail(1, {0, 5, 0}, {100, 5, 0})");
    Run("T:SetAvatarPositionOnPath(runner, 1, 25)");
    EXPECT_EQ(runner->GetTransform().GetLocalMatrix().pos, SPM::V3d(25, 0, 0));

    // The track runs from x = -200 to 200. A distance of -10 stays at the start instead of
    // counting back from the finish, and lane offsets grow toward +z.
    track.ConstructLinear(400);
    Run("T:MoveAvatarOnTrack(runner, 10, -10)");
    EXPECT_EQ(runner->GetTransform().GetLocalMatrix().pos, SPM::V3d(-200, 0, 10));
    Run("T:MoveAvatarOnTrack(runner, 0, 50)");
    EXPECT_EQ(runner->GetTransform().GetLocalMatrix().pos, SPM::V3d(-150, 0, 0));
    EXPECT_NE(Error("T:MoveAvatarOnTrack({}, 0, 50)").find("bad argument"), std::string::npos);
}

TEST_F(StridaTrainingStateTest, CommandsExistOnlyOnceLoaded)
{
    Run("commands = T:GetCommands()");
    EXPECT_TRUE(lua->GetGlobal("commands").IsNil());
    // Before the category exists the frame's update is skipped.
    training->Compute();
    EXPECT_EQ(training->GetCategory(), nullptr);
}

} // namespace
