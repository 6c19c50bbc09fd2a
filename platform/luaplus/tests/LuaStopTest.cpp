#include "luaplus/LuaStop.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "luaplus/LuaState.h"

namespace {

using LuaPlus::LuaState;

std::atomic<bool> looping{false};

int MarkLooping(lua_State*)
{
    looping = true;
    return 0;
}

// Runs `chunk` on another thread; its error text, "" when it returned.
std::future<std::string> RunAway(LuaState* state, const char* chunk)
{
    return std::async(std::launch::async, [state, chunk] {
        lua_State* L = state->GetCState();
        std::string result;
        if (luaL_loadstring(L, chunk) || lua_pcall(L, 0, 0, 0))
            result = lua_tostring(L, -1);
        lua_settop(L, 0);
        return result;
    });
}

class LuaStopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        looping = false;
        state = LuaState::Create(true);
        lua_register(state->GetCState(), "MarkLooping", &MarkLooping);
    }
    void TearDown() override
    {
        LuaPlus::ClearScriptStop();
        LuaState::Destroy(state);
    }

    // Waits for the script to be in its loop, asks for the stop and answers
    // the script's error.
    std::string StopWhenLooping(std::future<std::string>& script)
    {
        while (!looping)
            std::this_thread::yield();
        LuaPlus::RequestScriptStop();
        // A generous ceiling: a hang fails here instead of holding the run.
        EXPECT_EQ(script.wait_for(std::chrono::minutes(2)), std::future_status::ready);
        return script.get();
    }

    LuaState* state = nullptr;
};

TEST_F(LuaStopTest, AStopRequestEndsAScriptThatNeverReturns)
{
    auto script = RunAway(state, "MarkLooping() while true do end");
    EXPECT_NE(StopWhenLooping(script).find("script stopped: the program is closing"), std::string::npos);
    EXPECT_TRUE(LuaPlus::IsScriptStopRequested());
}

TEST_F(LuaStopTest, APcallInTheLoopCannotSwallowIt)
{
    auto script = RunAway(state, "MarkLooping() while true do pcall(function() while true do end end) end");
    EXPECT_NE(StopWhenLooping(script).find("script stopped"), std::string::npos);
}

TEST_F(LuaStopTest, ClearedScriptsRunNormallyAgain)
{
    auto script = RunAway(state, "MarkLooping() while true do end");
    StopWhenLooping(script);
    LuaPlus::ClearScriptStop();
    lua_State* L = state->GetCState();
    ASSERT_EQ(luaL_dostring(L, "local n = 0 for i = 1, 100000 do n = n + i end done = n"), 0) << lua_tostring(L, -1);
    lua_getglobal(L, "done");
    EXPECT_EQ(lua_tonumber(L, -1), 5000050000.0);
    // States made while a stop stands are stopped too.
    LuaPlus::RequestScriptStop();
    LuaState* later = LuaState::Create(true);
    EXPECT_NE(luaL_dostring(later->GetCState(), "while true do end"), 0);
    LuaState::Destroy(later);
}

} // namespace
