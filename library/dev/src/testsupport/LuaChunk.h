#pragma once

#include <string>

#include <lua.hpp>

#include "platform/luaplus/LuaState.h"

namespace TST {

// Runs a chunk of Lua, protected: its error text, empty when it ran. The
// stack is left as found.
inline std::string LuaChunkError(LuaPlus::LuaState* state, const std::string& code)
{
    lua_State* const L = state->GetCState();
    const int top = lua_gettop(L);
    std::string error;
    if (luaL_loadbuffer(L, code.data(), code.size(), "test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
        error = lua_tostring(L, -1);
    lua_settop(L, top);
    return error;
}

} // namespace TST
