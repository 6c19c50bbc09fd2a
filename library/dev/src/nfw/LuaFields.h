#pragma once

#include <string>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaObject.h"

namespace NFW {
namespace Common {

// A field of a Lua table taken only when it has the expected type; numbers
// become integers by truncation toward zero, and only when the result fits
// the integer type (never wrapped). Answers whether the field was taken.
template <class T>
bool TakeNumber(const LuaPlus::LuaObject& table, const char* key, T& out)
{
    const LuaPlus::LuaObject value = table.GetByName(key);
    if (!value.IsNumber())
        return false;
    if constexpr (std::is_floating_point_v<T>) {
        out = static_cast<T>(value.GetNumber());
    } else {
        if (!LuaPlus::NumberFits<T>(value.GetNumber()))
            return false;
        out = LuaPlus::NumberTo<T>(value.GetNumber());
    }
    return true;
}

inline bool TakeString(const LuaPlus::LuaObject& table, const char* key, std::string& out)
{
    const LuaPlus::LuaObject value = table.GetByName(key);
    if (!value.IsString())
        return false;
    out.assign(value.GetString(), value.StrLen());
    return true;
}

inline bool TakeBoolean(const LuaPlus::LuaObject& table, const char* key, bool& out)
{
    const LuaPlus::LuaObject value = table.GetByName(key);
    if (!value.IsBoolean())
        return false;
    out = value.GetBoolean();
    return true;
}

} // namespace Common
} // namespace NFW

namespace NFW {
namespace Common {

// Keys that may lie beyond the range of an int (avatar ids).
inline LuaPlus::LuaObject CreateTableAt(LuaPlus::LuaObject& table, double key)
{
    LuaPlus::LuaObject keyObject;
    keyObject.AssignNumber(table.GetState(), key);
    LuaPlus::LuaObject value;
    value.AssignNewTable(table.GetState());
    table.SetObject(keyObject, value);
    return value;
}

inline void SetNumberAt(LuaPlus::LuaObject& table, double key, double number)
{
    LuaPlus::LuaObject keyObject;
    keyObject.AssignNumber(table.GetState(), key);
    LuaPlus::LuaObject value;
    value.AssignNumber(table.GetState(), number);
    table.SetObject(keyObject, value);
}

} // namespace Common
} // namespace NFW
