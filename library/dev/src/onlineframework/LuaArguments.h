#pragma once

#include <cstdint>

#include "luaplus/LuaDispatch.h"
#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"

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

// Any argument as it is (tables of the state-form methods); none gives nil.
inline LuaPlus::LuaObject ArgumentObject(lua_State* L, int arg)
{
    return LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, arg);
}

} // namespace OnlineFramework
