#include "platform/luaplus/LuaStop.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaState.h"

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

// The coroutine is made, and running, before the request: it carries no
// hook of its own from the request.
TEST_F(LuaStopTest, ACoroutineMadeBeforeTheRequestIsStoppedToo)
{
    for (const char* chunk :
         {"local co = coroutine.create(function() MarkLooping() while true do end end)\n"
          "local ok, message = coroutine.resume(co)\n"
          "error(message, 0)",
          "local f = coroutine.wrap(function() MarkLooping() while true do end end)\n"
          "f()",
          // Nested, and the outer one swallowing the inner one's error.
          "local outer = coroutine.wrap(function()\n"
          "  local inner = coroutine.create(function() MarkLooping() while true do end end)\n"
          "  while true do coroutine.resume(inner) end\n"
          "end)\n"
          "outer()"}) {
        looping = false;
        auto script = RunAway(state, chunk);
        EXPECT_NE(StopWhenLooping(script).find("script stopped: the program is closing"), std::string::npos)
            << chunk;
        LuaPlus::ClearScriptStop();
    }
    // Coroutines still work as the library's own once the stop is cleared.
    lua_State* L = state->GetCState();
    ASSERT_EQ(luaL_dostring(L, "local f = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)\n"
                               "local co = coroutine.create(function() error('boom') end)\n"
                               "local ok, message = coroutine.resume(co)\n"
                               "assert(not ok and message:find('boom'))\n"
                               "assert(select(2, pcall(coroutine.resume, 42)):find('coroutine expected'))\n"
                               "done = f(1) + f(5)"),
              0)
        << lua_tostring(L, -1);
    lua_getglobal(L, "done");
    EXPECT_EQ(lua_tonumber(L, -1), 12.0);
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

TEST_F(LuaStopTest, ClearingTheHookInTheLoopCannotOutliveIt)
{
    auto script = RunAway(state, "MarkLooping() while true do pcall(debug.sethook) end");
    EXPECT_NE(StopWhenLooping(script).find("script stopped"), std::string::npos);
}

namespace {

// A native call that blocks until released, as io.read on a silent input.
std::promise<void>* blockEntered = nullptr;
std::shared_future<void>* blockRelease = nullptr;

int Block(lua_State*)
{
    blockEntered->set_value();
    blockRelease->wait();
    return 0;
}

} // namespace

// What a stop deadline logs: where each state's script is while it is stuck,
// named from another thread.
TEST_F(LuaStopTest, RunningScriptsAreNamedFromAnotherThread)
{
    lua_register(state->GetCState(), "Block", &Block);
    EXPECT_EQ(LuaPlus::DescribeRunningScripts(), "");
    const struct
    {
        const char* chunk;
        const char* place;
    } rows[] = {
        {"local x = 1\nBlock()", "[string \"local x = 1...\"]:2 in 'Block'"},
        // In a Lua function called by the chunk.
        {"local function wait()\n\n  Block()\nend\nwait()", "[string \"local function wait()...\"]:3 in 'Block'"},
        // Inside a coroutine: its own stack, not the resume of its creator.
        {"coroutine.wrap(function()\n  Block()\nend)()", "[string \"coroutine.wrap(function()...\"]:2 in 'Block'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chunk);
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        blockEntered = &entered;
        blockRelease = &released;
        auto script = RunAway(state, row.chunk);
        entered.get_future().wait();
        EXPECT_EQ(LuaPlus::DescribeRunningScripts(), row.place);
        release.set_value();
        EXPECT_EQ(script.get(), "");
        EXPECT_EQ(LuaPlus::DescribeRunningScripts(), "");
    }
}
