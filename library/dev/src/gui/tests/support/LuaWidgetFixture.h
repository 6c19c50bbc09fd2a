#pragma once

#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Widget.h"
#include "platform/luaplus/LuaState.h"

namespace GUITEST {

// A Lua state with the standard library, widgets published as globals and
// chunks run with their error text kept.
class LuaWidgetFixture : public testing::Test
{
protected:
    LuaWidgetFixture() : state(LuaPlus::LuaState::Create(true)) {}
    ~LuaWidgetFixture() override { LuaPlus::LuaState::Destroy(state); }

    void Expose(const char* name, GUI::Widget& widget)
    {
        LuaPlus::LuaObject globals = state->GetGlobals();
        globals.SetObject(name, widget.GetLuaObject(state));
    }

    // The error text of the chunk, empty when it ran.
    std::string Fail(const std::string& code)
    {
        lua_State* const L = state->GetCState();
        const int top = lua_gettop(L);
        std::string message;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error)";
        lua_settop(L, top);
        return message;
    }

    void Run(const std::string& code) { EXPECT_EQ(Fail(code), "") << code; }

    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobal(name); }

    LuaPlus::LuaState* state;
};

} // namespace GUITEST
