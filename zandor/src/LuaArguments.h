#pragma once

#include <cstdint>
#include <string>

#include <lua.hpp>

#include "platform/luaplus/LuaCheckedInteger.h"
#include "platform/luaplus/LuaException.h"

namespace Zandor {

// Both throw LuaPlus::LuaArgumentError "bad argument", which the call
// dispatcher raises as the Lua argument error once the C++ frames are gone
// (a Lua error raised here would jump over their destructors).

// A string argument proper: numbers are not taken for names.
inline std::string CheckLuaString(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(index, "bad argument");
    std::size_t length = 0;
    const char* const text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

// A number argument proper: numeric strings are refused.
inline double CheckLuaNumber(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(index, "bad argument");
    return lua_tonumber(L, index);
}

// An integer argument: the number truncated toward zero to 64 bits (a 32-bit
// parameter keeps the low 32 bits of it). NaN, infinities and numbers past
// 64 bits are refused ("number out of range"), never converted.
inline std::int64_t CheckLuaInteger(lua_State* L, int index)
{
    return LuaPlus::CheckedArgumentInteger<std::int64_t>(CheckLuaNumber(L, index), index);
}

inline bool CheckLuaBoolean(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TBOOLEAN)
        throw LuaPlus::LuaArgumentError(index, "bad argument");
    return lua_toboolean(L, index) != 0;
}

// A vector or matrix argument: a table.
inline void CheckLuaTable(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(index, "bad argument");
}

} // namespace Zandor
