/*
 * Builds the exception's text from a C string, a std::string or a Lua stack value, copying it so
 * it no longer depends on the source.
 */
#include "platform/luaplus/LuaException.h"

#include <lua.hpp>

namespace LuaPlus {

LuaException::LuaException(const char* message, LuaState* state) : message(message ? message : ""), state(state) {}

LuaException::LuaException(const std::string& message, LuaState* state) : message(message), state(state) {}

LuaException::LuaException(LuaState* state, lua_State* L, int index) : state(state)
{
    std::size_t length = 0;
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        // lua_tolstring turns a number's slot into a string in place: 42 becomes "42".
        const char* text = lua_tolstring(L, index, &length);
        message.assign(text, length);
    } else {
        message = std::string("(error object is a ") + luaL_typename(L, index) + " value)";
    }
}

} // namespace LuaPlus
