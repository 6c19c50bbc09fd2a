// The ball game's agents and the match: periodic ticks on the graphic loop's
// start date, the ghost's place and Lua queries, and the match's table.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/tests/support/AnimFixture.h"
#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/Match.h"
#include "library/dev/src/sys/TimeModifier.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ManualClock.h"

namespace {

// A time modifier driven by hand: the loop times are the graphic ones, and they move only when a
// test starts a frame.
class LoopClock : public SYS::AbstractTimeModifier
{
public:
    LoopClock() : clock(new TST::ManualClock(0.0)) { SetTimeSource(clock); }
    double GetPreviousLoopTime() const override { return GetGraphicPrevious(); }
    double GetCurrentLoopTime() const override { return GetGraphicCurrent(); }
    // A frame that starts at `date`.
    void StartFrameAt(double date)
    {
        clock->Set(date);
        // Two updates at one clock reading, so that the previous loop time comes to be the new
        // date as well as the current one.
        UpdateGraphic();
        UpdateGraphic();
    }

    TST::ManualClock* clock;
};

// The delta counts from the last tick, not from the last frame. With period 50 the first frame at
// 20 has delta 0 and ticks; 40 and 60 give 20 and 40, which are too short; 80 gives 60, which
// exceeds 50.
TEST(BallAgentsTest, APeriodicAgentTicksOnceItsPeriodIsExceeded)
{
    struct Case
    {
        float period;
        std::vector<double> dates;
        std::vector<bool> ticks;
        std::vector<double> deltas;
    };
    const Case cases[] = {
        // Period 50 at 20, 40, 60, 80: ticks at 20 and 80.
        {50, {20, 40, 60, 80}, {true, false, false, true}, {0, 20, 40, 60}},
        // Period 0: every frame.
        {0, {10, 20, 30}, {true, true, true}, {0, 10, 10}},
        // A period equal to the delta does not tick; delta 0 ticks.
        {10, {10, 10, 20}, {true, true, false}, {0, 0, 10}},
    };
    HSM::Dispatcher dispatcher;
    for (const Case& c : cases) {
        // Clock and master are new for each case, so no tick date carries over from the case
        // before. The clock is declared first because the master keeps using it and must be
        // destroyed before it.
        LoopClock clock;
        HSM::AbstractHsmAgentInitializer initializer("Master", &dispatcher);
        Zandor::HsmMaster master(initializer, &clock);
        master.SetTickPeriod(c.period);
        for (std::size_t i = 0; i < c.dates.size(); ++i) {
            SCOPED_TRACE(c.dates[i]);
            clock.StartFrameAt(c.dates[i]);
            // Both calls make up one frame, in this order; the expectations read the state they
            // leave behind.
            master.BeforeDispatchTick();
            master.Tick();
            EXPECT_EQ(master.HasTickedThisFrame(), c.ticks[i]);
            EXPECT_EQ(master.GetCurrentDeltaTickTime(), c.deltas[i]);
        }
    }
}

// Members are built in the order they are declared: the initializer needs the dispatcher and the
// attributes, and the ghost needs the initializer. The destructor body runs before members are
// destroyed, so the Lua state closes while the ghost still exists.
class GhostTest : public testing::Test
{
protected:
    ~GhostTest() override { LuaPlus::LuaState::Destroy(lua); }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    HSM::Dispatcher dispatcher;
    std::map<std::string, float> attributes;
    AnimTesting::RecordingInitializer initializer{"Ghost", &dispatcher, attributes};
    Zandor::HsmGhost ghost{initializer};
};

TEST_F(GhostTest, WithoutTrajectoryOrElementAGhostStandsStillAtTheOrigin)
{
    const SPM::V3d pos = ghost.GetPosInTime(100);
    const SPM::V3d speed = ghost.GetSpeedInTime(100);
    EXPECT_EQ(pos.x, 0.0f);
    EXPECT_EQ(pos.y, 0.0f);
    EXPECT_EQ(pos.z, 0.0f);
    EXPECT_EQ(speed.x, 0.0f);
    EXPECT_TRUE(ghost.IsAuraAllowed());
}

// Covers three ways of having no answer: no holder, a holder whose table has been given no script
// function by the test, and a script function that raises an error. Only the last is checked for a
// logged stack trace.
TEST_F(GhostTest, HasBallIsFalseWhenTheScriptCannotAnswer)
{
    EXPECT_FALSE(ghost.HasBall());
    HSM::HsmAgentHolderLua holder(&ghost);
    ghost.SetHsmHolder(&holder);
    LuaPlus::LuaObject table = holder.GetLuaObject(lua);
    EXPECT_FALSE(ghost.HasBall());
    lua->GetGlobals().SetObject("ghost", table);
    ASSERT_EQ(lua->DoString("function ghost:HasBall() return true end"
                            " function ghost:HasRedCard() error('no card') end"), 0);
    EXPECT_TRUE(ghost.HasBall());
    // Capturing starts here, so the trace found below comes from HasRedCard and not from the
    // earlier calls.
    TST::LogCapture log;
    EXPECT_FALSE(ghost.HasRedCard());
    EXPECT_TRUE(log.Contains("Exception stack trace:")) << log.Dump();
    // The holder is local to the test and dies before the fixture's ghost, so the ghost must let
    // go of it first.
    ghost.SetHsmHolder(nullptr);
}

TEST_F(GhostTest, TheMatchKeepsTwoTeamsAndItsTable)
{
    Zandor::Match match;
    HSM::HsmAgentHolderLua holder(&ghost);
    ghost.SetHsmHolder(&holder);
    TST::LogCapture log;
    // A refused team number leaves the player list empty too, not just the teams.
    match.AddPlayer(&ghost, 3);
    EXPECT_TRUE(log.Contains("AddPlayer: team 3 is neither 1 nor 2", "ERROR"));
    EXPECT_TRUE(match.GetPlayers().empty());
    match.AddPlayer(&ghost, 2);
    EXPECT_EQ(match.GetTeam(2).size(), 1u);
    // A second holder of the same ghost: removing it takes nobody out, which shows that players
    // are matched by holder and not by agent.
    HSM::HsmAgentHolderLua other(&ghost);
    match.RemovePlayer(&other);
    EXPECT_EQ(match.GetPlayers().size(), 1u);
    match.RemovePlayer(&holder);
    EXPECT_TRUE(match.GetPlayers().empty());
    EXPECT_TRUE(match.GetTeam(2).empty());

    lua->GetGlobals().SetObject("Match", match.CreateLuaObject(lua));
    // Only the address matters: it stands for a ball object and is compared, not read.
    int ball = 0;
    lua->GetGlobals().SetLightUserData("ballObject", &ball);
    // The second SetBall, with a number under __object, must leave the ball set by the first. The
    // two wrong arguments, 1 for a boolean and 5 for a camera, go through pcall so that their
    // errors land in err and errCamera and DoString still returns 0.
    ASSERT_EQ(lua->DoString("Match:SetCinematicMode(true) cinematic = Match:IsInCinematicMode()"
                            " Match:SetBall({_object = ballObject}) Match:SetBall({__object = 1})"
                            " Match:SetPhysicCamera(nil)"
                            " ok, err = pcall(Match.SetCinematicMode, Match, 1)"
                            " okCamera, errCamera = pcall(Match.SetPhysicCamera, Match, 5)"),
              0);
    EXPECT_TRUE(lua->GetGlobal("cinematic").GetBoolean());
    EXPECT_EQ(match.GetBall(), &ball);
    EXPECT_EQ(match.GetPhysicCamera(), nullptr);
    EXPECT_NE(lua->GetGlobal("err").ToString().find("bad argument"), std::string::npos);
    EXPECT_NE(lua->GetGlobal("errCamera").ToString().find("bad argument"), std::string::npos);
    ghost.SetHsmHolder(nullptr);
}

} // namespace
