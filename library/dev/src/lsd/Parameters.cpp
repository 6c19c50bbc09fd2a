/*
 * Holds the engine parameters as typed values and exposes the named ones to Lua as fields of a
 * table. PublishParameters installs a metatable whose read and write handlers look the name up in
 * the script index, which points straight into the value array. Scripts and engine code therefore
 * work on the same storage. Copies carry the values and an index redirected to their own array,
 * but are not bound to the Lua table.
 */
#include "library/dev/src/lsd/Parameters.h"

#include <cmath>
#include <limits>

#include <lua.hpp>

#include "platform/luaplus/LuaObject.h"

namespace LSD {

namespace {

// Indexed by Position, so the order must match that enum. A null entry has no script name and is
// not published.
const char* const scriptNames[Parameters::Count] = {
    "DisplayDebugInfo", "DisplayProfiler", "FastMode", "IsAnimEngineDisabled", "RenderPicking", "RenderHumans",
    "ComputeHumans", "RenderObjects", "ComputeObjects", "RenderAlwaysVisible", "RenderInterface", "RenderEffects",
    "GameSpeed", "NbrFramesMaxTime", "NbrFramesAvgTime", "PickingOnDollRootOnly", "WireframeRendering",
    "TexturedRendering", "RenderOpaque", "RenderGradual", "RenderMask", nullptr, "EnablePicking",
    "StartInGameState", "EnabledKeywords", "DeferedLevelLoading", nullptr};

// Runs inside a metamethod call: the parameters object is the closure's upvalue, and stack index 2
// is the accessed key. An unknown name gives null.
Parameters::Value* ParameterOf(lua_State* L)
{
    Parameters& parameters = *LuaPlus::UpvalueObject<Parameters>(L);
    const char* const name = LuaPlus::CheckString(L, 2);
    const auto found = parameters.GetScriptIndex().find(name);
    return found == parameters.GetScriptIndex().end() ? nullptr : found->second;
}

int LuaGetParameter(lua_State* L)
{
    const Parameters::Value* const value = ParameterOf(L);
    // Unknown names read as nil, just like an absent field of an ordinary table.
    if (!value)
        lua_pushnil(L);
    else if (value->kind == Parameters::Boolean)
        lua_pushboolean(L, value->boolean);
    else if (value->kind == Parameters::Float)
        lua_pushnumber(L, value->real);
    else
        lua_pushnumber(L, value->integer);
    return 1;
}

// Rounded down and kept inside the 32-bit range (1e10 has no int32_t).
int32_t ToInteger(double number)
{
    // Rounds towards minus infinity, so 2.9 gives 2 and -0.5 gives -1.
    const double floor = std::floor(number);
    // NaN fails both comparisons below and would otherwise reach the cast, which is undefined for
    // it.
    if (std::isnan(floor))
        return 0;
    if (floor <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (floor >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(floor);
}

int LuaSetParameter(lua_State* L)
{
    Parameters::Value* const value = ParameterOf(L);
    // Assigning to an unknown name is dropped without an error, and nothing is stored in the
    // table.
    if (!value)
        return 0;
    // The actual Lua type is checked, without conversion: a number is ignored for a Boolean, and
    // the string "5" for a numeric parameter. A script can thus never change a parameter's kind.
    // Writing 80.9 to an Integer stores 80.
    const int type = lua_type(L, 3);
    if (value->kind == Parameters::Boolean) {
        if (type == LUA_TBOOLEAN)
            value->boolean = lua_toboolean(L, 3) != 0;
    } else if (type == LUA_TNUMBER) {
        if (value->kind == Parameters::Float)
            value->real = static_cast<float>(lua_tonumber(L, 3));
        else
            value->integer = ToInteger(lua_tonumber(L, 3));
    }
    return 0;
}

} // namespace

// The Of overloads set the kind together with the matching field; readers use the kind to decide
// which field counts.
Parameters::Value Parameters::Value::Of(bool value)
{
    Value result;
    result.kind = Boolean;
    result.boolean = value;
    return result;
}

Parameters::Value Parameters::Value::Of(float value)
{
    Value result;
    result.kind = Float;
    result.real = value;
    return result;
}

Parameters::Value Parameters::Value::Of(int32_t value)
{
    Value result;
    result.kind = Integer;
    result.integer = value;
    return result;
}

bool Parameters::Value::IsTrue() const
{
    // Numbers are true when they are not zero, so a GameSpeed of 0.5 is true and 0 is false.
    switch (kind) {
    case Boolean:
        return boolean;
    case Float:
        return real != 0.0f;
    default:
        return integer != 0;
    }
}

Parameters::Parameters()
{
    // Positions not set in this constructor keep the state of a default-constructed Value.
    for (const Position position : {RenderHumans, ComputeHumans, RenderObjects, ComputeObjects,
                                    RenderAlwaysVisible, RenderInterface, RenderEffects, TexturedRendering,
                                    RenderOpaque, RenderGradual, RenderMask, EnabledKeywords})
        values[position] = Value::Of(true);
    values[GameSpeed] = Value::Of(1.0f);
    values[NbrFramesMaxTime] = Value::Of(int32_t(200));
    values[NbrFramesAvgTime] = Value::Of(int32_t(50));
}

Parameters::Parameters(const Parameters& other)
    : firstLevel(other.firstLevel), syncDollRootLoading(other.syncDollRootLoading)
{
    for (int i = 0; i < Count; ++i)
        values[i] = other.values[i];
    // The index holds pointers, so copying it as it is would leave this object reading and writing
    // the other's values.
    RebindScriptIndex(other);
}

Parameters& Parameters::operator=(const Parameters& other)
{
    for (int i = 0; i < Count; ++i)
        values[i] = other.values[i];
    firstLevel = other.firstLevel;
    syncDollRootLoading = other.syncDollRootLoading;
    RebindScriptIndex(other);
    return *this;
}

Parameters::~Parameters() = default;

// The copy's index points at the copy's own values.
void Parameters::RebindScriptIndex(const Parameters& other)
{
    scriptIndex.clear();
    // The distance from the other array's start is the position, which is then applied to this
    // array: a pointer to other.values[12] becomes values + 12.
    for (const auto& entry : other.scriptIndex)
        scriptIndex[entry.first] = values + (entry.second - other.values);
}

const char* Parameters::GetScriptName(Position position)
{
    // Null stands both for a position out of range and for one without a script name.
    return position >= 0 && position < Count ? scriptNames[position] : nullptr;
}

void Parameters::PublishParameters(LuaPlus::LuaObject& table)
{
    LuaPlus::BindObject(table, this);
    lua_State* const L = table.GetCState();
    table.Push(L);
    // Lua calls the two handlers only for keys absent from the table itself, so the parameters are
    // never stored in it as plain fields.
    lua_newtable(L);
    // The metatable may outlive the parameters in a script's hands.
    LuaPlus::PushObjectClosure(L, &LuaPlus::Guarded<&LuaGetParameter>, this);
    lua_setfield(L, -2, "__index");
    LuaPlus::PushObjectClosure(L, &LuaPlus::Guarded<&LuaSetParameter>, this);
    lua_setfield(L, -2, "__newindex");
    // This takes the metatable off the stack, and the pop below removes the table, leaving the
    // stack as it was.
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    // The handlers find nothing until these entries exist. They point into this object's array, so
    // a script's write is seen by the engine directly.
    for (int i = 0; i < Count; ++i)
        if (scriptNames[i])
            scriptIndex[scriptNames[i]] = &values[i];
}

} // namespace LSD
