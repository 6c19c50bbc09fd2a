// The "TimeModifier" table over a manual clock.
#include <gtest/gtest.h>

#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/ManualClock.h"

namespace {

// Drives a GraphicLoopTimeModifier through its Lua table while a manual clock stands in for real
// time, so the expected values are exact numbers. SetUp connects the clock and registers the
// modifier with a new Lua state; the tests then move the clock, run Lua chunks and read numbers
// back through Eval. The table is given the address of the fixture's own modifier, and TearDown
// destroys the state while that member still exists.
class TimeModifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LUA::CreateGlobalState();
        clock = new TST::ManualClock(0.0);
        modifier.SetTimeSource(clock);
        GAF::RegisterTimeModifierLuaTable(state, &modifier);
    }
    void TearDown() override { LUA::DestroyGlobalState(); }

    double Eval(const char* expression)
    {
        // The value travels through the Lua global result, which the next call overwrites. A
        // failing chunk marks the test as failed without ending it.
        const std::string code = std::string("result = ") + expression;
        EXPECT_EQ(state->DoString(code.c_str()), 0) << expression;
        return state->GetGlobals()["result"].GetNumber();
    }

    LuaPlus::LuaState* state = nullptr;
    TST::ManualClock* clock = nullptr;
    GAF::GraphicLoopTimeModifier modifier;
};

TEST_F(TimeModifierTest, LinearSpeedChangeAndScaling)
{
    ASSERT_EQ(state->DoString("TimeModifier:SetNewSpeedCoef(2, 1000, 1000)"), 0);
    clock->Set(1500);
    EXPECT_DOUBLE_EQ(Eval("TimeModifier:GetClockTimeInMs()"), 2000);

    ASSERT_EQ(state->DoString("TimeModifier:SetNewSpeedCoefNow(0.5)"), 0);
    // At coefficient 0.5 a duration of 100 becomes 100 * 0.5 = 50.
    EXPECT_DOUBLE_EQ(Eval("TimeModifier:TransformDuration(100)"), 50);
    // No jump in the modified time when the speed changes.
    EXPECT_DOUBLE_EQ(Eval("TimeModifier:GetClockTimeInMs()"), 2000);
}

TEST_F(TimeModifierTest, PauseFreezesTheClock)
{
    clock->Set(100);
    ASSERT_EQ(state->DoString("TimeModifier:Pause()"), 0);
    const double frozen = Eval("TimeModifier:GetClockTimeInMs()");
    clock->Set(900);
    EXPECT_DOUBLE_EQ(Eval("TimeModifier:GetClockTimeInMs()"), frozen);
}

TEST_F(TimeModifierTest, LoopDatesFollowTheModifierKind)
{
    clock->Set(40);
    ASSERT_EQ(state->DoString("TimeModifier:UpdateLoopGraphic()\nTimeModifier:UpdateLoopPhysic(16)"), 0);
    EXPECT_DOUBLE_EQ(Eval("TimeModifier:GetEndLoopDate()"), Eval("TimeModifier:GetEndLoopDateGraphic()"));
    EXPECT_DOUBLE_EQ(Eval("TimeModifier:GetPhysicDt()"), 16);
    ASSERT_EQ(state->DoString("TimeModifier:SetLocalDelay(7)"), 0);
    EXPECT_DOUBLE_EQ(Eval("TimeModifier:GetLocalDelay()"), 7);
}

TEST_F(TimeModifierTest, NonNumericArgumentIsABadArgument)
{
    ASSERT_NE(state->DoString("TimeModifier:UpdateLoopPhysic('fast')"), 0);
    lua_State* L = state->GetCState();
    // The raw Lua API leaves the error message on top of the stack for the check below. The pcall
    // runs only if loading returned 0, and || reduces the status to 0 or 1.
    const int status = luaL_loadstring(L, "TimeModifier:UpdateLoopPhysic('fast')") || lua_pcall(L, 0, 0, 0);
    ASSERT_NE(status, 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad argument"), std::string::npos) << lua_tostring(L, -1);
    lua_pop(L, 1);
}

} // namespace
