// The debug library cannot reach past the binding kit: native functions'
// upvalues and frames, the registry and userdata metatables are refused
// with a Lua error, while Lua functions keep their usual debug access.
#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaState.h"

namespace {

using LuaPlus::LuaState;

class LuaDebugGuardTest : public ::testing::Test
{
protected:
    void SetUp() override { state = LuaState::Create(true); }
    void TearDown() override { LuaState::Destroy(state); }

    // The chunk's error text, "" when it ran through.
    std::string Run(const std::string& chunk)
    {
        lua_State* L = state->GetCState();
        std::string result;
        if (luaL_loadstring(L, chunk.c_str()) || lua_pcall(L, 0, 0, 0))
            result = lua_tostring(L, -1);
        lua_settop(L, 0);
        return result;
    }

    LuaState* state = nullptr;
};

TEST_F(LuaDebugGuardTest, RefusesWhatWouldReachPastTheKit)
{
    const struct
    {
        const char* chunk;
        const char* error;
    } cases[] = {
        {"debug.setupvalue(io.write, 1, 42)", "bad argument #1 to 'setupvalue' (Lua function expected, got native function)"},
        {"debug.getupvalue(io.write, 1)", "bad argument #1 to 'getupvalue' (Lua function expected, got native function)"},
        {"debug.getregistry()", "the registry is not open to scripts"},
        {"debug.setmetatable(io.stdout, {})", "bad argument #1 to 'setmetatable' (a userdata keeps the engine's metatable)"},
        // Level 2 is pcall's frame: a native one.
        {"error(select(2, pcall(function() debug.setlocal(2, 1, 0) end)))",
         "(Lua function expected, got native function)"},
        {"debug.setlocal(99, 1, 0)", "bad argument #1 to 'setlocal' (level out of range)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_NE(Run(c.chunk).find(c.error), std::string::npos) << Run(c.chunk);
    }
    // The file handle still works with its own metatable.
    EXPECT_EQ(Run("assert(io.type(io.stdout) == 'file')"), "");
}

TEST_F(LuaDebugGuardTest, LuaFunctionsKeepTheirDebugAccess)
{
    EXPECT_EQ(Run(R"(
        local hidden = 1
        local function f() return hidden end
        assert(debug.getupvalue(f, 1) == "hidden")
        assert(debug.setupvalue(f, 1, 7) == "hidden" and f() == 7)
        local here = 1
        assert(debug.setlocal(1, 1, 5) ~= nil)
        local t = {}
        debug.setmetatable(t, {__index = function() return 3 end})
        assert(t.anything == 3)
        local calls = 0
        debug.sethook(function() calls = calls + 1 end, "", 1)
        for i = 1, 10 do end
        debug.sethook()
        assert(calls > 0)
        assert(debug.traceback("x"):find("stack traceback"))
    )"),
              "");
}

} // namespace
