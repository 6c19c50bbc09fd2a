/*
 * Turns C++ exceptions into Lua errors in two steps and implements the argument checks that throw
 * them. CatchCurrentException leaves the message, and for argument errors the number below it, on
 * the Lua stack and returns a negative status. After the catch block has ended, RaiseFailure reads
 * them back and raises the error. The Check functions throw, so they must run under a try block
 * such as Guarded's.
 */
#include "platform/luaplus/LuaDispatch.h"

#include <exception>
#include <string>

#include "platform/luaplus/LuaException.h"

namespace LuaPlus {

namespace Detail {

int CatchCurrentException(lua_State* L)
{
    try {
        // Rethrows the exception being handled, so this works only while a catch block is active;
        // otherwise the program terminates. Lua copies the text, which therefore outlives the
        // exception.
        throw;
    } catch (const LuaArgumentError& e) {
        lua_pushinteger(L, e.GetArgument());
        lua_pushstring(L, e.what());
        return e.IsOnStack() ? kStackArgumentFailed : kArgumentFailed;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
        return kFailed;
    } catch (...) {
        lua_pushliteral(L, "unknown native exception");
        return kFailed;
    }
}

int RaiseFailure(lua_State* L, int status)
{
    if (status == kArgumentFailed) {
        // luaL_argerror leaves self out of the count in colon calls: argument 2 is reported as #1.
        // The stack-numbered status below keeps it as #2.
        const int arg = static_cast<int>(lua_tointeger(L, -2));
        return luaL_argerror(L, arg, lua_tostring(L, -1));
    }
    if (status == kStackArgumentFailed) {
        const int arg = static_cast<int>(lua_tointeger(L, -2));
        return RaiseStackArgumentError(L, arg, lua_tostring(L, -1));
    }
    return lua_error(L);
}

int RaiseStackArgumentError(lua_State* L, int arg, const char* message)
{
    lua_Debug ar;
    const char* name = nullptr;
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "n", &ar))
        name = ar.name;
    luaL_where(L, 1);
    lua_pushfstring(L, "bad argument #%d to '%s' (%s)", arg, name ? name : "?", message);
    lua_concat(L, 2);
    return lua_error(L);
}

} // namespace Detail

namespace {

[[noreturn]] void ThrowTypeError(lua_State* L, int arg, const char* expected)
{
    throw LuaArgumentError(arg, std::string(expected) + " expected, got " + luaL_typename(L, arg));
}

} // namespace

const char* CheckString(lua_State* L, int arg, std::size_t* length)
{
    // Numbers are accepted too, and Lua converts such an argument to a string in place on the
    // stack.
    const char* text = lua_tolstring(L, arg, length);
    if (!text)
        ThrowTypeError(L, arg, "string");
    return text;
}

lua_Number CheckNumber(lua_State* L, int arg)
{
    const lua_Number value = lua_tonumber(L, arg);
    // lua_tonumber gives 0 both for a real zero and for a failed conversion, so only a 0 needs the
    // second test: "0" passes, "abc" is refused.
    if (value == 0 && !lua_isnumber(L, arg))
        ThrowTypeError(L, arg, "number");
    return value;
}

namespace Detail {
void ThrowOutOfRange(int arg)
{
    throw LuaArgumentError(arg, "number out of range");
}
} // namespace Detail

lua_Integer CheckInteger(lua_State* L, int arg)
{
    return CheckIntegral<lua_Integer>(L, arg);
}

void CheckAny(lua_State* L, int arg)
{
    // An explicit nil passes; only an absent argument is refused.
    if (lua_type(L, arg) == LUA_TNONE)
        throw LuaArgumentError(arg, "value expected");
}

const char* OptString(lua_State* L, int arg, const char* defaultValue)
{
    if (lua_isnoneornil(L, arg))
        return defaultValue;
    return CheckString(L, arg);
}

lua_Number OptNumber(lua_State* L, int arg, lua_Number defaultValue)
{
    if (lua_isnoneornil(L, arg))
        return defaultValue;
    return CheckNumber(L, arg);
}

int CheckInt(lua_State* L, int arg)
{
    return CheckIntegral<int>(L, arg);
}

} // namespace LuaPlus
