#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaState.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace RacqelTest {

// A Lua state for the tennis tests, with helpers to run code and read globals.
class LuaFixture : public testing::Test
{
protected:
    LuaFixture() = default;
    // A state made elsewhere (the global one), left to its maker.
    explicit LuaFixture(LuaPlus::LuaState* state) : lua(state), owned(false) {}
    ~LuaFixture() override
    {
        if (owned)
            LuaPlus::LuaState::Destroy(lua);
    }

    void Run(const std::string& code) { ASSERT_EQ(lua->DoString(code.c_str()), 0) << code; }
    // The error message, empty when the code ran.
    std::string Error(const std::string& code)
    {
        lua_State* const L = lua->GetCState();
        const int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), "test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1);
        lua_settop(L, top);
        return error;
    }
    LuaPlus::LuaObject Global(const char* name) { return lua->GetGlobal(name); }
    LuaPlus::LuaObject NewGlobalTable(const char* name)
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        lua->GetGlobals().SetObject(name, table);
        return table;
    }
    double Number(const std::string& expression)
    {
        Run("result = " + expression);
        return Global("result").GetNumber();
    }
    bool Boolean(const std::string& expression)
    {
        Run("result = " + expression);
        return Global("result").GetBoolean();
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    bool owned = true;
    TST::LogCapture log;
};

} // namespace RacqelTest
