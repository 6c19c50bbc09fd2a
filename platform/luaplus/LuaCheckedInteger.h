#pragma once

// Integers read from what scripts hand over (arguments, values inside a table
// argument, saved tables) go through these: a number the integer cannot
// hold (NaN, 1e300, -5 for an id) is refused, never wrapped or converted
// with undefined behaviour. Arguments themselves: CheckIntegral (LuaDispatch.h).

#include <string>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"

namespace LuaPlus {

// A value inside argument `arg` (a table argument's element) as a T,
// truncated toward zero; else the argument error "number out of range",
// raised by the call dispatcher once the native frames are gone.
template <class T>
T CheckedArgumentInteger(lua_Number value, int arg)
{
    if (!NumberFits<T>(value))
        throw LuaArgumentError(arg, "number out of range");
    return NumberTo<T>(value);
}

// The same where no argument is at hand: LuaPlus::LuaException
// "<what>: number out of range", which readers of saved tables report.
template <class T>
T CheckedInteger(lua_Number value, const char* what)
{
    if (!NumberFits<T>(value))
        throw LuaException(std::string(what) + ": number out of range");
    return NumberTo<T>(value);
}

// table[key] through CheckedInteger when it is a number, else the default.
template <class T>
T GetCheckedIntegerField(const LuaObject& table, const char* key, T defaultValue)
{
    if (!table.IsTable())
        return defaultValue;
    const LuaObject field = table.GetByName(key);
    return field.IsNumber() ? CheckedInteger<T>(field.GetNumber(), key) : defaultValue;
}

} // namespace LuaPlus
