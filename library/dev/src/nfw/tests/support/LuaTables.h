#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace NFWTEST {

// A Lua state of its own; tables are written as Lua expressions.
class LuaTables
{
public:
    LuaTables() : state(LuaPlus::LuaState::Create(true)) {}
    ~LuaTables() { LuaPlus::LuaState::Destroy(state); }
    LuaTables(const LuaTables&) = delete;
    LuaTables& operator=(const LuaTables&) = delete;

    // The value of a Lua expression.
    LuaPlus::LuaObject Eval(const std::string& expression)
    {
        const std::string chunk = "result = " + expression;
        EXPECT_EQ(state->DoString(chunk.c_str()), 0) << chunk;
        return state->GetGlobal("result");
    }
    LuaPlus::LuaObject NewTable()
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(state);
        return table;
    }
    // Sets the global `name` to the table, for expressions over it.
    void Publish(const char* name, const LuaPlus::LuaObject& value) { state->GetGlobals().SetObject(name, value); }

    LuaPlus::LuaState* state;
};

} // namespace NFWTEST
