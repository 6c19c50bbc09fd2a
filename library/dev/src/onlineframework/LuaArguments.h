#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace OnlineFramework {

// Numbers of the scripts by the kit's conversions: NaN gives 0, negative
// values wrap into the unsigned range. Throw the kit's argument error.
inline std::uint32_t CheckUnsigned(lua_State* L, int arg)
{
    return LuaPlus::NumberTo<std::uint32_t>(LuaPlus::CheckNumber(L, arg));
}

inline std::int32_t CheckSigned(lua_State* L, int arg)
{
    return LuaPlus::NumberTo<std::int32_t>(LuaPlus::CheckNumber(L, arg));
}

// A string argument with its embedded zeros; the kit's argument error otherwise.
inline std::string CheckText(lua_State* L, int arg)
{
    std::size_t length = 0;
    const char* const text = LuaPlus::CheckString(L, arg, &length);
    return std::string(text, length);
}

// Only a boolean: a number or a string is no flag.
inline bool CheckBoolean(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TBOOLEAN)
        throw LuaPlus::LuaArgumentError(arg, std::string("boolean expected, got ") + luaL_typename(L, arg));
    return lua_toboolean(L, arg) != 0;
}

// Any argument as it is (tables of the state-form methods); none gives nil.
inline LuaPlus::LuaObject ArgumentObject(lua_State* L, int arg)
{
    return LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, arg);
}

} // namespace OnlineFramework
